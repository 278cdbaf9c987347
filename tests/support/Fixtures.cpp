/*
 * Gives each database test a database of its own, on PostgreSQL when ZQ_TEST_PG is set and in an
 * SQLite file otherwise, by copying a template that is built on first need. DbTest::SetUp() opens
 * a copy and makes it current, and helpers may swap it for the demonstration firm, another folder
 * or another user. A swap clears the current database, closes the old connection, then opens the
 * new one and makes it current. Databases and roles made on the way are noted in m_created and
 * m_roles, from which TearDown() removes them.
 */
#include "Fixtures.h"

#include "ScriptedDialogs.h"

#include "product/vessa/Vessa.h"
#include "server/Server.h"
#include "server/demo/Demo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace testsupport {

using platform::sql::ConnectionInfo;
using platform::sql::Database;

namespace {

// Made on first use and removed with its contents when the process ends, which also clears away
// the SQLite templates.
QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Shared by copies, empty databases and roles, so no name comes up twice within a process.
int g_counter = 0;

QString pgAdminLocation() { return QString::fromLocal8Bit(qgetenv("ZQ_TEST_PG")); }

// The process id keeps test programs on the same server apart: process 4711 and suffix 3 give
// zqt_4711_3.
QString pgName(const QString &suffix)
{
    return QStringLiteral("zqt_%1_%2").arg(QCoreApplication::applicationPid()).arg(suffix);
}

std::unique_ptr<Database> g_pgAdmin;

Database &pgAdmin()
{
    if (!g_pgAdmin)
        g_pgAdmin = Database::connect(pgAdminLocation());
    return *g_pgAdmin;
}

QString pgLocation(const QString &name)
{
    return ConnectionInfo::parse(pgAdminLocation())->withDatabase(name).toUrl();
}

// Templates are built once per run; each test copies one.
struct Templates {
    bool empty = false;
    bool demo = false;
};
Templates g_templates;

QString sqliteTemplate(bool withDemo) { return tempDir().filePath(withDemo ? "demo.sqlite" : "schema.sqlite"); }

// The flag is set at the very end, so a build that throws is tried again by the next test.
void buildTemplate(bool withDemo)
{
    if (withDemo ? g_templates.demo : g_templates.empty)
        return;
    if (testOnPostgres()) {
        const QString name = pgName(withDemo ? "demo" : "schema");
        // Clears away what an unfinished build may have left under the same name.
        pgAdmin().exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
        pgAdmin().exec(QStringLiteral("CREATE DATABASE %1").arg(name));
        // The connection closes with this block, as it must: PostgreSQL refuses to copy a template
        // database while another session is connected to it.
        auto db = server::openDatabase(pgLocation(name));
        if (withDemo)
            server::demo::createDemoFirm(*db);
    } else {
        auto db = server::openDatabase(sqliteTemplate(withDemo));
        if (withDemo)
            server::demo::createDemoFirm(*db);
        // Moves the write-ahead log into the main file, the only one that copyTemplate() copies.
        db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    (withDemo ? g_templates.demo : g_templates.empty) = true;
}

// A copy of a template under a new name; returns its location.
QString copyTemplate(bool withDemo, QStringList *created)
{
    buildTemplate(withDemo);
    const QString suffix = QString::number(++g_counter);
    if (testOnPostgres()) {
        const QString name = pgName(suffix);
        pgAdmin().exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, pgName(withDemo ? "demo" : "schema")));
        created->append(name);
        return pgLocation(name);
    }
    const QString path = tempDir().filePath(QStringLiteral("test_%1.sqlite").arg(suffix));
    // QFile::copy() does not overwrite, so a file already under this name has to go first.
    QFile::remove(path);
    QFile::copy(sqliteTemplate(withDemo), path);
    created->append(path);
    return path;
}

} // namespace

bool testOnPostgres() { return !pgAdminLocation().isEmpty(); }

// Without an administrative connection no PostgreSQL template was built and there is nothing to
// drop. An error is only logged, so the second template is still tried. Clearing the flags makes a
// later test build its template anew.
void cleanupDatabases()
{
    if (g_pgAdmin) {
        for (const char *suffix : {"schema", "demo"}) {
            try {
                g_pgAdmin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName(QString::fromLatin1(suffix))));
            } catch (const platform::sql::SqlError &e) {
                qWarning("%s", qPrintable(e.text()));
            }
        }
        g_pgAdmin.reset();
    }
    g_templates = {};
}

void ZqTest::SetUp()
{
    dialogs().reset();
}

