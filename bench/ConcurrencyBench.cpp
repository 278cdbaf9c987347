// Users' work done at once on one database: N programs of the work driver
// (each signs in and does its work through the windows, as a user would)
// started together, without pauses, over M trials of each pair of pieces of
// work, each trial on a fresh copy of the demonstration firm with its 300
// buffered invoices of "Sprzedaż z pliku". Per pair and engine: the invoices
// doubled, lost and written without their lines or register rows, the users
// told counts that are not what their runs did, the transactions left empty
// and the runs that failed (all must be 0), and the mean time of a race. On
// SQLite, and on PostgreSQL when ZQ_BENCH_PG or ZQ_TEST_PG names a server,
// there also with the claims' connections ended amid the race. Then two
// programs at once over what else a race may double or leave untrue: two
// transfers bringing one new buyer (one card), deletions of copies of the
// same shared-database documents (true posted flags), and a transfer while
// its documents are deleted one by one (true end messages). A race past its
// limit is stopped and fails the benchmark, naming what each program last
// printed.
//
//   bench_concurrency [processes [trials]]
#include "bench/BenchSupport.h"
#include "support/ConcurrentWork.h"

#include "server/Server.h"
#include "server/demo/Demo.h"
#include "server/schema/SourceDocumentFlags.h"

#include "platform/sql/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>
#include <tuple>
#include <memory>
#include <utility>

namespace {

using platform::sql::Database;
using testsupport::InvoiceTally;
using testsupport::WorkProcess;
using Kind = WorkProcess::Kind;

const QString kSource = QStringLiteral("Sprzedaż z pliku");

using server::schema::kFlaggedModules;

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
    bool otherUser = false; // each program after the first signed in as a second program user
};

const Pair kPairs[] = {
    {"post + post", Engines::Both, 0, false, Kind::Post, Kind::Post, false, false, false},
    {"post + post, two users", Engines::Both, 0, false, Kind::Post, Kind::Post, false, false, false, true},
    {"transfer + transfer, same documents", Engines::Both, -1, true, Kind::Transfer, Kind::Transfer, false, false, false},
    {"post + transfer of its transaction", Engines::Both, 0, false, Kind::Post, Kind::Transfer, false, false, false},
    {"transfer + delete", Engines::Both, 1, true, Kind::Transfer, Kind::Delete, true, false, false},
    {"transfer + transfer, two paths", Engines::SqliteOnly, 1, false, Kind::Transfer, Kind::Transfer, false, false, true},
    {"transfer + transfer, claims ended", Engines::PostgresOnly, 1, false, Kind::Transfer, Kind::Transfer, false, true, false},
    {"transfer + delete, claims ended", Engines::PostgresOnly, 1, true, Kind::Transfer, Kind::Delete, true, true, false},
    {"post + transfer, claims ended", Engines::PostgresOnly, 0, false, Kind::Post, Kind::Transfer, false, true, false},
};

qint64 sourceNamed(Database &db, const QString &name)
{
    return db.scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE NAZWA = ?"), {name}).toLongLong();
}

// What the pieces of work of a race start from: the source's whole buffer
// posted count times, each by a program alone, into transactions then named
// "Sprzedaż, kopia <n>", with the documents kept in the buffer where keep is set.
struct Posted {
    QString source;
    int count = 0;
    bool keep = false;
    QString key() const { return QStringLiteral("%1/%2/%3").arg(source).arg(count).arg(keep); }
};

// A fresh copy of the demonstration firm for a trial, the posting runs made:
// their transactions, and why, when one failed.
struct Copy {
    QString location;
    QList<qint64> posted;
    QStringList why;
};

