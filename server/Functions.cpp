/*
 * Gathers the SQL-callable functions in one process-wide list, filled as registrar objects are
 * constructed, and passes that list on to the databases. An SQLite connection gets the C++
 * callables, while PostgreSQL runs the stored CREATE texts. A reader function queries the
 * connection that is calling it, which is what sqliteScalar() is for. An entry added after the
 * list has been walked is missing from that connection or schema.
 */
#include "Functions.h"

#include "platform/sql/SqlError.h"
#include "platform/sql/SqliteFunctions.h"

#include <sqlite3.h>

#include <memory>

namespace server {

namespace {
QList<SqlFunction> &registry()
{
    // Built on first use, so registrars that are static objects in other source files can append
    // whatever the initialisation order.
    static QList<SqlFunction> list;
    return list;
}
} // namespace

SqlFunctionRegistrar::SqlFunctionRegistrar(SqlFunction function) { registry().append(std::move(function)); }

const QList<SqlFunction> &sqlFunctions() { return registry(); }

void registerSqliteFunctions(QSqlDatabase &connection)
{
    void *handle = platform::sql::sqliteHandleOf(connection);
    for (const SqlFunction &function : registry()) {
        // With both callables set the reader wins; with neither, the function is not registered on
        // SQLite.
        if (function.sqliteReader) {
            // The rows it reads may change between statements: never deterministic.
            platform::sql::registerScalarFunction(
                connection, function.name, function.argumentCount,
                [handle, reader = function.sqliteReader](const QVariantList &args) { return reader(handle, args); }, false,
                function.sqliteQuick);
        } else if (function.sqlite) {
            platform::sql::registerScalarFunction(connection, function.name, function.argumentCount, function.sqlite,
                                                  function.deterministic, function.sqliteQuick);
        }
    }
}

QVariant sqliteScalar(void *connection, const char *sql, const QVariantList &values)
{
    auto *handle = static_cast<sqlite3 *>(connection);
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &raw, nullptr) != SQLITE_OK)
        throw platform::sql::SqlError(QString::fromUtf8(sqlite3_errmsg(handle)));
    // Finalizes the statement on every exit from here on, the throw below included.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(raw, sqlite3_finalize);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values[i];
        if (v.isNull()) {
            // SQLite numbers parameters from 1, so values[0] binds to parameter 1.
            sqlite3_bind_null(raw, i + 1);
        } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Bool) {
            sqlite3_bind_int64(raw, i + 1, v.toLongLong());
        } else if (v.typeId() == QMetaType::Double) {
            sqlite3_bind_double(raw, i + 1, v.toDouble());
        } else {
            const QByteArray text = v.toString().toUtf8();
            // The byte array dies with this block, before the step, so SQLite must take its own
            // copy.
            sqlite3_bind_text(raw, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }
    const int step = sqlite3_step(raw);
    if (step == SQLITE_DONE)
        return {};
    if (step != SQLITE_ROW)
        throw platform::sql::SqlError(QString::fromUtf8(sqlite3_errmsg(handle)));
    // Converted before the statement is finalized, as the column value belongs to it.
    return platform::sql::sqliteValue(sqlite3_column_value(raw, 0));
}

// The options are appended after the stored text, which therefore must not end in a semicolon.
QString postgresDefinition(const SqlFunction &function, const QString &quotedSchema)
{
    if (!function.ownersRights)
        return function.postgres;
    // The caller's search path would let its own objects stand in for the schema's.
    return function.postgres + QStringLiteral(" SECURITY DEFINER SET search_path = %1, pg_temp").arg(quotedSchema);
}

void createPostgresFunctions(platform::sql::Database &db)
{
    // Quoted by the server because the name is pasted into the statement, not bound.
    const QString schema = db.scalar(QStringLiteral("SELECT pg_catalog.quote_ident(pg_catalog.current_schema())")).toString();
    for (const SqlFunction &function : registry())
        if (!function.postgres.isEmpty())
            db.exec(postgresDefinition(function, schema));
}

} // namespace server
