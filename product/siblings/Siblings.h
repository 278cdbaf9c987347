#pragma once

#include "SiblingLog.h"

// Start and stop entries of the sibling libraries that only need to be told
// when the program starts and ends; they note the call and nothing more.
namespace kesta1 {
void KESTA1_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings);
void KESTA1_KILL();
}
namespace quidel {
void QUIDEL_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings);
void QUIDEL_KILL();
}
namespace pirud {
void PIRUD_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings);
void PIRUD_KILL();
}
namespace selvik {
void SELVIK_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings);
void SELVIK_KILL();
}
