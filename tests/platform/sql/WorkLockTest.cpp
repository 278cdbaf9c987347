#include "support/Fixtures.h"
#include "support/SqliteLocks.h"
#include "support/Waits.h"

#include "platform/sql/Database.h"
#include "platform/sql/WorkLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

using platform::sql::Database;
using platform::sql::WorkLock;
using platform::sql::WorkSubject;

namespace {

constexpr qint64 kTransaction = 7;

// The user "nobody", for another OS user's program: only root can become it.
constexpr uid_t kNobody = 65534;

// Another program's claim on a transaction of the database, held until the
// object goes (its input ends).
class OtherProgram {
public:
    explicit OtherProgram(const QString &location, qint64 transaction = kTransaction, bool shared = false, bool asNobody = false)
    {
        if (asNobody && ::geteuid() == 0)
            m_process.setChildProcessModifier([] {
                if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                    ::_exit(127);
            });
        m_process.start(QStringLiteral(ZQ_CLAIM_PROGRAM),
                        {location, QString::number(transaction), shared ? QStringLiteral("shared") : QStringLiteral("exclusive")});
        while (m_process.waitForReadyRead(testsupport::kStuckAfterMs) && !m_process.canReadLine()) {
        }
        m_answer = m_process.canReadLine() ? QString::fromLocal8Bit(m_process.readLine()).trimmed()
                                           : QStringLiteral("failed: ") + QString::fromLocal8Bit(m_process.readAllStandardError());
    }
    ~OtherProgram()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(testsupport::kStuckAfterMs))
            m_process.kill();
    }
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    // "held", "refused", or why it failed.
    const QString &answer() const { return m_answer; }

private:
    QProcess m_process;
    QString m_answer;
};

std::unique_ptr<WorkLock> claim(Database &db, qint64 transaction = kTransaction, WorkLock::Mode mode = WorkLock::Mode::Exclusive)
{
    return std::make_unique<WorkLock>(db, WorkSubject::Transaction, transaction, mode);
}

// The descriptors of this process open on the file.
int descriptorsOf(const QString &path)
{
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return -1;
    int count = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &name : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat open {};
        if (::fstat(name.toInt(), &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino)
            ++count;
    }
    return count;
}

} // namespace

// On SQLite a claim is a lock of the database file itself, whatever name a
// program reaches it by, and of an open file description of the claim's own.
class SqliteWorkLockTest : public testsupport::ZqTest {
protected:
    void SetUp() override
    {
        ZqTest::SetUp();
        m_path = QDir(m_folder.path()).filePath(QStringLiteral("firma.sqlite"));
        m_db = Database::connect(m_path);
        m_db->exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        m_db->exec(QStringLiteral("CREATE TABLE ZZ_WIERSZE (N INTEGER)"));
        m_db->exec(QStringLiteral("INSERT INTO ZZ_WIERSZE VALUES (1)"));
        ASSERT_GT(testsupport::sqliteLocksHeld(m_path), 0);
    }
    void TearDown() override
    {
        m_db.reset();
        ZqTest::TearDown();
    }

    QTemporaryDir m_folder;
    QTemporaryDir m_elsewhere;
    QString m_path;
    std::unique_ptr<Database> m_db;
};

TEST_F(SqliteWorkLockTest, TwoProgramsReachingTheFileByTwoNamesConflict)
{
    const QString symlink = QDir(m_elsewhere.path()).filePath(QStringLiteral("skrot.sqlite"));
    ASSERT_TRUE(QFile::link(m_path, symlink));
    const struct {
        const char *name;
        QString path;
    } cases[] = {
        {"the same path", m_path},
        {"a symbolic link from another folder", symlink},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            const auto held = claim(*m_db);
            ASSERT_TRUE(held->held());
            EXPECT_EQ(OtherProgram(c.path).answer(), QStringLiteral("refused"));
            EXPECT_EQ(OtherProgram(c.path, kTransaction + 1).answer(), QStringLiteral("held")) << "another thing stays free";
        }
        {
            const OtherProgram other(c.path);
            ASSERT_EQ(other.answer(), QStringLiteral("held"));
            EXPECT_FALSE(claim(*m_db)->held());
            EXPECT_FALSE(claim(*m_db, kTransaction, WorkLock::Mode::Shared)->held());
        }
        EXPECT_TRUE(claim(*m_db)->held()) << "the other program let go as it ended";
        // Shared claims go together across programs.
        const auto shared = claim(*m_db, kTransaction, WorkLock::Mode::Shared);
        EXPECT_TRUE(shared->held());
        EXPECT_EQ(OtherProgram(c.path, kTransaction, true).answer(), QStringLiteral("held"));
    }
}