// Fresh copies of a database with the demonstration firm, one a trial. The
// posting runs a trial starts from are made once, on a copy of their own,
// which the trials that start from them copy: what a race starts from is
// the same each time, and the machine's time goes to the races.
class DemoCopies {
public:
    virtual ~DemoCopies() = default;
    Copy make(const Posted &posted)
    {
        if (posted.count == 0)
            return {copyOf(m_demo), {}, {}};
        if (const auto made = m_posted.constFind(posted.key()); made != m_posted.constEnd())
            return {copyOf(made->first), made->second, {}};
        Copy model{copyOf(m_demo), {}, {}};
        {
            auto db = server::openDatabase(model.location);
            for (int number = 1; number <= posted.count && model.why.isEmpty(); ++number) {
                QString failure;
                model.posted << testsupport::postWholeBuffer(*db, model.location, posted.source, posted.keep, number, &failure);
                if (model.posted.last() == 0)
                    model.why << QStringLiteral("the posting run before the race failed: %1").arg(failure);
            }
            if (db->isSqlite())
                db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        if (!model.why.isEmpty())
            return model; // the trial's own copy, made again for the next trial
        m_posted.insert(posted.key(), {model.location, model.posted});
        return {copyOf(model.location), model.posted, {}};
    }
    virtual void drop(const QString &location) = 0;

protected:
    virtual QString copyOf(const QString &model) = 0;
    QString m_demo; // the demonstration firm as made

private:
    QHash<QString, std::pair<QString, QList<qint64>>> m_posted; // by key: the copy and its transactions
};

class SqliteCopies : public DemoCopies {
public:
    SqliteCopies()
    {
        m_demo = newPath();
        auto db = server::openDatabase(m_demo);
        server::demo::createDemoFirm(*db);
        db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    void drop(const QString &location) override
    {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(location + QLatin1String(suffix));
    }

protected:
    QString copyOf(const QString &model) override
    {
        const QString path = newPath();
        QFile::copy(model, path);
        return path;
    }

private:
    QString newPath() { return m_folder.filePath(QStringLiteral("copy_%1.sqlite").arg(++m_made)); }
    QTemporaryDir m_folder;
    int m_made = 0;
};

class PostgresCopies : public DemoCopies {
public:
    explicit PostgresCopies(const QString &server) : m_admin(Database::connect(server))
    {
        m_prefix = QStringLiteral("zq_bench_concurrency_%1").arg(QCoreApplication::applicationPid());
        m_demo = newDatabase(QString());
        auto db = server::openDatabase(m_demo);
        server::demo::createDemoFirm(*db);
    }
    ~PostgresCopies() override
    {
        for (const QString &name : std::as_const(m_names)) {
            try {
                m_admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
            } catch (const std::exception &e) {
                std::fprintf(stderr, "PostgreSQL: the database %s not dropped: %s\n", qPrintable(name), e.what());
            }
        }
    }
    void drop(const QString &location) override
    {
        m_admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_names.take(location)));
    }

protected:
    QString copyOf(const QString &model) override { return newDatabase(m_names.value(model)); }

private:
    QString newDatabase(const QString &model)
    {
        const QString name = QStringLiteral("%1_%2").arg(m_prefix).arg(++m_made);
        if (model.isEmpty()) {
            m_admin->exec(QStringLiteral("CREATE DATABASE %1").arg(name));
        } else {
            // The programs that worked in the model have ended; a server
            // process of theirs still going away would make the copy wait.
            m_admin->select(QStringLiteral("SELECT PG_TERMINATE_BACKEND(PID, 10000) FROM PG_STAT_ACTIVITY WHERE DATNAME = ?"), {model});
            m_admin->exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, model));
        }
        const QString location = m_admin->info().withDatabase(name).toUrl();
        m_names.insert(location, name);
        return location;
    }

    std::unique_ptr<Database> m_admin;
    QString m_prefix;
    QHash<QString, QString> m_names; // by location
    int m_made = 0;
};

// A race's watchdog. A race of sound programs takes a few seconds alone and
// a few times that on a machine shared several times over; one past this
// limit is stuck, and its programs are ended long before CTest's limit of
// the small run ends the benchmark without a word.
constexpr qint64 kRaceLimitMs = 150000;

