#pragma once

#include "platform/runtime/ExportTable.h"

namespace kesta4 {

// Every exported procedure of the library by its name, as the host's menus open them.
const platform::runtime::ExportTable &exports();

} // namespace kesta4
