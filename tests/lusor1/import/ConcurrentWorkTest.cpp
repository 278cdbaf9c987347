#include "support/ConcurrentWork.h"
#include "support/Fixtures.h"

#include "lusor1/import/TransactionClaim.h"

#include <QRegularExpression>

#include <optional>

using testsupport::InvoiceTally;
using testsupport::WorkProcess;
using Kind = WorkProcess::Kind;

namespace {

// How the first run is stopped while the second one works.
enum class Hold {
    Pause,     // the driver's pause after a number of steps of the run's loop
    Turnovers, // PostgreSQL: inside its transfer unit, at the turnovers the harness holds
};
enum class Engines { Both, PostgresOnly, SqliteOnly };
// What a run works on: the source's buffer, a transaction posted before the
// work (1 or 2), or the transaction the first run (a posting run) made.
enum class Subject { Buffer, Setup1, Setup2, FirstRunsOwn };

const QString kBusy = QStringLiteral("Z tą transakcją pracuje teraz inny użytkownik albo inne okno programu");

struct Interleaving {
    const char *name;
    Engines engines;
    int setup;        // transactions posted from the whole buffer before the work
    bool keptCopies;  // posted with the documents kept in the buffer
    Kind first;
    Subject firstSubject;
    Hold hold;
    int pgPause;      // steps of the first run's loop before its pause
    int sqlitePause;
    bool endClaim;    // PostgreSQL: the first run's claim connection ended while it is held
    Kind second;
    Subject secondSubject;
    bool secondByOtherPath; // SQLite: through a symbolic link from another folder
    bool firstToldClaimLost;
    bool secondToldBusy;
};

// On PostgreSQL a posting run's unit is 200 documents and its first step
// stages the whole unit, uncommitted until the unit's last step; a transfer's
// unit is 50 and commits at the step that sends it. On SQLite either run over
// 300 documents is one unit, which holds the database's write lock: the first
// run is paused before it. A posting run makes its transaction in its first
// unit, so only where it has more than one is there a transaction of its own
// for another run to work on while it goes on.
const Interleaving kInterleavings[] = {
    {"TwoPostingRunsOverOneBuffer", Engines::Both, 0, false, Kind::Post, Subject::Buffer, Hold::Pause, 1, 0, false, Kind::Post,
     Subject::Buffer, false, false, false},
    {"TwoTransfersOfTwoTransactionsHoldingTheSameDocuments", Engines::Both, 2, true, Kind::Transfer, Subject::Setup1, Hold::Turnovers, 0, 0,
     false, Kind::Transfer, Subject::Setup2, false, false, false},
    {"PostingAndTransferOfItsNewTransaction", Engines::PostgresOnly, 0, false, Kind::Post, Subject::Buffer, Hold::Pause, 200, 0, false,
     Kind::Transfer, Subject::FirstRunsOwn, false, false, true},
    {"TransferAndDelete", Engines::Both, 1, true, Kind::Transfer, Subject::Setup1, Hold::Pause, 50, 0, false, Kind::Delete, Subject::Setup1,
     false, false, true},
    {"TwoTransfersThroughTwoPathsToOneFile", Engines::SqliteOnly, 1, false, Kind::Transfer, Subject::Setup1, Hold::Pause, 0, 0, false,
     Kind::Transfer, Subject::Setup1, true, false, true},
    {"TwoTransfersOfOneTransactionClaimEndedBetweenUnits", Engines::PostgresOnly, 1, false, Kind::Transfer, Subject::Setup1, Hold::Pause, 50,
     0, true, Kind::Transfer, Subject::Setup1, false, true, false},
    {"TwoTransfersOfOneTransactionClaimEndedInsideAUnit", Engines::PostgresOnly, 1, false, Kind::Transfer, Subject::Setup1, Hold::Turnovers,
     0, 0, true, Kind::Transfer, Subject::Setup1, false, true, false},
    {"TransferAndDeleteClaimEndedBetweenUnits", Engines::PostgresOnly, 1, true, Kind::Transfer, Subject::Setup1, Hold::Pause, 50, 0, true,
     Kind::Delete, Subject::Setup1, false, true, false},
    {"TransferAndDeleteClaimEndedInsideAUnit", Engines::PostgresOnly, 1, true, Kind::Transfer, Subject::Setup1, Hold::Turnovers, 0, 0, true,
     Kind::Delete, Subject::Setup1, false, true, false},
    {"PostingAndTransferClaimEndedBetweenUnits", Engines::PostgresOnly, 0, false, Kind::Post, Subject::Buffer, Hold::Pause, 200, 0, true,
     Kind::Transfer, Subject::FirstRunsOwn, false, true, false},
    {"PostingAndTransferClaimEndedInsideAUnit", Engines::PostgresOnly, 0, false, Kind::Post, Subject::Buffer, Hold::Pause, 201, 0, true,
     Kind::Transfer, Subject::FirstRunsOwn, false, false, false},
};

std::string caseName(const testing::TestParamInfo<Interleaving> &info) { return info.param.name; }
void PrintTo(const Interleaving &c, std::ostream *os) { *os << c.name; }

} // namespace