void ZqTest::TearDown()
{
    // Checked before the reset, so an expected dialog that did not appear fails its own test and
    // is not carried into the next.
    EXPECT_EQ(dialogs().pendingCount(), 0) << "Expected dialogs were not shown";
    dialogs().reset();
}

void DbTest::SetUp()
{
    ZqTest::SetUp();
    try {
        m_db = server::openDatabase(copyTemplate(false, &m_created));
    } catch (const platform::sql::SqlError &e) {
        FAIL() << "Cannot open the test database: " << e.text().toStdString();
    }
    Database::setCurrent(m_db.get());
}

void DbTest::TearDown()
{
    vessa::signOut();
    // The current database is a plain pointer, so it is cleared before m_db goes, but only if it
    // still points there.
    if (Database::current() == m_db.get())
        Database::setCurrent(nullptr);
    m_db.reset();
    for (const QString &created : m_created) {
        if (testOnPostgres()) {
            try {
                pgAdmin().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(created));
            } catch (const platform::sql::SqlError &e) {
                ADD_FAILURE() << e.text().toStdString();
            }
        } else {
            QFile::remove(created);
            QFile::remove(created + QStringLiteral("-wal"));
            QFile::remove(created + QStringLiteral("-shm"));
        }
    }
    m_created.clear();
    // Roles come after the databases, since PostgreSQL refuses to drop a role that still holds
    // rights in one.
    for (const QString &role : std::as_const(m_roles)) {
        try {
            pgAdmin().exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
        } catch (const platform::sql::SqlError &e) {
            ADD_FAILURE() << e.text().toStdString();
        }
    }
    m_roles.clear();
    ZqTest::TearDown();
}

bool DbTest::onPostgres() const { return m_db && m_db->isPostgres(); }

// The copy opened by SetUp() is closed but stays in m_created, so it is removed in TearDown()
// together with this one.
void DbTest::useDemoFirm()
{
    Database::setCurrent(nullptr);
    m_db.reset();
    m_db = server::openDatabase(copyTemplate(true, &m_created));
    Database::setCurrent(m_db.get());
    vessa::signIn(*m_db, {server::demo::kDemoUser, server::demo::kDemoFirm, server::demo::kDemoYear});
}

void DbTest::autovacuumOff(const QStringList &tables)
{
    if (!onPostgres())
        return;
    // Waits for, or cancels, a count the server is making of one now.
    for (const QString &table : tables)
        m_db->exec(QStringLiteral("ALTER TABLE %1 SET (autovacuum_enabled = false)").arg(table));
}

// On PostgreSQL the database exists on return; on SQLite only its path is chosen and noted, and no
// file is made yet.
QString DbTest::newDatabaseLocation()
{
    const QString suffix = QString::number(++g_counter);
    if (testOnPostgres()) {
        const QString name = pgName(suffix);
        pgAdmin().exec(QStringLiteral("CREATE DATABASE %1").arg(name));
        m_created.append(name);
        return pgLocation(name);
    }
    const QString path = tempDir().filePath(QStringLiteral("empty_%1.sqlite").arg(suffix));
    m_created.append(path);
    return path;
}

void DbTest::moveDatabaseTo(const QString &folder)
{
    ASSERT_FALSE(onPostgres());
    const QString from = m_db->info().sqlitePath;
    // The main file alone is copied below, so the write-ahead log has to be emptied into it first.
    m_db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    Database::setCurrent(nullptr);
    m_db.reset();
    const QString to = QDir(folder).filePath(QFileInfo(from).fileName());
    ASSERT_TRUE(QFile::copy(from, to));
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(from + QLatin1String(suffix));
    // From here on TearDown() must remove the moved file. The old path has to be in the list
    // exactly as info() gives it.
    m_created.replace(m_created.indexOf(from), to);
    m_db = server::openDatabase(to);
    Database::setCurrent(m_db.get());
}

QString DbTest::newLoginRole()
{
    const QString role = pgName(QStringLiteral("rola_%1").arg(++g_counter));
    pgAdmin().exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
    m_roles << role;
    return role;
}

// PostgreSQL cannot take a single column out of a right on the whole table, so that right is
// revoked and the other columns granted one by one. For columns a, b and c without b, the role
// gets SELECT (a, c). Names are lowered because the server stores unquoted ones that way.
void DbTest::takeColumnFrom(Database &admin, const QString &role, const QString &table, const QString &column)
{
    const QString others = admin.scalar(QStringLiteral("SELECT STRING_AGG(COLUMN_NAME, ', ') FROM INFORMATION_SCHEMA.COLUMNS WHERE "
                                                       "TABLE_SCHEMA = CURRENT_SCHEMA() AND TABLE_NAME = LOWER(?) AND COLUMN_NAME <> LOWER(?)"),
                                        {table, column})
                               .toString();
    admin.exec(QStringLiteral("REVOKE SELECT ON %1 FROM %2").arg(table, role));
    admin.exec(QStringLiteral("GRANT SELECT (%1) ON %2 TO %3").arg(others, table, role));
}