// Until every program of the race has ended, doing meanwhile between looks.
// Past the race's limit the programs are killed and the benchmark fails
// naming the pair and what each program last did; false then.
bool awaitRace(const char *pair, const QElapsedTimer &race, const QList<WorkProcess *> &work, const std::function<void()> &meanwhile = {})
{
    for (;;) {
        if (meanwhile)
            meanwhile();
        bool running = false;
        for (WorkProcess *w : work)
            running = w->running() || running;
        if (!running)
            return true;
        if (race.elapsed() > kRaceLimitMs)
            break;
        QThread::msleep(2);
    }
    QStringList did;
    for (qsizetype i = 0; i < work.size(); ++i) {
        did << QStringLiteral("program %1 (%2) last printed: %3").arg(i + 1).arg(work[i]->work(), work[i]->lastDid());
        work[i]->kill(QStringLiteral("the race ran past %1 s").arg(kRaceLimitMs / 1000));
    }
    bench::failCheck(QStringLiteral("%1: the race ran past %2 s and was stopped at %3 s; %4")
                         .arg(QLatin1String(pair))
                         .arg(kRaceLimitMs / 1000)
                         .arg(race.elapsed() / 1000.0, 0, 'f', 1)
                         .arg(did.join(QLatin1String("; "))));
    return false;
}

// What the trials of a pair came to.
struct Totals {
    InvoiceTally::Faults faults;
    int failedRuns = 0;
    int claimsEnded = 0; // trials in which a claim's connection was ended amid the race
    double seconds = 0;
    QStringList why;
};

void trial(const Pair &pair, DemoCopies &copies, const QSet<QString> &buffered, int processes, Totals &totals)
{
    const Copy copy = copies.make({kSource, pair.setup < 0 ? processes : pair.setup, pair.keptCopies});
    const QString &location = copy.location;
    if (!copy.why.isEmpty()) {
        ++totals.failedRuns;
        totals.why << copy.why;
        copies.drop(location);
        return;
    }
    {
        auto db = server::openDatabase(location);
        InvoiceTally tally(*db, sourceNamed(*db, kSource), buffered);
        const QList<qint64> &setup = copy.posted;
        const qint64 secondUser = pair.otherUser ? testsupport::secondProgramUser(*db) : 0;
        tally.startWork();

        bool claimsEnded = false;
        const auto endClaims = [&] {
            if (pair.endClaims && !claimsEnded && testsupport::endClaimConnections(*db) > 0)
                claimsEnded = true;
        };
        QList<std::shared_ptr<testsupport::OtherPath>> paths;
        QList<std::shared_ptr<WorkProcess>> work;
        QList<WorkProcess *> racing;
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
                racing << work.last().get();
                if (pair.otherUser)
                    work.last()->signInAs(secondUser);
                work.last()->start();
            }
        };
        QElapsedTimer timer;
        timer.start();
        work << std::make_shared<WorkProcess>(location, pair.first, pair.first == Kind::Post ? kSource : QString::number(setup.value(0)));
        racing << work.first().get();
        work.first()->start();
        bool othersStarted = false;
        const qint64 before = testsupport::newestTransaction(*db);
        const auto meanwhile = [&] {
            endClaims();
            if (othersStarted)
                return;
            // The others start once the first program's posting run has made its transaction.
            if (pair.first == Kind::Post && pair.others != Kind::Post) {
                if (testsupport::newestTransaction(*db) == before && work.first()->running())
                    return;
                work.first()->transaction = testsupport::newestTransaction(*db);
                tally.rememberNames();
                startOthers(work.first()->transaction);
            } else {
                startOthers(0);
            }
            othersStarted = true;
        };
        const bool inTime = awaitRace(pair.name, timer, racing, meanwhile);
        totals.seconds += bench::seconds(timer);
        totals.claimsEnded += claimsEnded ? 1 : 0;

        // Posting runs racing each other made transactions unknown to each: their counts go together.
        for (const auto &w : std::as_const(work)) {
            if (!w->finish()) {
                ++totals.failedRuns;
                totals.why << w->output();
            }
        }
        if (inTime) {
            const InvoiceTally::Faults faults = tally.faults(pair.keptCopies, racing);
            totals.faults.doubled += faults.doubled;
            totals.faults.lost += faults.lost;
            totals.faults.withoutLines += faults.withoutLines;
            totals.faults.falseCounts += faults.falseCounts;
            totals.faults.emptyTransactions += faults.emptyTransactions;
            totals.why << faults.why;
        }
    }
    copies.drop(location);
}