// Through a second name of the file (a hard link) SQLite would keep a log of
// its own, and two programs would write the file without a common lock: no
// program opens it under either name meanwhile, and nothing is written beside
// the second.
TEST_F(SqliteWorkLockTest, NoProgramOpensTheFileWhileItHasASecondName)
{
    const QString hardLink = QDir(m_elsewhere.path()).filePath(QStringLiteral("druga-nazwa.sqlite"));
    ASSERT_EQ(::link(QFile::encodeName(m_path).constData(), QFile::encodeName(hardLink).constData()), 0);
    for (const QString &name : {m_path, hardLink}) {
        SCOPED_TRACE(name.toStdString());
        const QString told = QStringLiteral("Plik bazy danych %1 ma 2 nazwy (twarde dowiązania)").arg(name);
        const OtherProgram other(name);
        EXPECT_TRUE(other.answer().startsWith(QStringLiteral("failed: ")) && other.answer().contains(told)) << other.answer().toStdString();
        try {
            Database::connect(name);
            ADD_FAILURE() << "opened";
        } catch (const platform::sql::SqlError &e) {
            EXPECT_TRUE(e.text().startsWith(told)) << e.text().toStdString();
        }
    }
    EXPECT_EQ(QDir(m_elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("druga-nazwa.sqlite")});
    ASSERT_TRUE(QFile::remove(hardLink));
    EXPECT_EQ(OtherProgram(m_path).answer(), QStringLiteral("held")) << "the file has one name again";
}

