#include "Server.h"

#include "Functions.h"
#include "Procedures.h"
#include "schema/Migrations.h"

#include "platform/sql/TypedSql.h"

#include <QCoreApplication>
#include <QCryptographicHash>

namespace server {

using platform::sql::Database;
using platform::sql::SqlError;

namespace {
// SQL functions are part of every SQLite connection of the program.
const bool g_sqliteFunctions = [] {
    Database::addConnectionSetup([](Database &db, QSqlDatabase &connection) {
        if (db.isSqlite())
            registerSqliteFunctions(connection);
    });
    return true;
}();

QString postgresFunctionsDigest()
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const SqlFunction &function : sqlFunctions())
        hash.addData(function.postgres.toUtf8());
    for (const QString &definition : platform::sql::ReadOnlyScope::postgresDefinitions())
        hash.addData(definition.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

bool postgresFunctionsCurrent(Database &db)
{
    return db.tableExists(QStringLiteral("ZQ_WERSJA_FUNKCJI"))
        && db.scalar(QStringLiteral("SELECT SKROT FROM ZQ_WERSJA_FUNKCJI")).toString() == postgresFunctionsDigest();
}

// Earlier versions kept the functions of typed conditions in a schema of their
// own, which only a role with CREATE on the database could make; what is left
// of it goes when it is this role's and holds nothing else.
const char *const kDropOldConditionSchema = R"(DO $$
BEGIN
    IF current_schema() <> 'zq_warunek' AND EXISTS (SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = 'zq_warunek'
            AND nspowner = (SELECT oid FROM pg_catalog.pg_roles WHERE rolname = current_user)) THEN
        DROP FUNCTION IF EXISTS zq_warunek.replace(text, text, text);
        DROP FUNCTION IF EXISTS zq_warunek.za_dlugi_tekst(bigint);
        BEGIN
            DROP SCHEMA zq_warunek;
        EXCEPTION WHEN dependent_objects_still_exist THEN
            NULL;
        END;
    END IF;
END $$)";

void ensurePostgresFunctions(Database &db)
{
    if (postgresFunctionsCurrent(db))
        return;
    try {
        if (!db.tableExists(QStringLiteral("ZQ_WERSJA_FUNKCJI")))
            db.exec(QStringLiteral("CREATE TABLE ZQ_WERSJA_FUNKCJI (SKROT VARCHAR(64))"));
        createPostgresFunctions(db);
        for (const QString &definition : platform::sql::ReadOnlyScope::postgresDefinitions())
            db.exec(definition);
        db.exec(QString::fromLatin1(kDropOldConditionSchema));
        db.exec(QStringLiteral("DELETE FROM ZQ_WERSJA_FUNKCJI"));
        db.exec(QStringLiteral("INSERT INTO ZQ_WERSJA_FUNKCJI (SKROT) VALUES (?)"), {postgresFunctionsDigest()});
    } catch (const SqlError &e) {
        throw SqlError(QCoreApplication::translate("server", "Założenie funkcji SQL programu nie powiodło się: %1").arg(e.text()));
    }
}

// Why this role cannot bring the program's tables and functions up to date
// in the schema, as a sentence naming the right it lacks; empty when it can,
// or when there is nothing to do. Asked first, so that the server's own
// "permission denied" never stands alone.
QString postgresRightsFault(Database &db)
{
    if (postgresFunctionsCurrent(db) && schema::upToDate(db))
        return {};
    // The owner of the table of applied versions owns the program's tables and functions.
    const QVariantList rights = db.select(QStringLiteral(
        "SELECT CURRENT_USER, CURRENT_DATABASE(), COALESCE(CURRENT_SCHEMA(), ''), "
        "COALESCE((SELECT HAS_SCHEMA_PRIVILEGE(N.OID, 'CREATE') FROM PG_NAMESPACE N WHERE N.NSPNAME = CURRENT_SCHEMA()), FALSE), "
        "V.OWNER, V.MEMBER FROM (SELECT 1) ONE LEFT JOIN (SELECT PG_GET_USERBYID(C.RELOWNER) AS OWNER, PG_HAS_ROLE(C.RELOWNER, 'USAGE') AS MEMBER "
        "FROM PG_CLASS C JOIN PG_NAMESPACE N ON N.OID = C.RELNAMESPACE WHERE N.NSPNAME = CURRENT_SCHEMA() AND C.RELNAME = 'zq_wersja_schematu') V "
        "ON TRUE"))
                                     .rows.value(0);
    const QString role = rights.value(0).toString();
    const QString database = rights.value(1).toString();
    const QString schemaName = rights.value(2).toString();
    if (schemaName.isEmpty())
        return QCoreApplication::translate("server", "Rola „%1” nie ma w bazie danych „%2” schematu na tabele programu: jej ścieżka wyszukiwania "
                                                     "(search_path) nie wskazuje żadnego istniejącego schematu. Ustaw jej ścieżkę wyszukiwania na schemat, "
                                                     "w którym ma prawo CREATE (na przykład na schemat, który ma na własność).")
            .arg(role, database);
    const QString owner = rights.value(4).toString();
    if (!owner.isEmpty() && !rights.value(5).toBool())
        return QCoreApplication::translate("server", "Tabele i funkcje programu w schemacie „%1” bazy danych „%2” trzeba zaktualizować do tej wersji "
                                                     "programu, a zmienić je może tylko ich właściciel, rola „%3” (rola „%4” nią nie jest). "
                                                     "Uruchom tę wersję programu raz jako „%3”.")
            .arg(schemaName, database, owner, role);
    if (!rights.value(3).toBool())
        return QCoreApplication::translate("server", "Rola „%1” nie ma prawa CREATE w schemacie „%2” bazy danych „%3”, a program zakłada w nim "
                                                     "swoje tabele i funkcje (przy pierwszym uruchomieniu i po zmianie wersji). Nadaj roli to prawo "
                                                     "albo daj jej schemat na własność.")
            .arg(role, schemaName, database);
    return {};
}
} // namespace

std::unique_ptr<Database> connectDatabase(const QString &location)
{
    auto db = Database::connect(location);
    db->setProcedureResolver(&ProcedureRegistry::instance());
    schema::useProgramSchema(*db);
    return db;
}

void installSchema(Database &db)
{
    platform::sql::Transaction transaction(db);
    if (db.isPostgres()) {
        if (const QString fault = postgresRightsFault(db); !fault.isEmpty())
            throw SqlError(fault);
        ensurePostgresFunctions(db);
    }
    schema::migrate(db);
    transaction.commit();
}

void install(Database &db)
{
    db.setProcedureResolver(&ProcedureRegistry::instance());
    schema::useProgramSchema(db);
    installSchema(db);
}

std::unique_ptr<Database> openDatabase(const QString &location)
{
    auto db = connectDatabase(location);
    installSchema(*db);
    return db;
}

} // namespace server
