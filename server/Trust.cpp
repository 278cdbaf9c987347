/*
 * Supplies what the platform needs to tell the program's own tables and roles from others. On
 * PostgreSQL, small functions build SQL expressions that nest in one another, and schemaTrust and
 * userRoles run them as whole catalogue queries. Names of the program's tables and views come
 * instead from installing the schema into a scratch SQLite database, once a process, after which
 * they are looked up in memory. As the server loads, four of these functions are handed to the
 * platform, which can then call them without depending on server code.
 */
#include "Trust.h"

#include "ReadCaps.h"
#include "Server.h"

#include "server/posting/BufferModel.h"

#include "platform/sql/Database.h"

#include <QRegularExpression>
#include <QScopeGuard>


namespace server {

using platform::sql::Database;
using platform::sql::SchemaTrust;

// Being a scalar subquery, it yields NULL rather than no row when the table is missing, which
// callers test or COALESCE. The relkind 'r' condition keeps a view of the same name from passing
// for the table.
QString versionTableSql(const QString &schema)
{
    return QStringLiteral("(SELECT V.oid FROM pg_catalog.pg_class V WHERE V.relnamespace = %1 AND V.relname = 'zq_wersja_schematu' "
                          "AND V.relkind = 'r')")
        .arg(schema);
}

// Looks up the same row as versionTableSql but takes its owner, so the two conditions must stay
// alike.
QString programOwnerSql(const QString &schema)
{
    return QStringLiteral("(SELECT V.relowner FROM pg_catalog.pg_class V WHERE V.relnamespace = %1 AND V.relname = 'zq_wersja_schematu' "
                          "AND V.relkind = 'r')")
        .arg(schema);
}

// NULL when the search path names no existing schema, since current_schema() is then NULL.
QString currentSchemaSql()
{
    return QStringLiteral("(SELECT S.oid FROM pg_catalog.pg_namespace S WHERE S.nspname = pg_catalog.current_schema())");
}

// MEMBER counts direct and indirect membership, whether or not the role inherits the rights. A
// NULL role or owner makes pg_has_role answer NULL, which COALESCE turns into a plain refusal.
QString trustedRoleSql(const QString &role, const QString &owner)
{
    return QStringLiteral("COALESCE(pg_catalog.pg_has_role(%1, %2, 'MEMBER'), FALSE)").arg(role, owner);
}

// The operator is written with its schema too, because a bare !~ would be looked up along the
// search path. SELECT on a single column is enough to count, and without the version table the
// privilege test is NULL, hence FALSE.
QString programUserSql(const QString &role, const QString &schema)
{
    return QStringLiteral("(pg_catalog.pg_get_userbyid(%1) OPERATOR(pg_catalog.!~) '^pg_' AND pg_catalog.has_schema_privilege(%1, %2, 'USAGE') "
                          "AND COALESCE(pg_catalog.has_any_column_privilege(%1, %3, 'SELECT'), FALSE))")
        .arg(role, schema, versionTableSql(schema));
}

// The LEFT JOIN keeps one row even when there is no current schema: SCHEMA is then NULL, the owner
// falls back to the current role and mayCreate comes out false.
SchemaTrust schemaTrust(Database &db)
{
    // The owner is that of the table of applied versions; in a database without
    // it yet, the role that will make it.
    const QVariantList row = db.select(QStringLiteral(
        "WITH ME AS (SELECT R.OID FROM pg_catalog.pg_roles R WHERE R.ROLNAME = CURRENT_USER), "
        "S AS (SELECT N.OID AS SCHEMA, N.NSPNAME AS NAME, %1 AS OWNER FROM pg_catalog.pg_namespace N "
        "WHERE N.NSPNAME = pg_catalog.current_schema()), "
        "O AS (SELECT S.SCHEMA, S.NAME, COALESCE(S.OWNER, ME.OID) AS OWNER FROM ME LEFT JOIN S ON TRUE) "
        "SELECT O.SCHEMA IS NOT NULL, CAST(O.SCHEMA AS pg_catalog.int8), CAST(O.NAME AS pg_catalog.text), CAST(O.OWNER AS pg_catalog.int8), "
        "CAST(pg_catalog.pg_get_userbyid(O.OWNER) AS pg_catalog.text), CAST(CURRENT_USER AS pg_catalog.text), "
        "CAST(pg_catalog.current_database() AS pg_catalog.text), COALESCE(pg_catalog.has_schema_privilege(O.SCHEMA, 'CREATE'), FALSE), "
        "pg_catalog.has_database_privilege(pg_catalog.current_database(), 'TEMPORARY'), pg_catalog.pg_backend_pid(), "
        "CAST(ARRAY(SELECT R.OID FROM pg_catalog.pg_roles R WHERE %2 ORDER BY R.OID) AS pg_catalog.text) FROM O")
                                           .arg(programOwnerSql(QStringLiteral("N.OID")), trustedRoleSql(QStringLiteral("R.OID"), QStringLiteral("O.OWNER"))))
                                 .rows.value(0);
    // Read by position, so the order here must follow the SELECT list above.
    SchemaTrust trust;
    trust.schemaFound = row.value(0).toBool();
    trust.schema = row.value(1).toLongLong();
    trust.schemaName = row.value(2).toString();
    trust.owner = row.value(3).toLongLong();
    trust.ownerName = row.value(4).toString();
    trust.role = row.value(5).toString();
    trust.database = row.value(6).toString();
    trust.mayCreate = row.value(7).toBool();
    trust.mayTemporary = row.value(8).toBool();
    trust.session = row.value(9).toLongLong();
    // An array's text in oid order, such as {10,16384}, so equal sets of roles give equal texts.
    trust.trustedRoles = row.value(10).toString();
    return trust;
}

namespace {

// Set while the scratch database is made, whose own open must not look for them again.
thread_local bool t_finding = false;

QSet<QString> stepRelations()
{
    // Installing the scratch database may lead back to findProgramRelations on this thread;
    // entering the initialisation of the static set again from within itself is undefined in C++.
    t_finding = true;
    const auto found = qScopeGuard([] { t_finding = false; });
    QSet<QString> names{QStringLiteral("ZQ_WERSJA_FUNKCJI")}; // made beside the steps, on a server
    try {
        const auto db = Database::connect(QStringLiteral(":memory:"));
        install(*db);
        // The underscore is escaped because LIKE takes a bare one for any character; only SQLite's
        // internal sqlite_ names are left out.
        for (const QVariantList &row : db->select(QStringLiteral("SELECT UPPER(NAME) FROM SQLITE_MASTER WHERE TYPE IN ('table', 'view') "
                                                                 "AND NAME NOT LIKE 'sqlite\\_%' ESCAPE '\\'"))
                                           .rows)
            names.insert(row.value(0).toString());
    } catch (const platform::sql::SqlError &) {
        // No table is then the program's: every text that names one is refused, none runs unchecked.
    }
    return names;
}

// Found once a process, as the program opens its first database: a run's check never waits for it.
const QSet<QString> &stepRelationsFound()
{
    // C++ runs this initialisation once and makes other threads wait for it; afterwards the set is
    // constant and is read without a lock.
    static const QSet<QString> found = stepRelations();
    return found;
}

} // namespace

void findProgramRelations()
{
    if (!t_finding)
        stepRelationsFound();
}

bool isProgramRelation(const QString &name)
{
    const QSet<QString> &names = stepRelationsFound();
    const QString upper = name.toUpper();
    if (names.contains(upper))
        return true;
    // The import views of a data source, which its number names.
    static const QRegularExpression sourceView = [] {
        QStringList prefixes;
        // Takes the name for source 0 and cuts its last character, the digit, leaving the prefix.
        // This relies on names ending in the number, and on upper-case prefixes, as the match is
        // case-sensitive against an upper-cased name.
        for (posting::BufferView view : posting::kBufferViews)
            prefixes << QRegularExpression::escape(posting::bufferViewName(view, 0).chopped(1));
        // Source numbers start at 1 and have no leading zero: a prefix followed by 12 matches, by
        // 0 or 012 it does not.
        return QRegularExpression(QStringLiteral("^(?:%1)[1-9][0-9]*$").arg(prefixes.join(QLatin1Char('|'))));
    }();
    return sourceView.match(upper).hasMatch();
}

QString userRoles(Database &db)
{
    // Asked only where the program's schema holds its tables.
    const QVariant roles = db.scalar(QStringLiteral("SELECT CAST(ARRAY(SELECT R.OID FROM pg_catalog.pg_roles R WHERE %1 ORDER BY R.OID) "
                                                    "AS pg_catalog.text) WHERE %2 IS NOT NULL")
                                         .arg(programUserSql(QStringLiteral("R.OID"), currentSchemaSql()), versionTableSql(currentSchemaSql())));
    // Without the version table the query gives no row; the answer is then the same text as for an
    // empty array.
    return roles.isNull() ? QStringLiteral("{}") : roles.toString();
}

namespace {

// The variable exists for its initialiser, which runs during static initialisation. The functions
// are matched by position, so their order must follow the platform's structure.
const bool g_programObjects = [] {
    platform::sql::setProgramObjects({&schemaTrust, &isProgramRelation, &readCapNames, &userRoles});
    return true;
}();

} // namespace

} // namespace server
