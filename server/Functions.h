#pragma once

#include "platform/sql/Database.h"
#include "platform/sql/SqliteFunctions.h"

namespace server {

// A function called inside SQL text: C++ on SQLite, PL/pgSQL on PostgreSQL.
struct SqlFunction {
    QString name;
    int argumentCount = 0;
    platform::sql::ScalarFunction sqlite;
    QString postgres; // CREATE OR REPLACE FUNCTION …; PL/pgSQL, so it may name tables made later
    bool deterministic = true;
};

struct SqlFunctionRegistrar {
    explicit SqlFunctionRegistrar(SqlFunction function);
};

const QList<SqlFunction> &sqlFunctions();

// SQLite: registered on every new connection. PostgreSQL: created by install().
void registerSqliteFunctions(QSqlDatabase &connection);
void createPostgresFunctions(platform::sql::Database &db);

} // namespace server
