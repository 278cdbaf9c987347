// Users' work done at once on one database: N programs of the work driver
// (each signs in and does its work through the windows, as a user would)
// started together, without pauses, over M trials of each pair of pieces of
// work, each trial on a fresh copy of the demonstration firm with its 300
// buffered invoices of "Sprzedaż z pliku". Per pair and engine: the invoices
// doubled, lost and written without their lines or register rows, the users
// told counts that are not what their runs did, the transactions left empty
// and the runs that failed (all must be 0), and the mean time of a race. On
// SQLite, and on PostgreSQL when ZQ_BENCH_PG or ZQ_TEST_PG names a server,
// there also with the claims' connections ended amid the race.
//
//   bench_concurrency [processes [trials]]
#include "bench/BenchSupport.h"
#include "support/ConcurrentWork.h"

#include "server/Server.h"
#include "server/demo/Demo.h"

#include "platform/sql/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <utility>

namespace {

using platform::sql::Database;
using testsupport::InvoiceTally;
using testsupport::WorkProcess;
using Kind = WorkProcess::Kind;

const QString kSource = QStringLiteral("Sprzedaż z pliku");

enum class Engines { Both, PostgresOnly, SqliteOnly };

// The first program does `first`, the others `others`, in turn with `first`
// where alternate is set.
struct Pair {
    const char *name;
    Engines engines;
    int setup;       // transactions posted before the race: 0, 1, or one per program (-1)
    bool keptCopies; // posted with the documents kept in the buffer
    Kind first;
    Kind others;
    bool alternate;
    bool endClaims;  // PostgreSQL: the claims' connections ended as they appear
    bool otherPaths; // SQLite: each program after the first through a symbolic link of its own
};

const Pair kPairs[] = {
    {"post + post", Engines::Both, 0, false, Kind::Post, Kind::Post, false, false, false},
    {"transfer + transfer, same documents", Engines::Both, -1, true, Kind::Transfer, Kind::Transfer, false, false, false},
    {"post + transfer of its transaction", Engines::Both, 0, false, Kind::Post, Kind::Transfer, false, false, false},
    {"transfer + delete", Engines::Both, 1, true, Kind::Transfer, Kind::Delete, true, false, false},
    {"transfer + transfer, two paths", Engines::SqliteOnly, 1, false, Kind::Transfer, Kind::Transfer, false, false, true},
    {"transfer + transfer, claims ended", Engines::PostgresOnly, 1, false, Kind::Transfer, Kind::Transfer, false, true, false},
    {"transfer + delete, claims ended", Engines::PostgresOnly, 1, true, Kind::Transfer, Kind::Delete, true, true, false},
    {"post + transfer, claims ended", Engines::PostgresOnly, 0, false, Kind::Post, Kind::Transfer, false, true, false},
};

// Fresh copies of a database with the demonstration firm, one a trial.
class DemoCopies {
public:
    virtual ~DemoCopies() = default;
    virtual QString make() = 0;
    virtual void drop(const QString &location) = 0;
};

class SqliteCopies : public DemoCopies {
public:
    SqliteCopies()
    {
        auto db = server::openDatabase(templatePath());
        server::demo::createDemoFirm(*db);
        db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    QString make() override
    {
        const QString path = m_folder.filePath(QStringLiteral("trial_%1.sqlite").arg(++m_made));
        QFile::copy(templatePath(), path);
        return path;
    }
    void drop(const QString &location) override
    {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(location + QLatin1String(suffix));
    }

private:
    QString templatePath() const { return m_folder.filePath(QStringLiteral("demo.sqlite")); }
    QTemporaryDir m_folder;
    int m_made = 0;
};

class PostgresCopies : public DemoCopies {
public:
    explicit PostgresCopies(const QString &server) : m_admin(Database::connect(server))
    {
        m_template = QStringLiteral("zq_bench_concurrency_%1").arg(QCoreApplication::applicationPid());
        m_admin->exec(QStringLiteral("CREATE DATABASE %1").arg(m_template));
        auto db = server::openDatabase(locationOf(m_template));
        server::demo::createDemoFirm(*db);
    }
    ~PostgresCopies() override { m_admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_template)); }
    QString make() override
    {
        const QString name = QStringLiteral("%1_%2").arg(m_template).arg(++m_made);
        m_admin->exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, m_template));
        m_names.insert(locationOf(name), name);
        return locationOf(name);
    }
    void drop(const QString &location) override
    {
        m_admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_names.take(location)));
    }

private:
    QString locationOf(const QString &name) const { return m_admin->info().withDatabase(name).toUrl(); }
    std::unique_ptr<Database> m_admin;
    QString m_template;
    QHash<QString, QString> m_names;
    int m_made = 0;
};

// What the trials of a pair came to.
struct Totals {
    InvoiceTally::Faults faults;
    int failedRuns = 0;
    int claimsEnded = 0; // trials in which a claim's connection was ended amid the race
    double seconds = 0;
    QStringList why;
};

