#pragma once

#include "product/SiblingLog.h"

// The start and stop entries of the cash and trade document lists library: noted, nothing more.
namespace pirud {
void PIRUD_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings);
void PIRUD_KILL();
} // namespace pirud
