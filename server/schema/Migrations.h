#pragma once

#include "Schema.h"

#include "platform/sql/Database.h"

#include <QSet>

#include <functional>

namespace server::schema {

class MigrationContext {
public:
    // newDatabase: the upgrade makes the program's tables now, no step was
    // applied before; applied: the steps applied before this upgrade.
    explicit MigrationContext(platform::sql::Database &db, bool newDatabase = false, QSet<int> applied = {})
        : m_db(db), m_newDatabase(newDatabase), m_applied(std::move(applied))
    {
    }
    platform::sql::Database &db() { return m_db; }
    Engine engine() const { return m_db.engine(); }
    bool isNewDatabase() const { return m_newDatabase; }
    // Whether one upgrade applied both steps: this one (neither was applied
    // before it), or an earlier one. An earlier upgrade is one unit of work:
    // on a server its rows of applied versions share their transaction, and
    // their times lie within a minute (a copy restored from a dump gives
    // every row one transaction, not one time); SQLite keeps no transaction
    // of a row. Without that proof, false: a step that acts on a database
    // where they ran apart acts.
    bool appliedTogether(int first, int second);
    bool hasColumn(const QString &table, const QString &column);

    void create(const Table &table);
    void addColumn(const QString &table, const Column &column);
    void exec(const QString &sql);             // both engines
    void sqliteOnly(const QString &sql);
    void postgresOnly(const QString &sql);
    // The same statement in each engine's words.
    void exec(const QString &sqlite, const QString &postgres);

private:
    platform::sql::Database &m_db;
    bool m_newDatabase = false;
    QSet<int> m_applied;
};

struct Migration {
    int version = 0;
    QString description;
    std::function<void(MigrationContext &)> apply;
};

// Each part of the server adds its steps where it is defined.
struct MigrationRegistrar {
    explicit MigrationRegistrar(Migration migration);
};

const QList<Migration> &migrations(); // by version

// On PostgreSQL, makes the database work in the schema that holds the
// program's tables, wherever the search path points; a database without them
// gets them in the first schema of the search path. SqlError, with nothing
// changed, when more than one schema holds them. Outside a unit of work.
void useProgramSchema(platform::sql::Database &db);
// On PostgreSQL, the schemas that hold the program's tables, by name (none on
// SQLite and in a database the program has not made its tables in yet).
QStringList programSchemas(platform::sql::Database &db);

// The highest version applied (0 for a database without the schema).
int currentVersion(platform::sql::Database &db);
// Whether every step is applied already: migrate() would change nothing.
bool upToDate(platform::sql::Database &db);
// Brings the database up to the newest version in one transaction: on failure
// nothing of the upgrade stays and SqlError names the step and the driver's text.
void migrate(platform::sql::Database &db);
void migrate(platform::sql::Database &db, const QList<Migration> &steps);

} // namespace server::schema
