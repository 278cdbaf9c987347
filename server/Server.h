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

} // namespace server