// Two programs at once over other data the race may spoil: after the
// posting runs, `arrange` makes the two transactions the programs work on
// out of those the runs made, `faults` tells what is wrong afterwards, a
// line each.
struct KeptPair {
    const char *name;
    Kind first, second;
    Posted posted;
    std::function<std::pair<qint64, qint64>(Database &db, const QList<qint64> &posted)> arrange;
    std::function<QStringList(Database &db, const WorkProcess &first, const WorkProcess &second)> faults;
};

// A buyer as one transaction's batch gives it: short and full name, NIP.
struct BatchBuyer {
    const char *name, *fullName, *nip;
};

// The whole buffer of "Sprzedaż z pliku" posted once.
const Posted kSalesPosted{kSource, 1, false};

// Half of the posted documents moved into a second transaction, and each
// transaction's contractors made one buyer the firm does not know, under a
// code of its own batch, as each batch gives it: one the match takes for the same.
std::function<std::pair<qint64, qint64>(Database &, const QList<qint64> &)> oneNewBuyerInTwoTransactions(BatchBuyer first, BatchBuyer second)
{
    return [first, second](Database &db, const QList<qint64> &posted) -> std::pair<qint64, qint64> {
        const qint64 one = posted.value(0);
        const qint64 two = db.call(QStringLiteral("KB_LusorDodajTransakcje"), {sourceNamed(db, kSource), 1, QStringLiteral("Sprzedaż, kopia 2"), 81600, 1})
                               .value(0, 0)
                               .toLongLong();
        db.exec(QStringLiteral("UPDATE QJ_NAG_DOK SET ID_TRANSAKCJI = ? WHERE ID_TRANSAKCJI = ? AND ID_NAG_DOK > (SELECT MIN(ID_NAG_DOK) + 149 "
                               "FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?)"),
                {two, one, one});
        for (const auto &[transaction, code, buyer] : {std::tuple{one, 901, first}, std::tuple{two, 902, second}}) {
            db.exec(QStringLiteral("DELETE FROM QJ_KONTRAHENT WHERE ID_TRANSAKCJI = ?"), {transaction});
            db.exec(QStringLiteral("INSERT INTO QJ_KONTRAHENT (ID_TRANSAKCJI, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, NIP) VALUES (?, ?, ?, ?, ?)"),
                    {transaction, code, QString::fromUtf8(buyer.name), QString::fromUtf8(buyer.fullName), QString::fromUtf8(buyer.nip)});
            db.exec(QStringLiteral("UPDATE QJ_NAG_DOK SET KOD_KONTRAHENTA = ? WHERE ID_TRANSAKCJI = ?"), {code, transaction});
            db.exec(QStringLiteral("UPDATE QJ_VAT SET KOD_KONTRAHENTA = ? WHERE ID_NAG_DOK IN (SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?)"),
                    {code, transaction});
        }
        return {one, two};
    };
}