// Two windows of one program claim as two programs do, through one database
// or two, under any name; a claim let go is free for the next at once.
TEST_F(SqliteWorkLockTest, TwoClaimsOfOneProgramConflict)
{
    const QString symlink = QDir(m_elsewhere.path()).filePath(QStringLiteral("skrot.sqlite"));
    ASSERT_TRUE(QFile::link(m_path, symlink));
    const auto other = Database::connect(symlink);
    using Mode = WorkLock::Mode;
    const struct {
        const char *name;
        Database *second;
        Mode first, then;
        bool together;
    } cases[] = {
        {"two exclusive, one database", m_db.get(), Mode::Exclusive, Mode::Exclusive, false},
        {"two exclusive, the file by another name", other.get(), Mode::Exclusive, Mode::Exclusive, false},
        {"shared, then exclusive", other.get(), Mode::Shared, Mode::Exclusive, false},
        {"exclusive, then shared", m_db.get(), Mode::Exclusive, Mode::Shared, false},
        {"two shared", other.get(), Mode::Shared, Mode::Shared, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto first = claim(*m_db, kTransaction, c.first);
        ASSERT_TRUE(first->held());
        EXPECT_EQ(claim(*c.second, kTransaction, c.then)->held(), c.together);
        // Letting go of one claim leaves the process's others standing.
        {
            const auto beside = claim(*c.second, kTransaction + 1);
            EXPECT_TRUE(beside->held());
        }
        EXPECT_FALSE(claim(*c.second, kTransaction, Mode::Exclusive)->held());
        first.reset();
        EXPECT_TRUE(claim(*c.second, kTransaction, c.then)->held());
    }
}

// Closing any descriptor of the database file ends SQLite's locks of the
// process on it: a claim let go keeps its descriptor while a connection has
// the file open, and none is left once none has.
TEST_F(SqliteWorkLockTest, LettingGoOfAClaimLeavesSqlitesLocks)
{
    const int locks = testsupport::sqliteLocksHeld(m_path);
    const int descriptors = descriptorsOf(m_path);
    {
        auto first = claim(*m_db);
        auto second = claim(*m_db, kTransaction + 1);
        ASSERT_TRUE(first->held() && second->held());
        EXPECT_FALSE(claim(*m_db)->held()); // its own descriptor, given back refused
        first.reset();
        EXPECT_EQ(testsupport::sqliteLocksHeld(m_path), locks);
    }
    EXPECT_EQ(testsupport::sqliteLocksHeld(m_path), locks);
    {
        platform::sql::Transaction unit(*m_db);
        const WorkLock procedure(*m_db, WorkSubject::Procedure, 3, WorkLock::Mode::Exclusive, WorkLock::Span::Unit);
        EXPECT_TRUE(procedure.held());
        m_db->exec(QStringLiteral("INSERT INTO ZZ_WIERSZE VALUES (2)"));
        unit.commit();
    }
    EXPECT_EQ(testsupport::sqliteLocksHeld(m_path), locks);
    EXPECT_GT(descriptorsOf(m_path), descriptors) << "a descriptor kept for the next claim";
    m_db.reset();
    EXPECT_EQ(descriptorsOf(m_path), 0) << "nothing of the file is kept once the database is closed";
    EXPECT_EQ(Database::connect(m_path)->scalar(QStringLiteral("SELECT COUNT(*) FROM ZZ_WIERSZE")).toInt(), 2);
}

// Every OS user who may write the database may claim work in it: the claim
// needs no file of its own that the first user's program would have made.
TEST_F(SqliteWorkLockTest, AnotherUserWhoMayWriteTheDatabaseClaimsInIt)
{
    const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    ASSERT_TRUE(QFile::setPermissions(m_folder.path(), everyone | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    for (const char *suffix : {"", "-wal", "-shm"})
        ASSERT_TRUE(QFile::setPermissions(m_path + QLatin1String(suffix), everyone));
    {
        const auto held = claim(*m_db);
        ASSERT_TRUE(held->held());
        EXPECT_EQ(OtherProgram(m_path, kTransaction, false, true).answer(), QStringLiteral("refused"));
    }
    const OtherProgram other(m_path, kTransaction, false, true);
    EXPECT_EQ(other.answer(), QStringLiteral("held"));
    EXPECT_FALSE(claim(*m_db)->held());
}

// On a server a run's claim lives on a connection of its own, which the
// server's idle timeouts leave alone; once that connection has ended, however,
// the claim says so.
class ServerWorkLockTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (!onPostgres())
            GTEST_SKIP() << "a claim's connection is PostgreSQL's";
    }

    // The server process that holds the claim on the transaction.
    qint64 claimHolder()
    {
        const quint64 key = (quint64(WorkSubject::Transaction) << 48) | quint64(kTransaction);
        return db().scalar(QStringLiteral("SELECT PID FROM PG_LOCKS WHERE LOCKTYPE = 'advisory' AND GRANTED AND CLASSID = ? AND OBJID = ? "
                                          "AND OBJSUBID = 1 AND DATABASE = (SELECT OID FROM PG_DATABASE WHERE DATNAME = CURRENT_DATABASE())"),
                           {qint64(key >> 32), qint64(key & 0xffffffffULL)})
            .toLongLong();
    }
};

TEST_F(ServerWorkLockTest, AClaimWhoseConnectionWasEndedIsNoLongerHeld)
{
    const auto held = claim(db());
    ASSERT_TRUE(held->held());
    EXPECT_TRUE(held->stillHeld());
    const qint64 holder = claimHolder();
    ASSERT_GT(holder, 0);
    ASSERT_TRUE(db().scalar(QStringLiteral("SELECT PG_TERMINATE_BACKEND(?, 10000)"), {holder}).toBool());
    EXPECT_FALSE(held->stillHeld());
    EXPECT_FALSE(held->stillHeld()) << "lost for good";
    EXPECT_TRUE(claim(db())->held()) << "the server let go of it";
}

TEST_F(ServerWorkLockTest, AClaimOutlivesTheServersIdleTimeouts)
{
    const QString database = db().info().database;
    db().exec(QStringLiteral("ALTER DATABASE %1 SET idle_session_timeout = '250ms'").arg(database));
    db().exec(QStringLiteral("ALTER DATABASE %1 SET idle_in_transaction_session_timeout = '250ms'").arg(database));
    const auto held = claim(db());
    ASSERT_TRUE(held->held());
    const qint64 holder = claimHolder();
    // Past both the timeouts and the interval at which the server is asked.
    for (int i = 0; i < 3; ++i) {
        QThread::msleep(600);
        EXPECT_TRUE(held->stillHeld());
    }
    EXPECT_EQ(claimHolder(), holder);
    EXPECT_FALSE(claim(db())->held());
}

TEST_F(ServerWorkLockTest, AServerThatTakesNoMoreConnectionsIsToldInPolish)
{
    platform::sql::ConnectionInfo limited = db().info();
    limited.user = newLoginRole();
    db().exec(QStringLiteral("ALTER ROLE %1 CONNECTION LIMIT 1").arg(limited.user));
    const auto onlyConnection = Database::connect(limited);
    try {
        claim(*onlyConnection);
        ADD_FAILURE() << "claimed beyond the role's connections";
    } catch (const platform::sql::SqlError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Nie można zająć tej pracy dla programu: serwer bazy danych nie przyjmuje więcej połączeń (program "
                                           "zajmuje pracę na osobnym połączeniu z serwerem). Nic nie zostało zmienione; spróbuj ponownie po "
                                           "zwolnieniu połączeń z serwerem."));
        EXPECT_EQ(onlyConnection->shortage(e).kind, platform::sql::Shortage::Kind::Connections);
    }
}
