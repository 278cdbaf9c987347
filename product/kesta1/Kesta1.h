#pragma once

#include "product/SiblingLog.h"

// The start and stop entries of the report library: noted, nothing more.
namespace kesta1 {
void KESTA1_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings);
void KESTA1_KILL();
} // namespace kesta1