// The demonstration firm with its 300 buffered invoices of "Sprzedaż z
// pliku": two users' work on them at once, each a program of its own through
// the road a user takes, the first held at the point that matters while the
// second works. Afterwards every invoice is once in the buffer, staging or the
// ledger, whole, no transaction is left empty, and what each user was told is
// what the runs did.
class ConcurrentWorkTest : public testsupport::DbTest, public testing::WithParamInterface<Interleaving> {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        m_source = db().scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE NAZWA = 'Sprzedaż z pliku'")).toLongLong();
        m_location = db().info().toUrl();
    }

    qint64 postWhole(bool keep, int number)
    {
        QString failure;
        const qint64 transaction = testsupport::postWholeBuffer(db(), m_location, m_sourceName, keep, number, &failure);
        EXPECT_NE(transaction, 0) << failure.toStdString();
        return transaction;
    }

    // Until the second run has ended or waits for what the first one holds.
    void waitForSecond(WorkProcess &second, int waitingSessions)
    {
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return !second.running() || (onPostgres() && testsupport::sessionsWaitingForLocks(db()) >= waitingSessions); }, 20))
            << "the second run neither ended nor waited; it last printed " << second.lastDid().toStdString();
    }

    qint64 m_source = 0;
    QString m_location;
    const QString m_sourceName = QStringLiteral("Sprzedaż z pliku");
};

TEST_P(ConcurrentWorkTest, EveryInvoiceOnceAndEveryUserToldTheTruth)
{
    const Interleaving &c = GetParam();
    if (c.engines == Engines::PostgresOnly && !onPostgres()) {
        GTEST_SKIP() << "PostgreSQL's: claims on connections of their own, posting runs of more than one unit";
    }
    if (c.engines == Engines::SqliteOnly && onPostgres()) {
        GTEST_SKIP() << "a path to the database is SQLite's";
    }
    const Hold hold = onPostgres() ? c.hold : Hold::Pause;
    InvoiceTally tally(db(), m_source);
    ASSERT_EQ(tally.count(), 300);
    QList<qint64> setup;
    for (int i = 1; i <= c.setup; ++i)
        setup << postWhole(c.keptCopies, i);
    tally.startWork();
    const auto subject = [&](Subject s, const WorkProcess *first) {
        switch (s) {
        case Subject::Buffer:
            return m_sourceName;
        case Subject::Setup1:
            return QString::number(setup.value(0));
        case Subject::Setup2:
            return QString::number(setup.value(1));
        case Subject::FirstRunsOwn:
            return QString::number(first->transaction);
        }
        return QString();
    };

    std::optional<testsupport::TurnoversHeld> turnovers;
    if (hold == Hold::Turnovers)
        turnovers.emplace(m_location);
    WorkProcess first(m_location, c.first, subject(c.firstSubject, nullptr),
                      hold == Hold::Pause ? (onPostgres() ? c.pgPause : c.sqlitePause) : -1);
    first.start();
    if (hold == Hold::Pause) {
        ASSERT_TRUE(first.waitPaused()) << first.output().toStdString();
    } else {
        testsupport::waitUntil([&] { return !first.running() || testsupport::sessionsWaitingForLocks(db()) > 0; }, 20);
        ASSERT_TRUE(first.running()) << "the transfer did not wait for the turnovers\n" << first.output().toStdString();
        ASSERT_GT(testsupport::sessionsWaitingForLocks(db()), 0) << "the transfer did not wait for the turnovers; it last printed "
                                                                 << first.lastDid().toStdString();
    }
    if (c.secondSubject == Subject::FirstRunsOwn) {
        first.transaction = testsupport::newestTransaction(db());
        tally.rememberNames();
    }
    if (c.endClaim) {
        ASSERT_GE(testsupport::endClaimConnections(db()), 1) << "no claim connection of the first run";
    }

    std::optional<testsupport::OtherPath> otherPath;
    if (c.secondByOtherPath)
        otherPath.emplace(db().info().sqlitePath);
    WorkProcess second(otherPath ? otherPath->path() : m_location, c.second, subject(c.secondSubject, &first));
    second.start();
    waitForSecond(second, hold == Hold::Turnovers ? 2 : 1);
    if (turnovers)
        turnovers->release();
    else
        first.go();
    const bool firstDone = first.finish(), secondDone = second.finish();
    const std::string told = QStringLiteral("first (transaction %1):\n%2\nsecond (transaction %3):\n%4")
                                 .arg(first.transaction)
                                 .arg(first.output())
                                 .arg(second.transaction)
                                 .arg(second.output())
                                 .toStdString();
    EXPECT_TRUE(firstDone) << told;
    EXPECT_TRUE(secondDone) << told;

    const InvoiceTally::Faults faults = tally.faults(c.keptCopies, {&first, &second});
    const std::string why = faults.why.join(QLatin1Char('\n')).toStdString() + "\n" + told;
    EXPECT_EQ(faults.doubled, 0) << why;
    EXPECT_EQ(faults.lost, 0) << why;
    EXPECT_EQ(faults.withoutLines, 0) << why;
    EXPECT_EQ(faults.falseCounts, 0) << why;
    EXPECT_EQ(faults.emptyTransactions, 0) << why;
    if (c.firstToldClaimLost) {
        EXPECT_TRUE(first.output().contains(lusor1::claimLostText())) << told;
    }
    if (c.secondToldBusy) {
        EXPECT_TRUE(second.shown().filter(QStringLiteral("warning: ")).join(QLatin1Char('\n')).contains(kBusy)) << told;
    }
    // A refusal or a failure is never the box that offers to end the program.
    EXPECT_TRUE(first.shown().filter(QRegularExpression(QStringLiteral("^stop: "))).isEmpty()) << told;
    EXPECT_TRUE(second.shown().filter(QRegularExpression(QStringLiteral("^stop: "))).isEmpty()) << told;
}

INSTANTIATE_TEST_SUITE_P(Interleavings, ConcurrentWorkTest, testing::ValuesIn(kInterleavings), caseName);
