#pragma once

#include "product/SiblingLog.h"

// The start and stop entries of the contractor library: noted, nothing more.
namespace selvik {
void SELVIK_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings);
void SELVIK_KILL();
} // namespace selvik
