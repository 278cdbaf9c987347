#pragma once

#include "product/SiblingLog.h"

// The start and stop entries of the settlements library: noted, nothing more.
namespace quidel {
void QUIDEL_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings);
void QUIDEL_KILL();
} // namespace quidel
