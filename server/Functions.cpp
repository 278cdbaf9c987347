#include "Functions.h"

namespace server {

namespace {
QList<SqlFunction> &registry()
{
    static QList<SqlFunction> list;
    return list;
}
} // namespace

SqlFunctionRegistrar::SqlFunctionRegistrar(SqlFunction function) { registry().append(std::move(function)); }

const QList<SqlFunction> &sqlFunctions() { return registry(); }

void registerSqliteFunctions(QSqlDatabase &connection)
{
    for (const SqlFunction &function : registry())
        if (function.sqlite)
            platform::sql::registerScalarFunction(connection, function.name, function.argumentCount, function.sqlite,
                                                  function.deterministic);
}

void createPostgresFunctions(platform::sql::Database &db)
{
    for (const SqlFunction &function : registry())
        if (!function.postgres.isEmpty())
            db.exec(function.postgres);
}

} // namespace server
