#pragma once

#include "platform/sql/Database.h"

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
// the program's tables chosen (outside a unit of work). The second brings the
// tables, SQL functions and stored procedures up to date in one unit of work,
// a savepoint of the caller's when one is open, so that the caller can take it
// back with what it did after; a server role without the rights it needs is
// refused before anything is done, with the right named. Both throw SqlError.
std::unique_ptr<platform::sql::Database> connectDatabase(const QString &location);
void installSchema(platform::sql::Database &db);

} // namespace server
