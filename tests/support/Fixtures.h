#pragma once

#include "platform/sql/Database.h"

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

// Every test starts with no expected dialog and ends with none left unshown.
class ZqTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A test with a fresh database of its own, the schema installed: SQLite, or
// PostgreSQL when ZQ_TEST_PG names a server.
class DbTest : public ZqTest {
protected:
    void SetUp() override;
    void TearDown() override;

    platform::sql::Database &db() { return *m_db; }
    bool onPostgres() const;
    // The demonstration firm in this test's database, signed in as its user.
    void useDemoFirm();
    // PostgreSQL: the server's autovacuum leaves the tables alone for the
    // rest of the test (as it may count them again at any moment otherwise),
    // so that the planner's counts of them are what the test and the program
    // made them. Called before the test reads or makes the counts it starts from.
    void autovacuumOff(const QStringList &tables);
    // A second, empty database (no schema), dropped after the test.
    std::unique_ptr<platform::sql::Database> emptyDatabase();
    // The location of a new empty database (a file path or a postgresql:// address).
    QString newDatabaseLocation();
    // SQLite: the test's database moved into the folder (a small file system
    // of the test's own, which must outlive the test) and opened there.
    void moveDatabaseTo(const QString &folder);
    // PostgreSQL: a new login role given its rights on the program's schema
    // of the database by the README's GRANT lines, run on admin (the owner of
    // the program's tables or a superuser). Dropped after the test.
    QString newProgramUser(platform::sql::Database &admin);
    // PostgreSQL: the test goes on as another user of the program than the
    // owner of its tables, a role of newProgramUser(); without temporary, on
    // a database where TEMPORARY is taken from everyone (a common hardening
    // step) and not given back to it. Each statement of takenBack then takes
    // more ("%1" names the role). Answers the role.
    QString useSecondUser(bool temporary = true, const QStringList &takenBack = {});
    // PostgreSQL: a new login role with no rights beyond PUBLIC's, dropped
    // after the test once its databases are gone.
    QString newLoginRole();
    // PostgreSQL, as an administrator would on admin: the role may no longer
    // read that column of the program's table, and keeps every other.
    static void takeColumnFrom(platform::sql::Database &admin, const QString &role, const QString &table, const QString &column);

private:
    std::unique_ptr<platform::sql::Database> m_db;
    QStringList m_created;
    QStringList m_roles;
};

// The README's GRANT lines for another user of the program, each with the
// database, schema, role and owner put in (quoted where they need it).
QStringList readmeGrants(const QString &database, const QString &schema, const QString &role, const QString &owner);

// Whether the tests run against PostgreSQL (ZQ_TEST_PG is set).
bool testOnPostgres();
// Drops what the run created on the server; called once the tests are done.
void cleanupDatabases();

} // namespace testsupport