void trial(const Pair &pair, DemoCopies &copies, int processes, Totals &totals)
{
    const QString location = copies.make();
    {
        auto db = server::openDatabase(location);
        const qint64 source = db->scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE NAZWA = ?"), {kSource}).toLongLong();
        InvoiceTally tally(*db, source);
        QList<qint64> setup;
        const int setupCount = pair.setup < 0 ? processes : pair.setup;
        for (int i = 1; i <= setupCount; ++i) {
            QString failure;
            setup << testsupport::postWholeBuffer(*db, location, kSource, pair.keptCopies, i, &failure);
            if (setup.last() == 0)
                bench::print("  the posting run before the race failed: %s\n", qPrintable(failure));
        }
        tally.startWork();

        bool claimsEnded = false;
        const auto endClaims = [&] {
            if (pair.endClaims && !claimsEnded && testsupport::endClaimConnections(*db) > 0)
                claimsEnded = true;
        };
        QList<std::shared_ptr<testsupport::OtherPath>> paths;
        QList<std::shared_ptr<WorkProcess>> work;
        // The programs after the first work on a transaction made before the
        // race, or on the one the first program's posting run makes.
        const auto startOthers = [&](qint64 firstsTransaction) {
            for (int i = 1; i < processes; ++i) {
                const Kind kind = pair.alternate && i % 2 == 0 ? pair.first : pair.others;
                QString subject = kSource;
                if (kind == Kind::Transfer || kind == Kind::Delete)
                    subject = QString::number(firstsTransaction != 0 ? firstsTransaction : pair.setup < 0 ? setup.value(i) : setup.value(0));
                QString path = location;
                if (pair.otherPaths) {
                    paths << std::make_shared<testsupport::OtherPath>(location);
                    path = paths.last()->path();
                }
                work << std::make_shared<WorkProcess>(path, kind, subject);
                work.last()->start();
            }
        };
        QElapsedTimer timer;
        timer.start();
        work << std::make_shared<WorkProcess>(location, pair.first, pair.first == Kind::Post ? kSource : QString::number(setup.value(0)));
        work.first()->start();
        if (pair.first == Kind::Post && pair.others != Kind::Post) {
            const qint64 before = testsupport::newestTransaction(*db);
            for (int i = 0; i < 100000 && testsupport::newestTransaction(*db) == before && work.first()->running(); ++i) {
                endClaims();
                QThread::usleep(500);
            }
            work.first()->transaction = testsupport::newestTransaction(*db);
            tally.rememberNames();
            startOthers(work.first()->transaction);
        } else {
            startOthers(0);
        }
        for (bool running = true; running;) {
            endClaims();
            running = false;
            for (const auto &w : std::as_const(work))
                running = running || w->running();
            if (running)
                QThread::msleep(2);
        }
        totals.seconds += bench::seconds(timer);
        totals.claimsEnded += claimsEnded ? 1 : 0;

        // Posting runs racing each other made transactions unknown to each: their counts go together.
        QList<WorkProcess *> done;
        for (const auto &w : std::as_const(work)) {
            if (!w->finish()) {
                ++totals.failedRuns;
                totals.why << w->output();
            }
            done << w.get();
        }
        const InvoiceTally::Faults faults = tally.faults(pair.keptCopies, done);
        totals.faults.doubled += faults.doubled;
        totals.faults.lost += faults.lost;
        totals.faults.withoutLines += faults.withoutLines;
        totals.faults.falseCounts += faults.falseCounts;
        totals.faults.emptyTransactions += faults.emptyTransactions;
        totals.why << faults.why;
    }
    copies.drop(location);
}

void runOn(DemoCopies &copies, bool sqlite, int processes, int trials)
{
    for (const Pair &pair : kPairs) {
        if ((pair.engines == Engines::SqliteOnly && !sqlite) || (pair.engines == Engines::PostgresOnly && sqlite))
            continue;
        Totals totals;
        for (int t = 0; t < trials; ++t)
            trial(pair, copies, processes, totals);
        const InvoiceTally::Faults &f = totals.faults;
        const bool sound = f.total() == 0 && totals.failedRuns == 0;
        bench::print("  %-38s doubled %4d  lost %4d  without lines %4d  false counts %3d  empty %2d  failed %2d  %6.2f s a race  %s\n", pair.name,
                     f.doubled, f.lost, f.withoutLines, f.falseCounts, f.emptyTransactions, totals.failedRuns, totals.seconds / trials,
                     sound ? "sound" : "NOT SOUND");
        if (pair.endClaims)
            bench::print("    a claim's connection ended amid the race in %d of %d trials\n", totals.claimsEnded, trials);
        for (const QString &line : totals.why.mid(0, 6))
            bench::print("    %s\n", qPrintable(line.left(300)));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int processes = argc > 1 ? qMax(2, QString::fromLatin1(argv[1]).toInt()) : 2;
    const int trials = argc > 2 ? qMax(1, QString::fromLatin1(argv[2]).toInt()) : 3;
    bench::print("%d programs at once, %d trials a pair, 300 buffered invoices\n", processes, trials);
    try {
        bench::print("SQLite:\n");
        SqliteCopies sqlite;
        runOn(sqlite, true, processes, trials);
        QString server = qEnvironmentVariable("ZQ_BENCH_PG");
        if (server.isEmpty())
            server = qEnvironmentVariable("ZQ_TEST_PG");
        if (server.isEmpty()) {
            bench::print("PostgreSQL: not run (ZQ_BENCH_PG and ZQ_TEST_PG name no server)\n");
            return 0;
        }
        bench::print("PostgreSQL:\n");
        PostgresCopies postgres(server);
        runOn(postgres, false, processes, trials);
    } catch (const platform::sql::SqlError &e) {
        bench::print("%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
