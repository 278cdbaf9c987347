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
    // A second, empty database (no schema), dropped after the test.
    std::unique_ptr<platform::sql::Database> emptyDatabase();
    // The location of a new empty database (a file path or a postgresql:// address).
    QString newDatabaseLocation();

private:
    std::unique_ptr<platform::sql::Database> m_db;
    QStringList m_created;
};

// Whether the tests run against PostgreSQL (ZQ_TEST_PG is set).
bool testOnPostgres();
// Drops what the run created on the server; called once the tests are done.
void cleanupDatabases();

} // namespace testsupport
