#pragma once

#include "platform/ui/Window.h"

namespace platform::sql {
class Database;
}

namespace lusor1 {

// What every window of the library stands on: the error and settings managers
// in use, the tooltip manager, the calling thread's response variable and the
// keyboard navigation of the entry fields.
platform::ui::Window::Services windowServices();

// The database the signed-in user works on.
platform::sql::Database &db();

} // namespace lusor1