QStringList readmeGrants(const QString &database, const QString &schema, const QString &role, const QString &owner)
{
    QFile readme(QStringLiteral(ZQ_README));
    if (!readme.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no README at " << ZQ_README;
        return {};
    }
    const QString text = QString::fromUtf8(readme.readAll());
    // The one SQL block of the README: the rights of the firm's other users.
    const qsizetype from = text.indexOf(QStringLiteral("```sql\n"));
    // The search starts at the line break that ends the opening fence, so it cannot find that
    // fence again.
    const qsizetype to = text.indexOf(QStringLiteral("```"), from + 6);
    if (from < 0 || to < 0) {
        ADD_FAILURE() << "the README has no SQL block of rights";
        return {};
    }
    const QHash<QString, QString> names{{QStringLiteral("d"), database}, {QStringLiteral("s"), schema},
                                        {QStringLiteral("r"), role}, {QStringLiteral("o"), owner}};
    static const QRegularExpression placeholder(QStringLiteral("\\b([dsro])\\b"));
    QStringList statements;
    // Each line is taken as a whole statement, so a statement in the README may not run over
    // several lines.
    for (QString line : text.mid(from + 7, to - from - 7).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString filled;
        qsizetype copied = 0;
        // The line is put together from pieces instead of being replaced in place, so a lone
        // letter within a filled-in name is not taken for a placeholder. With schema public, "ON
        // SCHEMA s" becomes "ON SCHEMA public".
        for (auto match = placeholder.globalMatch(line); match.hasNext();) {
            const auto m = match.next();
            filled += line.mid(copied, m.capturedStart() - copied) + names.value(m.captured(1));
            copied = m.capturedEnd();
        }
        filled += line.mid(copied);
        if (filled.endsWith(QLatin1Char(';')))
            filled.chop(1);
        statements << filled;
    }
    return statements;
}

// The rights come from the README, so a test with this role also tries out the documented
// statements. Schema and owner are quoted by the server where their names need it; the owner is
// that of the table zq_wersja_schematu.
QString DbTest::newProgramUser(Database &admin)
{
    const QString role = newLoginRole();
    const QString schema = admin.scalar(QStringLiteral("SELECT QUOTE_IDENT(CURRENT_SCHEMA())")).toString();
    const QString owner = admin.scalar(QStringLiteral("SELECT QUOTE_IDENT(PG_GET_USERBYID(C.RELOWNER)) FROM PG_CLASS C "
                                                      "JOIN PG_NAMESPACE N ON N.OID = C.RELNAMESPACE "
                                                      "WHERE N.NSPNAME = CURRENT_SCHEMA() AND C.RELNAME = 'zq_wersja_schematu'"))
                              .toString();
    for (const QString &grant : readmeGrants(admin.info().database, schema, role, owner))
        admin.exec(grant);
    return role;
}

QString DbTest::useSecondUser(bool temporary, const QStringList &takenBack)
{
    const QString role = newProgramUser(*m_db);
    // PostgreSQL grants TEMPORARY to PUBLIC by default, so revoking it from the role alone would
    // leave the right in place.
    if (!temporary) {
        m_db->exec(QStringLiteral("REVOKE TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(m_db->info().database));
        m_db->exec(QStringLiteral("REVOKE TEMPORARY ON DATABASE %1 FROM %2").arg(m_db->info().database, role));
    }
    // Each text carries %1 where the role's name goes. These run on the old connection, before the
    // test changes over to the new role.
    for (const QString &sql : takenBack)
        m_db->exec(sql.arg(role));
    ConnectionInfo info = m_db->info();
    info.user = role;
    Database::setCurrent(nullptr);
    m_db.reset();
    m_db = server::openDatabase(info.toUrl());
    Database::setCurrent(m_db.get());
    return role;
}

// Connects without server::openDatabase(), which is what gives the templates their schema. The
// caller owns the connection, while the database itself is removed in TearDown().
std::unique_ptr<Database> DbTest::emptyDatabase()
{
    return Database::connect(newDatabaseLocation());
}

} // namespace testsupport