// Every invoice of the two transactions on one card, added for them, with its settlements.
QStringList oneCardForTheBuyer(Database &db, const WorkProcess &, const WorkProcess &)
{
    QStringList why;
    const QString ofBoth = QStringLiteral("FROM NAG_DOK N JOIN TRANSAKCJA_INFO I ON I.ID_TRANSAKCJA_INFO = N.ID_TRANSAKCJA_INFO "
                                          "WHERE I.NAZWA LIKE 'Sprzedaż, kopia %'");
    const auto cards = db.select(QStringLiteral("SELECT DISTINCT N.KON_ID ") + ofBoth);
    if (cards.size() != 1)
        return {QStringLiteral("the buyer's invoices stand on %1 cards").arg(cards.size())};
    const QVariant code = cards.value(0, 0);
    const QVariant card = db.scalar(QStringLiteral("SELECT ID_KONTRAHENTA FROM KONTRAHENT WHERE ID_FIRMY = 1 AND KOD_KONTRAHENTA = ?"), {code});
    const int added = db.scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT WHERE ID_FIRMY = 1 AND KOD_KONTRAHENTA >= 901")).toInt();
    if (added != 1)
        why << QStringLiteral("%1 cards added for one new buyer").arg(added);
    const int invoices = db.scalar(QStringLiteral("SELECT COUNT(*) ") + ofBoth).toInt();
    if (invoices != 300)
        why << QStringLiteral("%1 of 300 invoices in the ledger").arg(invoices);
    const int settlements = db.scalar(QStringLiteral("SELECT COUNT(*) FROM ROZRACHUNEK R JOIN NAG_DOK N ON N.ID_NAG_DOK = R.ID_NAG_DOK_F "
                                                     "WHERE N.KON_ID = ? AND R.ID_KONTRAHENTA <> ?"),
                                      {code, card})
                                .toInt();
    if (settlements > 0)
        why << QStringLiteral("%1 settlements not on the buyer's card").arg(settlements);
    return why;
}

// The documents of "ZQ-NOX" posted twice with the documents kept in the
// buffer: two transactions of copies of the same source documents.
const Posted kSharedPostedTwice{QStringLiteral("ZQ-NOX"), 2, true};

// Their flags set as the buffer window's option sets them.
std::pair<qint64, qint64> twoCopiesOfSharedDocuments(Database &db, const QList<qint64> &posted)
{
    for (const auto &[letter, table, key] : kFlaggedModules)
        db.exec(QStringLiteral("UPDATE %1 SET DOK_ZAKSIEGOWANY = 1 WHERE %2 IN (SELECT ID_DOKUMENTU_NOX FROM QJ_NAG_DOK WHERE TYP_DOKUMENTU = '%3')")
                    .arg(QLatin1String(table), QLatin1String(key), QLatin1String(letter)));
    return {posted.value(0), posted.value(1)};
}

QStringList trueFlags(Database &db, const WorkProcess &, const WorkProcess &)
{
    QStringList why;
    for (const auto &[letter, table, key] : kFlaggedModules) {
        const int untrue = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 D WHERE D.DOK_ZAKSIEGOWANY = 1 AND NOT EXISTS (SELECT 1 FROM QJ_NAG_DOK N "
                                                    "WHERE N.ID_DOKUMENTU_NOX = D.%2 AND N.TYP_DOKUMENTU = '%3') AND NOT EXISTS (SELECT 1 FROM "
                                                    "NAG_DOK L WHERE L.NOX_ID_DOKUMENTU = D.%2 AND UPPER(L.NOX_TYP_DOKUMENTU) = '%3')")
                                         .arg(QLatin1String(table), QLatin1String(key), QLatin1String(letter)))
                               .toInt();
        if (untrue > 0)
            why << QStringLiteral("%1 documents of %2 flagged posted with no copy").arg(untrue).arg(QLatin1String(table));
    }
    return why;
}

// The one transaction posted, which both programs work on.
std::pair<qint64, qint64> oneTransaction(Database &, const QList<qint64> &posted) { return {posted.value(0), posted.value(0)}; }

