#pragma once

#include "platform/runtime/ExportTable.h"

namespace lusor1 {

// Every exported procedure of the library by its name ("IMPORT_DOK"), as the
// host's menus open them. The start and stop entries are called directly.
const platform::runtime::ExportTable &exports();

} // namespace lusor1
