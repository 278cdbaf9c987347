#include "Migrations.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace server::schema {

using platform::sql::Database;
using platform::sql::SqlError;

namespace {
QList<Migration> &registry()
{
    static QList<Migration> list;
    return list;
}

const QString kVersionTable = QStringLiteral("ZQ_WERSJA_SCHEMATU");
} // namespace

void MigrationContext::create(const Table &table)
{
    for (const QString &sql : table.createSql(engine()))
        m_db.exec(sql);
}

void MigrationContext::addColumn(const QString &table, const Column &column)
{
    m_db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, column.definition(engine())));
}

void MigrationContext::exec(const QString &sql) { m_db.exec(sql); }

void MigrationContext::sqliteOnly(const QString &sql)
{
    if (engine() == Engine::SQLite)
        m_db.exec(sql);
}

void MigrationContext::postgresOnly(const QString &sql)
{
    if (engine() == Engine::PostgreSQL)
        m_db.exec(sql);
}

void MigrationContext::exec(const QString &sqlite, const QString &postgres)
{
    m_db.exec(engine() == Engine::SQLite ? sqlite : postgres);
}

MigrationRegistrar::MigrationRegistrar(Migration migration)
{
    QList<Migration> &list = registry();
    for (const Migration &existing : list)
        if (existing.version == migration.version)
            qFatal("Two schema steps share version %d", migration.version);
    list.append(std::move(migration));
    std::sort(list.begin(), list.end(), [](const Migration &a, const Migration &b) { return a.version < b.version; });
}

const QList<Migration> &migrations() { return registry(); }

int currentVersion(Database &db)
{
    if (!db.tableExists(kVersionTable))
        return 0;
    return db.scalar(QStringLiteral("SELECT COALESCE(MAX(WERSJA),0) FROM ZQ_WERSJA_SCHEMATU")).toInt();
}

void migrate(Database &db) { migrate(db, migrations()); }

void migrate(Database &db, const QList<Migration> &steps)
{
    platform::sql::Transaction transaction(db);
    if (!db.tableExists(kVersionTable))
        db.exec(QStringLiteral("CREATE TABLE ZQ_WERSJA_SCHEMATU (WERSJA INTEGER PRIMARY KEY, OPIS VARCHAR(200), "
                               "ZAPISANO VARCHAR(30))"));
    // Steps are applied by their own version, not above a high-water mark, so a
    // step numbered below one applied earlier is not skipped.
    QSet<int> applied;
    for (const auto &row : db.select(QStringLiteral("SELECT WERSJA FROM ZQ_WERSJA_SCHEMATU")).rows)
        applied.insert(row[0].toInt());
    MigrationContext context(db);
    for (const Migration &step : steps) {
        if (applied.contains(step.version))
            continue;
        try {
            step.apply(context);
            db.exec(QStringLiteral("INSERT INTO ZQ_WERSJA_SCHEMATU (WERSJA, OPIS, ZAPISANO) VALUES (?, ?, ?)"),
                    {step.version, step.description.left(200), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
        } catch (const SqlError &e) {
            throw SqlError(QCoreApplication::translate("server", "Aktualizacja struktury bazy (krok %1: %2) nie powiodła się: %3")
                               .arg(step.version)
                               .arg(step.description, e.text()));
        }
    }
    transaction.commit();
}

} // namespace server::schema
