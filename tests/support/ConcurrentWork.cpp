/*
 * Runs the work driver as child processes on one database, reads what they print, and sets that
 * against what the tables hold afterwards. A WorkProcess builds its command line, is started, can
 * be held and released through files in its pause folder, and is then finished; toldCounts()
 * parses the messages it was shown. InvoiceTally notes the buffered numbers, the newest
 * transaction and the transactions' names before the work, and its faults() compares buffer,
 * staging and ledger with them and with the told counts once the runs have ended. The rest forces
 * interleavings: a held table lock or ended connections on PostgreSQL, a second path to an SQLite
 * file.
 */
#include "ConcurrentWork.h"

#include "server/Server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>


namespace testsupport {

using platform::sql::Database;

namespace {

// The demonstration schema posts an invoice of the source (two rates) in four
// lines (receivable, sales, VAT per rate) and two register rows; the transfer
// takes them over as they are.
constexpr int kLinesPerInvoice = 4;
constexpr int kRegisterRowsPerInvoice = 2;

// faults() takes a deletion whose messages contain this text for a refused one, so it has to stay
// equal to the message the program shows.
const QString kDeleteRefused = QStringLiteral("Nie udało się usunąć transakcji.");

// The switch has no default, so a compiler can warn when a Kind is added without its command; a
// value outside the enumeration gives an empty string.
QString commandOf(WorkProcess::Kind kind)
{
    switch (kind) {
    case WorkProcess::Kind::Post:
        return QStringLiteral("post");
    case WorkProcess::Kind::PostKeep:
        return QStringLiteral("post-keep");
    case WorkProcess::Kind::Transfer:
        return QStringLiteral("transfer");
    case WorkProcess::Kind::Delete:
        return QStringLiteral("delete");
    case WorkProcess::Kind::DeleteDocuments:
        return QStringLiteral("delete-documents");
    }
    return {};
}

// Expects rows of a number and a count. Counts are added, not assigned, because numbers that
// differ only in surrounding blanks become one key once trimmed: "FV 1" with 1 and "FV 1 " with 2
// give 3.
QHash<QString, int> countsByNumber(Database &db, const QString &sql, const QVariantList &values)
{
    QHash<QString, int> counts;
    for (const auto &row : db.select(sql, values).rows)
        counts[row[0].toString().trimmed()] += row[1].toInt();
    return counts;
}

} // namespace

// Looks at each message separately. A later summary replaces the counts of an earlier one, and the
// two counts by another user are searched on every line, so they may stand in the summary line or
// in one of their own.
ToldCounts toldCounts(const QStringList &shown)
{
    // The third group is optional: "Zadekretowano 200 dokumentów, odrzucono 0" captures nothing
    // for it, and toInt() of the empty text gives left = 0.
    static const QRegularExpression summary(QStringLiteral("(?:Zadekretowano|Przeniesiono) (\\d+) dokument\\S*, odrzucono (\\d+)"
                                                           "(?:, pozostawiono (\\d+))?"));
    // A run that found nothing left to do and said so told its counts too.
    static const QRegularExpression none(QStringLiteral("Nie (?:zadekretowano|przeniesiono) żadnego dokumentu|"
                                                        "Brak dokumentów (?:w wybranej transakcji|do zadekretowania)"));
    // No bar may lie between the verb and the number, so a count is read only from the same
    // bar-separated part as its verb.
    static const QRegularExpression byOther(QStringLiteral("(?:zadekretowanych|przeniesionych)[^|]* przez innego użytkownika: (\\d+)"));
    static const QRegularExpression deletedByOther(QStringLiteral("usuniętych[^|]* przez innego użytkownika: (\\d+)"));
    ToldCounts counts;
    for (const QString &line : shown) {
        if (const auto m = summary.match(line); m.hasMatch()) {
            counts.told = true;
            counts.done = m.captured(1).toInt();
            counts.refused = m.captured(2).toInt();
            counts.left = m.captured(3).toInt();
        } else if (none.match(line).hasMatch()) {
            // Only the flag is set; the counts keep their zeros unless an earlier line gave them
            // values.
            counts.told = true;
        }
        if (const auto m = byOther.match(line); m.hasMatch())
            counts.byOther = m.captured(1).toInt();
        if (const auto m = deletedByOther.match(line); m.hasMatch())
            counts.deletedByOther = m.captured(1).toInt();
    }
    return counts;
}

QString workDriverPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/zq_work_driver"); }

// Gives 0 for an empty table. newTransactions() takes every higher id as made since, which relies
// on ids that grow.
qint64 newestTransaction(Database &db)
{
    return db.scalar(QStringLiteral("SELECT COALESCE(MAX(ID_TRANSAKCJI), 0) FROM TRANSAKCJA")).toLongLong();
}

qint64 secondProgramUser(Database &db)
{
    db.exec(QStringLiteral("INSERT INTO UZYTKOWNIK_XV (IDENTYFIKATOR, NAZWA) VALUES ('KSIEGOWA', 'Druga księgowa') ON CONFLICT DO NOTHING"));
    // The id is read back by identifier rather than taken from the insert, since an insert that
    // met a conflict adds no row.
    return db.scalar(QStringLiteral("SELECT ID_UZYTKOWNIKA FROM UZYTKOWNIK_XV WHERE IDENTYFIKATOR = 'KSIEGOWA'")).toLongLong();
}

qint64 postWholeBuffer(Database &db, const QString &location, const QString &source, bool keep, int number, QString *failure)
{
    WorkProcess run(location, keep ? WorkProcess::Kind::PostKeep : WorkProcess::Kind::Post, source);
    run.start();
    if (!run.finish()) {
        if (failure)
            *failure = run.output();
        return 0;
    }
    // The highest id belongs to this run only while nothing else makes transactions on the
    // database at the same time.
    const qint64 transaction = newestTransaction(db);
    // A tally that noted the old name needs rememberNames() again after this, because faults()
    // prefers a noted name to the one in the table.
    db.exec(QStringLiteral("UPDATE TRANSAKCJA SET NAZWA = ? WHERE ID_TRANSAKCJI = ?"), {QStringLiteral("Sprzedaż, kopia %1").arg(number), transaction});
    return transaction;
}

// WorkProcess

WorkProcess::WorkProcess(const QString &database, Kind kind, const QString &subject, int pauseAfter) : m_kind(kind)
{
    m_arguments << QStringLiteral("--db") << database;
    // A negative pauseAfter leaves both options out, while 0 passes them. The folder given here is
    // the one where waitPaused() looks for "paused" and go() creates "go".
    if (pauseAfter >= 0)
        m_arguments << QStringLiteral("--pause-after") << QString::number(pauseAfter) << QStringLiteral("--pause-dir") << m_pauseDir.path();
    // Command and subject must stay the last two arguments: work() cuts its description of the run
    // from the end of the list.
    m_arguments << commandOf(kind) << subject;
    // A transfer or deletion has its transaction as the subject. For a posting run the subject is
    // the source, so transaction stays 0 until the caller sets it.
    if (!posts())
        transaction = subject.toLongLong();
}

// Keeps a test that leaves early from leaving its program at work on the database; the wait of up
// to 10 s lets the kill take effect before the QProcess goes.
WorkProcess::~WorkProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

void WorkProcess::start()
{
    // The user option goes in front, so that command and subject remain at the end. It is added to
    // m_arguments itself, so a second start() would add it again.
    if (m_user != 0)
        m_arguments = QStringList{QStringLiteral("--user"), QString::number(m_user)} + m_arguments;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lets the program's windows and dialogs work on a machine without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_process.setProcessEnvironment(environment);
    // The clock starts before the program, so the times lastDid() gives include the program's own
    // start-up.
    m_started.start();
    m_process.start(workDriverPath(), m_arguments);
    m_process.waitForStarted(kStuckAfterMs);
}

void WorkProcess::readPrinted()
{
    // The driver's lines of progress tell how far it got; they are no message it was shown.
    static const QLatin1String progress("progress: ");
    const auto take = [this](QByteArray bytes) {
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        // An empty piece changes nothing, so reading an ended program again keeps the last line
        // and its time.
        if (bytes.isEmpty())
            return;
        m_last = QString::fromUtf8(bytes);
        m_lastAt = m_started.elapsed();
        if (!m_last.startsWith(progress))
            m_shown << m_last;
    };
    m_process.setReadChannel(QProcess::StandardOutput);
    // A line printed only in part stays in the buffer of QProcess until its rest has arrived, so
    // no message is split in two.
    while (m_process.canReadLine())
        take(m_process.readLine());
    // Once it has ended, a last line without its line break too.
    if (m_process.state() == QProcess::NotRunning)
        take(m_process.readAllStandardOutput());
    // Collected as bytes and decoded in finish() as a whole, because one read may end in the
    // middle of a character.
    m_errorOutput += m_process.readAllStandardError();
}

QString WorkProcess::lastDid()
{
    if (m_process.state() != QProcess::NotRunning)
        m_process.waitForFinished(0); // takes in what it printed meanwhile
    readPrinted();
    if (m_lastAt < 0)
        return QStringLiteral("nothing yet");
    // The text is cut to 200 characters and the time given to a tenth of a second: 12340 ms
    // becomes 12.3 s.
    return QStringLiteral("\"%1\" at %2 s").arg(m_last.left(200)).arg(m_lastAt / 1000.0, 0, 'f', 1);
}

// Polls for the file "paused" in the run's pause folder. The file is looked for before the
// program's end, so a pause already reached is found first.
bool WorkProcess::waitPaused(int timeoutMs)
{
    const QString paused = QDir(m_pauseDir.path()).filePath(QStringLiteral("paused"));
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (QFile::exists(paused))
            return true;
        // The wait of 20 ms spaces the looks at the file and also lets QProcess take in output and
        // notice the program's end without an event loop.
        const bool ended = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(20);
        readPrinted();
        if (ended)
            return false;
    }
    return false;
}

