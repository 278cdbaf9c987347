#include "Server.h"

#include "Functions.h"
#include "Procedures.h"
#include "schema/Migrations.h"

#include "platform/sql/TypedSql.h"

#include <QCryptographicHash>

namespace server {

using platform::sql::Database;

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

void ensurePostgresFunctions(Database &db)
{
    const QString digest = postgresFunctionsDigest();
    if (!db.tableExists(QStringLiteral("ZQ_WERSJA_FUNKCJI")))
        db.exec(QStringLiteral("CREATE TABLE ZQ_WERSJA_FUNKCJI (SKROT VARCHAR(64))"));
    if (db.scalar(QStringLiteral("SELECT SKROT FROM ZQ_WERSJA_FUNKCJI")).toString() == digest)
        return;
    createPostgresFunctions(db);
    for (const QString &definition : platform::sql::ReadOnlyScope::postgresDefinitions())
        db.exec(definition);
    db.exec(QStringLiteral("DELETE FROM ZQ_WERSJA_FUNKCJI"));
    db.exec(QStringLiteral("INSERT INTO ZQ_WERSJA_FUNKCJI (SKROT) VALUES (?)"), {digest});
}
} // namespace

void install(Database &db)
{
    db.setProcedureResolver(&ProcedureRegistry::instance());
    schema::useProgramSchema(db);
    platform::sql::Transaction transaction(db);
    if (db.isPostgres())
        ensurePostgresFunctions(db);
    schema::migrate(db);
    transaction.commit();
}

std::unique_ptr<Database> openDatabase(const QString &location)
{
    auto db = Database::connect(location);
    install(*db);
    return db;
}

} // namespace server