// The transfer tells the documents another user deleted as deleted, none as
// moved, no more than were deleted, and puts each of the rest into the
// ledger once; where the deletions left it nothing, it says so. "Usuń" of a
// document the transfer took first tells it as moved into the ledger.
QStringList deletedToldAsDeleted(Database &db, const WorkProcess &transfer, const WorkProcess &deleting)
{
    QStringList why;
    const testsupport::ToldCounts told = transfer.told();
    const int inLedger = db.scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK N JOIN TRANSAKCJA_INFO I ON I.ID_TRANSAKCJA_INFO = N.ID_TRANSAKCJA_INFO "
                                                  "WHERE I.ID_TRANSAKCJI = ?"),
                                   {transfer.transaction})
                             .toInt();
    const int staged = db.scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {transfer.transaction}).toInt();
    const int deleted = 300 - inLedger - staged;
    const int doubled = db.scalar(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT NR_DOK_ORG) FROM NAG_DOK WHERE ID_ZRODLA_DANYCH = ?"),
                                  {sourceNamed(db, kSource)})
                            .toInt();
    if (!told.told)
        why << QStringLiteral("the transfer told no counts: %1").arg(transfer.output().left(200));
    if (told.done != inLedger)
        why << QStringLiteral("told %1 transferred, %2 are").arg(told.done).arg(inLedger);
    if (told.byOther != 0)
        why << QStringLiteral("told %1 moved by another user, none were").arg(told.byOther);
    if (told.deletedByOther > deleted)
        why << QStringLiteral("told %1 deleted by another user, %2 were").arg(told.deletedByOther).arg(deleted);
    if (told.refused + told.left > staged)
        why << QStringLiteral("told %1 refused and %2 left, %3 are staged").arg(told.refused).arg(told.left).arg(staged);
    if (doubled > 0)
        why << QStringLiteral("%1 invoices twice in the ledger").arg(doubled);
    const qsizetype toldMoved = deleting.shown().filter(QStringLiteral("przeniósł go do księgi")).size();
    const qsizetype toldDeleted = deleting.shown().filter(QStringLiteral("usunął go w tym czasie")).size();
    if (toldMoved > inLedger)
        why << QStringLiteral("Usuń told %1 documents moved into the ledger, %2 are").arg(toldMoved).arg(inLedger);
    if (toldDeleted > 0)
        why << QStringLiteral("Usuń told %1 documents deleted by another user, none were").arg(toldDeleted);
    return why;
}

const KeptPair kKeptPairs[] = {
    {"transfer + transfer, one new buyer", Kind::Transfer, Kind::Transfer, kSalesPosted,
     oneNewBuyerInTwoTransactions({"Piekarnia Nowa", "", "7251801126"}, {"Piekarnia Nowa", "", "725-180-11-26"}), oneCardForTheBuyer},
    {"transfer + transfer, one buyer, no NIP", Kind::Transfer, Kind::Transfer, kSalesPosted,
     oneNewBuyerInTwoTransactions({"Kłos", "Piekarnia Kłos", ""}, {"Piekarnia Kłos", "Piekarnia Kłos", ""}), oneCardForTheBuyer},
    {"delete + delete, shared copies", Kind::Delete, Kind::Delete, kSharedPostedTwice, twoCopiesOfSharedDocuments, trueFlags},
    {"Usuń + Usuń, shared copies", Kind::DeleteDocuments, Kind::DeleteDocuments, kSharedPostedTwice, twoCopiesOfSharedDocuments, trueFlags},
    {"delete + Usuń, shared copies", Kind::Delete, Kind::DeleteDocuments, kSharedPostedTwice, twoCopiesOfSharedDocuments, trueFlags},
    {"transfer + Usuń of its documents", Kind::Transfer, Kind::DeleteDocuments, kSalesPosted, oneTransaction, deletedToldAsDeleted},
};

