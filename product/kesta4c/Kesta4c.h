#pragma once

#include "product/SiblingLog.h"

// The start and stop entries of this sibling library: noted, nothing more.
namespace kesta4c {
void KESTA4C_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings);
void KESTA4C_KILL();
} // namespace kesta4c