// Opening for writing creates the file; nothing is written into it, as its presence is the signal.
void WorkProcess::go()
{
    QFile go(QDir(m_pauseDir.path()).filePath(QStringLiteral("go")));
    go.open(QIODevice::WriteOnly);
}

// state() changes only when QProcess handles its events, so waitForFinished(0) comes first to
// notice an end that has already happened.
bool WorkProcess::running()
{
    const bool ended = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(0);
    readPrinted();
    return !ended;
}

// Leaves a program that has already ended alone, so its own exit code still decides what finish()
// answers. m_finished stays untouched, and a later finish() still collects the remaining output.
void WorkProcess::kill(const QString &why)
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(10000);
    m_killed = true;
    m_errors += QStringLiteral("(killed: %1)\n").arg(why);
}

// Waits and collects output on the first call only; later calls repeat the answer and ignore their
// timeout.
bool WorkProcess::finish(int timeoutMs)
{
    if (!m_finished) {
        m_finished = true;
        // Read as it goes, so that what it printed is there also when it is stopped.
        const QDeadlineTimer deadline(timeoutMs);
        while (m_process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            // Waits 100 ms a turn at most and less near the deadline: with 30 ms left it waits 30.
            m_process.waitForFinished(int(qMin<qint64>(deadline.remainingTime(), 100)));
            readPrinted();
        }
        if (m_process.state() != QProcess::NotRunning)
            kill(QStringLiteral("still running after %1 s, the last line %2").arg(timeoutMs / 1000).arg(lastDid()));
        readPrinted();
        // The program's own error output goes in front, so the reason noted by kill() stands after
        // it.
        m_errors.prepend(QString::fromLocal8Bit(m_errorOutput));
    }
    return !m_killed && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

// InvoiceTally

InvoiceTally::InvoiceTally(Database &db, qint64 source) : InvoiceTally(db, source, bufferedNumbers(db, source)) {}

// The set of numbers is fixed from here on. faults() checks just these, so an invoice that has
// left the buffer is still looked for.
InvoiceTally::InvoiceTally(Database &db, qint64 source, const QSet<QString> &numbers) : m_db(db), m_source(source), m_numbers(numbers)
{
    startWork();
}

// Numbers are trimmed as in countsByNumber(), or the lookups in faults() would miss them. A number
// buffered twice is one entry, so count() gives distinct numbers.
QSet<QString> InvoiceTally::bufferedNumbers(Database &db, qint64 source)
{
    QSet<QString> numbers;
    for (const auto &row : db.select(QStringLiteral("SELECT NUMER_DOKUMENTU FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ?"), {source}).rows)
        numbers.insert(row[0].toString().trimmed());
    return numbers;
}

// Gives those still in the table: a transaction made and removed since the start does not appear.
QList<qint64> InvoiceTally::newTransactions() const
{
    QList<qint64> made;
    for (const auto &row : m_db.select(QStringLiteral("SELECT ID_TRANSAKCJI FROM TRANSAKCJA WHERE ID_TRANSAKCJI > ? ORDER BY ID_TRANSAKCJI"),
                                       {m_lastTransaction})
                               .rows)
        made << row[0].toLongLong();
    return made;
}

// Reads the tables as they are at the call, so the runs must have finished. Numbers come first,
// then the rows of each header, then the told counts by transaction, and last the empty
// transactions. For the first three kinds why gets at most three lines each, while the counters
// keep the full number.
InvoiceTally::Faults InvoiceTally::faults(bool keptCopies, const QList<WorkProcess *> &work) const
{
    Faults faults;
    const QHash<QString, int> buffered =
        countsByNumber(m_db, QStringLiteral("SELECT NUMER_DOKUMENTU, COUNT(*) FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ? GROUP BY NUMER_DOKUMENTU"),
                       {m_source});
    const QHash<QString, int> staged =
        countsByNumber(m_db, QStringLiteral("SELECT NR_DOK_ORG, COUNT(*) FROM QJ_NAG_DOK GROUP BY NR_DOK_ORG"), {});
    const QHash<QString, int> ledger = countsByNumber(
        m_db, QStringLiteral("SELECT NR_DOK_ORG, COUNT(*) FROM NAG_DOK WHERE ID_ZRODLA_DANYCH = ? GROUP BY NR_DOK_ORG"), {m_source});
    int bufferedCount = 0;
    for (const QString &number : m_numbers) {
        const int inStaging = staged.value(number), inLedger = ledger.value(number);
        // Rows still in the buffer, used below as the upper limit for the refusals the posting
        // runs told.
        bufferedCount += buffered.value(number);
        // One copy staged and one in the ledger make 1 + 1 = 2, a double unless keptCopies is set;
        // two in the ledger are a double either way. The buffer does not count here.
        if (inLedger > 1 || (!keptCopies && inStaging + inLedger > 1)) {
            ++faults.doubled;
            if (faults.doubled <= 3)
                faults.why << QStringLiteral("%1: staged %2 times, %3 times in the ledger").arg(number).arg(inStaging).arg(inLedger);
        }
        if (buffered.value(number) + inStaging + inLedger == 0) {
            ++faults.lost;
            if (faults.lost <= 3)
                faults.why << QStringLiteral("%1: nowhere").arg(number);
        }
    }

    // Every header with all its lines and register rows.
    const struct {
        const char *what;
        QString sql;
        QVariantList values;
    } headers[] = {
        {"staged",
         QStringLiteral("SELECT N.NR_DOK_ORG, (SELECT COUNT(*) FROM QJ_POZ_DOK P WHERE P.ID_NAG_DOK = N.ID_NAG_DOK), "
                        "(SELECT COUNT(*) FROM QJ_VAT V WHERE V.ID_NAG_DOK = N.ID_NAG_DOK) FROM QJ_NAG_DOK N"),
         {}},
        {"ledger",
         QStringLiteral("SELECT N.NR_DOK_ORG, (SELECT COUNT(*) FROM POZ_DOK P WHERE P.ID_NAG_DOK = N.ID_NAG_DOK), "
                        "(SELECT COUNT(*) FROM VAT V WHERE V.ID_NAG_DOK = N.ID_NAG_DOK) FROM NAG_DOK N WHERE N.ID_ZRODLA_DANYCH = ?"),
         {m_source}},
    };
    for (const auto &h : headers) {
        for (const auto &row : m_db.select(h.sql, h.values).rows) {
            // The query for staging names no source, so headers with numbers outside the tally are
            // dropped here.
            if (!m_numbers.contains(row[0].toString().trimmed()))
                continue;
            // More rows than expected count as well as fewer: a header with 8 lines is reported
            // like one with 2.
            if (row[1].toInt() != kLinesPerInvoice || row[2].toInt() != kRegisterRowsPerInvoice) {
                ++faults.withoutLines;
                if (faults.withoutLines <= 3)
                    faults.why << QStringLiteral("%1 header %2: %3 lines, %4 register rows")
                                      .arg(QLatin1String(h.what), row[0].toString().trimmed(), row[1].toString(), row[2].toString());
            }
        }
    }

    // What each user was told beside what the runs did: by transaction, as
    // more than one run may work on one.
    const auto stagedIn = [&](qint64 transaction) {
        return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {transaction}).toInt();
    };
    const auto exists = [&](qint64 transaction) {
        return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {transaction}).toInt() > 0;
    };
    // The ledger documents a transfer brought from the transaction: its
    // history row is named after it.
    const auto ledgerFrom = [&](const QString &name) {
        return m_db
            .scalar(QStringLiteral("SELECT COUNT(*) FROM NAG_DOK N JOIN TRANSAKCJA_INFO I ON I.ID_TRANSAKCJA_INFO = N.ID_TRANSAKCJA_INFO "
                                   "WHERE N.ID_ZRODLA_DANYCH = ? AND I.NAZWA = ?"),
                    {m_source, name})
            .toInt();
    };
    const auto falseCount = [&](const QString &text) {
        ++faults.falseCounts;
        faults.why << text;
    };
    QList<qint64> posted; // the posting runs' own transactions
    for (const WorkProcess *w : work)
        if (w->posts() && w->transaction != 0)
            posted << w->transaction;
    // Together these stand for the posting runs whose transaction is 0: such runs can only be
    // checked as a sum, since nothing tells which one made which transaction.
    QList<qint64> unassigned; // made by posting runs that name none
    for (qint64 t : newTransactions())
        if (!posted.contains(t))
            unassigned << t;
    QHash<qint64, QString> names; // of the transactions worked on, as the transfers named their histories
    for (const auto &row : m_db.select(QStringLiteral("SELECT ID_TRANSAKCJI, NAZWA FROM TRANSAKCJA")).rows)
        names.insert(row[0].toLongLong(), row[1].toString());
    // The noted names go in second and win. They also cover a transaction that a transfer or
    // deletion has removed, whose name the table no longer gives.
    for (auto it = m_names.constBegin(); it != m_names.constEnd(); ++it)
        names.insert(it.key(), it.value());

    // One group for each transaction named by the runs, so a posting, a transfer and a deletion of
    // the same one are judged together; 0 is a group of its own.
    QList<qint64> groups;
    for (const WorkProcess *w : work)
        if (!groups.contains(w->transaction))
            groups << w->transaction;
    for (const qint64 transaction : std::as_const(groups)) {
        ToldCounts posting, transfer;
        int deletions = 0, deletionsRefused = 0;
        for (const WorkProcess *w : work) {
            if (w->transaction != transaction)
                continue;
            const ToldCounts told = w->told();
            // Whatever does not post is added to transfer, deletions included; the sum is compared
            // only when the group has a real transfer.
            ToldCounts &sum = w->posts() ? posting : transfer;
            sum.done += told.done;
            sum.refused += told.refused;
            // DeleteDocuments is left out, as the check below asks whether the transaction itself
            // is gone.
            if (w->kind() == WorkProcess::Kind::Delete) {
                ++deletions;
                for (const QString &line : w->shown())
                    if (line.contains(kDeleteRefused))
                        ++deletionsRefused;
            }
        }
        const QList<qint64> own = transaction != 0 ? QList<qint64>{transaction} : unassigned;
        int postedTruth = 0, transferredTruth = 0, stagedNow = 0;
        for (qint64 t : own) {
            // A posted document may have moved on to the ledger since, so both places count as
            // posted. With 150 still staged and 50 transferred, the posting truth is 200 and the
            // transfer truth 50.
            const int inStaging = stagedIn(t), inLedger = names.contains(t) ? ledgerFrom(names.value(t)) : 0;
            postedTruth += inStaging + inLedger;
            transferredTruth += inLedger;
            stagedNow += inStaging;
        }
        bool anyPoster = false, anyTransfer = false;
        for (const WorkProcess *w : work) {
            if (w->transaction == transaction) {
                anyPoster = anyPoster || w->posts();
                anyTransfer = anyTransfer || w->kind() == WorkProcess::Kind::Transfer;
            }
        }
        const QString which = transaction != 0 ? QStringLiteral("transaction %1").arg(transaction) : QStringLiteral("the posting runs' transactions");
        if (anyPoster && posting.done != postedTruth)
            falseCount(QStringLiteral("%1: told %2 posted, %3 are").arg(which).arg(posting.done).arg(postedTruth));
        // The done count must match exactly, but refusals have only an upper limit: refused
        // invoices stay in the buffer, where others may lie that were not refused.
        if (anyPoster && posting.refused > bufferedCount)
            falseCount(QStringLiteral("%1: told %2 refused, %3 still buffered").arg(which).arg(posting.refused).arg(bufferedCount));
        if (anyTransfer && transfer.done != transferredTruth)
            falseCount(QStringLiteral("%1: told %2 transferred, %3 are").arg(which).arg(transfer.done).arg(transferredTruth));
        if (anyTransfer && transfer.refused > stagedNow)
            falseCount(QStringLiteral("%1: told %2 refused, %3 still staged").arg(which).arg(transfer.refused).arg(stagedNow));
        // A refused deletion may find the transaction emptied and removed by a transfer.
        if (deletions > deletionsRefused && exists(transaction))
            falseCount(QStringLiteral("%1: %2 of %3 deletions told done, the transaction is there").arg(which).arg(deletions - deletionsRefused).arg(deletions));
    }
    // A run that was given documents and did nothing with them says who took them.
    static const QRegularExpression nothingDone(QStringLiteral("Nie (?:zadekretowano|przeniesiono) żadnego dokumentu\\."));
    for (const WorkProcess *w : work) {
        const ToldCounts told = w->told();
        if (!w->shown().filter(nothingDone).isEmpty() && told.byOther == 0 && told.deletedByOther == 0)
            falseCount(QStringLiteral("a run on %1 told it did nothing without saying who took its documents").arg(w->transaction));
    }
    // The import log a transfer shows is its own run's: a row for each document it refused.
    for (const WorkProcess *w : work) {
        if (w->kind() != WorkProcess::Kind::Transfer)
            continue;
        const int rows = int(w->shown().filter(QRegularExpression(QStringLiteral("^row: "))).size());
        if (rows != w->told().refused)
            falseCount(QStringLiteral("transfer of %1: told %2 refused, shown %3 rows of the import log").arg(w->transaction).arg(w->told().refused).arg(rows));
    }
    // Covers every transaction of the source, older ones too, and looks at staging alone: one
    // whose documents have all gone to the ledger counts here if its row is still there.
    faults.emptyTransactions = m_db
                                   .scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA T WHERE T.ID_QJ_ZRDANYCH = ? AND NOT EXISTS "
                                                          "(SELECT 1 FROM QJ_NAG_DOK N WHERE N.ID_TRANSAKCJI = T.ID_TRANSAKCJI)"),
                                           {m_source})
                                   .toInt();
    if (faults.emptyTransactions > 0)
        faults.why << QStringLiteral("%1 transactions without documents").arg(faults.emptyTransactions);
    return faults;
}