void runKeptPairs(DemoCopies &copies, int trials)
{
    for (const KeptPair &pair : kKeptPairs) {
        int faulty = 0, failedRuns = 0;
        double seconds = 0;
        QStringList why;
        for (int t = 0; t < trials; ++t) {
            const Copy copy = copies.make(pair.posted);
            if (copy.why.isEmpty()) {
                auto db = server::openDatabase(copy.location);
                const auto [first, second] = pair.arrange(*db, copy.posted);
                QElapsedTimer timer;
                timer.start();
                WorkProcess one(copy.location, pair.first, QString::number(first)), two(copy.location, pair.second, QString::number(second));
                one.start();
                two.start();
                const bool inTime = awaitRace(pair.name, timer, {&one, &two});
                seconds += bench::seconds(timer);
                QStringList trialWhy;
                for (WorkProcess *w : {&one, &two})
                    if (!w->finish()) {
                        ++failedRuns;
                        trialWhy << w->output();
                    }
                if (inTime)
                    trialWhy << pair.faults(*db, one, two);
                faulty += trialWhy.isEmpty() ? 0 : 1;
                why << trialWhy;
            } else {
                ++failedRuns;
                why << copy.why;
            }
            copies.drop(copy.location);
        }
        const bool sound = faulty == 0 && failedRuns == 0;
        bench::print("  %-38s faulty trials %3d  failed %2d  %6.2f s a race  %s\n", pair.name, faulty, failedRuns, seconds / trials,
                     sound ? "sound" : "NOT SOUND");
        for (const QString &line : why.mid(0, 6))
            bench::print("    %s\n", qPrintable(line.left(300)));
        if (!sound)
            bench::failCheck(QStringLiteral("%1: not sound").arg(QLatin1String(pair.name)));
    }
}

void runOn(DemoCopies &copies, bool sqlite, int processes, int trials)
{
    // The invoices the source buffers before anything is posted from it.
    const Copy demo = copies.make({});
    QSet<QString> buffered;
    {
        auto db = server::openDatabase(demo.location);
        buffered = InvoiceTally::bufferedNumbers(*db, sourceNamed(*db, kSource));
    }
    copies.drop(demo.location);
    for (const Pair &pair : kPairs) {
        if ((pair.engines == Engines::SqliteOnly && !sqlite) || (pair.engines == Engines::PostgresOnly && sqlite))
            continue;
        Totals totals;
        for (int t = 0; t < trials; ++t)
            trial(pair, copies, buffered, processes, totals);
        const InvoiceTally::Faults &f = totals.faults;
        const bool sound = f.total() == 0 && totals.failedRuns == 0;
        bench::print("  %-38s doubled %4d  lost %4d  without lines %4d  false counts %3d  empty %2d  failed %2d  %6.2f s a race  %s\n", pair.name,
                     f.doubled, f.lost, f.withoutLines, f.falseCounts, f.emptyTransactions, totals.failedRuns, totals.seconds / trials,
                     sound ? "sound" : "NOT SOUND");
        if (pair.endClaims)
            bench::print("    a claim's connection ended amid the race in %d of %d trials\n", totals.claimsEnded, trials);
        for (const QString &line : totals.why.mid(0, 6))
            bench::print("    %s\n", qPrintable(line.left(300)));
        if (!sound)
            bench::failCheck(QStringLiteral("%1: not sound").arg(QLatin1String(pair.name)));
    }
    runKeptPairs(copies, trials);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::guarded([&] {
        const int processes = bench::sizeArgument(argc, argv, 1, 2, 2);
        const int trials = bench::sizeArgument(argc, argv, 2, 3);
        bench::print("%d programs at once, %d trials a pair, 300 buffered invoices\n", processes, trials);
        bench::print("SQLite:\n");
        SqliteCopies sqlite;
        runOn(sqlite, true, processes, trials);
        QString server = qEnvironmentVariable("ZQ_BENCH_PG");
        if (server.isEmpty())
            server = qEnvironmentVariable("ZQ_TEST_PG");
        if (server.isEmpty()) {
            bench::print("PostgreSQL: not run (ZQ_BENCH_PG and ZQ_TEST_PG name no server)\n");
            return;
        }
        bench::print("PostgreSQL:\n");
        PostgresCopies postgres(server);
        runOn(postgres, false, processes, trials);
    });
}
