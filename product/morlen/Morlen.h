#pragma once

#include "product/SiblingLog.h"

// The start and stop entries of this sibling library: noted, nothing more.
namespace morlen {
void MORLEN_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings);
void MORLEN_KILL();
} // namespace morlen
