/*
 * Gives access to the current database; one must already be set.
 */
#include "WindowServices.h"

#include "platform/sql/Database.h"

namespace lusor1 {

platform::sql::Database &db() { return *platform::sql::Database::current(); }

} // namespace lusor1