// The constructor calls this already. Call it again after preparing transactions for a test, or
// newTransactions() counts them as part of the work.
void InvoiceTally::startWork()
{
    m_lastTransaction = newestTransaction(m_db);
    rememberNames();
}

// Adds names and replaces changed ones but removes none, so a transaction deleted later stays
// known to faults().
void InvoiceTally::rememberNames()
{
    for (const auto &row : m_db.select(QStringLiteral("SELECT ID_TRANSAKCJI, NAZWA FROM TRANSAKCJA")).rows)
        m_names.insert(row[0].toLongLong(), row[1].toString());
}

// PostgreSQL

int sessionsWaitingForLocks(Database &db)
{
    // A session blocked by another's table or row lock is reported with this wait type, so a test
    // can poll the count until a run is held up.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM PG_STAT_ACTIVITY WHERE DATNAME = CURRENT_DATABASE() AND WAIT_EVENT_TYPE = 'Lock'")).toInt();
}

// Takes sessions that are plainly idle, which leaves out those inside an open transaction, and
// that hold a granted advisory lock; its own session is excepted. The server waits up to 10 s for
// each to end. The result counts the sessions picked.
int endClaimConnections(Database &db)
{
    // A run's claim is held by a connection of its own that idles between
    // statements; the run's own connection holds none outside a unit.
    return db
        .select(QStringLiteral("SELECT PG_TERMINATE_BACKEND(A.PID, 10000) FROM PG_STAT_ACTIVITY A WHERE A.DATNAME = CURRENT_DATABASE() "
                               "AND A.APPLICATION_NAME LIKE 'zq-telvo%' AND A.STATE = 'idle' AND A.PID <> PG_BACKEND_PID() AND EXISTS "
                               "(SELECT 1 FROM PG_LOCKS L WHERE L.PID = A.PID AND L.LOCKTYPE = 'advisory' AND L.GRANTED)"))
        .size();
}

TurnoversHeld::TurnoversHeld(const QString &location) : m_db(server::connectDatabase(location))
{
    // A table lock lasts until its transaction ends, so the transaction has to be open before the
    // lock is taken.
    m_hold.emplace(*m_db);
    // This mode conflicts with the lock that INSERT, UPDATE and DELETE take on the table, while
    // plain reads go on.
    m_db->exec(QStringLiteral("LOCK TABLE OBROTY_I_SALDA IN SHARE ROW EXCLUSIVE MODE"));
}

TurnoversHeld::~TurnoversHeld() { release(); }

// Does nothing when the hold has already been given up, so the destructor may follow an explicit
// call.
void TurnoversHeld::release()
{
    m_hold.reset();
}

// SQLite

OtherPath::OtherPath(const QString &databasePath)
{
    m_path = QDir(m_folder.path()).filePath(QStringLiteral("ksiegi.sqlite"));
    // The target is made absolute because a relative one would be resolved from the link's own
    // folder.
    QFile::link(QFileInfo(databasePath).absoluteFilePath(), m_path);
}

} // namespace testsupport
