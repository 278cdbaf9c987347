#pragma once

#include "platform/sql/Database.h"

#include <functional>
#include <memory>

namespace server {

// Opens the database at the location (an SQLite file, created on first use, or
// a postgresql:// address) and makes it ready: the schema brought up to date,
// the SQL functions and stored procedures in place. Throws SqlError.
std::unique_ptr<platform::sql::Database> openDatabase(const QString &location);

// Makes an open database ready, as openDatabase does.
void install(platform::sql::Database &db);

// The two halves of openDatabase. The first opens the database and changes
// nothing in it: the stored procedures reachable, on a server the schema of
// the program's tables chosen (outside a unit of work). The second, outside a
// unit of work too, brings the tables, SQL functions and stored procedures up
// to date in a unit of work of its own and runs `work` in it after them (such
// as the start's look-up of the user), committing only when work answers true,
// so that what work refuses takes the install back with it; it answers whether
// it committed. On a server it first waits for another start's install in
// progress, and works in the schema where that one made the tables; a role
// that may not make them lets a start waiting behind it go first, once. A
// server role without the rights it needs is refused before anything is done,
// with the right named. Both throw SqlError.
std::unique_ptr<platform::sql::Database> connectDatabase(const QString &location);
bool installSchema(platform::sql::Database &db, const std::function<bool()> &work = {});

} // namespace server
