#pragma once

#include "platform/sql/Database.h"
#include "platform/sql/SqliteFunctions.h"

#include <functional>

namespace server {

// A C++ function on SQLite that reads the database: the sqlite3 handle of the
// connection it runs on comes with the arguments (see sqliteScalar).
using SqliteReader = std::function<QVariant(void *connection, const QVariantList &args)>;

// A function called inside SQL text: C++ on SQLite, PL/pgSQL on PostgreSQL.
struct SqlFunction {
    QString name;
    int argumentCount = 0;
    platform::sql::ScalarFunction sqlite;
    QString postgres; // CREATE OR REPLACE FUNCTION …; PL/pgSQL, so it may name tables made later
    bool deterministic = true;
    SqliteReader sqliteReader; // in place of sqlite, for a function that looks rows up
    platform::sql::QuickScalar sqliteQuick = nullptr; // beside sqlite or sqliteReader, for the calls it answers alone
    // PostgreSQL: runs with the rights of the owner of the program's tables
    // (who makes it), its search path the program's schema alone: for work
    // that only the owner may do in the schema, asked for by any user.
    bool ownersRights = false;
};

// The first column of the first row of a query run on an SQLite connection
// from inside a function of that connection; NULL without a row. Throws SqlError.
QVariant sqliteScalar(void *connection, const char *sql, const QVariantList &values);

struct SqlFunctionRegistrar {
    explicit SqlFunctionRegistrar(SqlFunction function);
};

const QList<SqlFunction> &sqlFunctions();

// SQLite: registered on every new connection. PostgreSQL: created by install().
void registerSqliteFunctions(QSqlDatabase &connection);
void createPostgresFunctions(platform::sql::Database &db);
// A function's CREATE statement on PostgreSQL for the program's schema (its name quoted).
QString postgresDefinition(const SqlFunction &function, const QString &quotedSchema);

} // namespace server
