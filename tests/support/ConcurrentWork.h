#pragma once

// Several users' work on one database at once, each a program of its own (the
// work driver, bin/zq_work_driver), and what the data kept of the buffered
// invoices of a source afterwards: for the tests that force the interleavings
// and the benchmark that races them.

#include "platform/sql/Database.h"
#include "support/Waits.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace testsupport {

// The counts a run told at its end ("Zadekretowano 200 dokumentów, odrzucono
// 0, pozostawiono 100.", none where it found nothing to do and said so), and
// those it told as posted or moved by another user, and as deleted by
// another user.
struct ToldCounts {
    bool told = false;
    int done = 0;
    int refused = 0;
    int left = 0;
    int byOther = 0;
    int deletedByOther = 0;
};
ToldCounts toldCounts(const QStringList &shown);

// One piece of work of one user: the driver's command ("post SOURCE",
// "post-keep SOURCE", "transfer ID", "delete ID", "delete-documents ID").
class WorkProcess {
public:
    enum class Kind { Post, PostKeep, Transfer, Delete, DeleteDocuments };
    // pauseAfter >= 0 stops the run's loop after that many of its steps until go().
    WorkProcess(const QString &database, Kind kind, const QString &subject, int pauseAfter = -1);
    ~WorkProcess();
    WorkProcess(const WorkProcess &) = delete;
    WorkProcess &operator=(const WorkProcess &) = delete;

    // Signs the program in as that program user of the demonstration firm (before start()).
    void signInAs(qint64 user) { m_user = user; }
    void start();
    // True once the run is paused; false when the program ended first or the time ran out.
    bool waitPaused(int timeoutMs = kStuckAfterMs);
    void go();
    bool running();
    // True when the program ended with exit code 0 in time; a program still
    // running then is killed.
    bool finish(int timeoutMs = kStuckAfterMs);
    // Ends the program at once, the reason kept in its error output: finish() then answers false.
    void kill(const QString &why);
    // The work it was given, as its command line names it ("transfer 12").
    QString work() const { return m_arguments.mid(m_arguments.size() - 2).join(QLatin1Char(' ')); }
    // The last line it printed so far (a message or a step of its progress)
    // and when since its start, for telling a slow program from a stuck one.
    QString lastDid();

    Kind kind() const { return m_kind; }
    bool posts() const { return m_kind == Kind::Post || m_kind == Kind::PostKeep; }
    // The transaction worked on: given to a transfer or deletion, set by the
    // caller for a posting run (0: one of the posting runs' transactions).
    qint64 transaction = 0;
    // The messages it was shown, "kind: text", once finished; its lines of
    // progress are not among them.
    const QStringList &shown() const { return m_shown; }
    ToldCounts told() const { return toldCounts(m_shown); }
    // Everything it wrote, the error output too, for a failure's message.
    QString output() const { return m_shown.join(QLatin1Char('\n')) + QLatin1Char('\n') + m_errors; }

private:
    // Takes in the whole lines the program printed since the last look.
    void readPrinted();

    Kind m_kind;
    QStringList m_arguments;
    QTemporaryDir m_pauseDir;
    QProcess m_process;
    QElapsedTimer m_started;
    QStringList m_shown;
    QByteArray m_errorOutput;
    QString m_errors;
    QString m_last;       // the last line printed
    qint64 m_lastAt = -1; // when, in ms since the start
    bool m_finished = false;
    bool m_killed = false;
    qint64 m_user = 0;
};

// The work driver's program, beside the one running.
QString workDriverPath();

qint64 newestTransaction(platform::sql::Database &db);
// A second program user of the demonstration firm, added where there is none; its id.
qint64 secondProgramUser(platform::sql::Database &db);
// The source's whole buffer posted by a program alone into a transaction
// then named "Sprzedaż, kopia <number>" (a name of its own, by which the
// ledger's history rows tell where a transfer's documents came from); its
// id, 0 when the run failed (its output in failure).
qint64 postWholeBuffer(platform::sql::Database &db, const QString &location, const QString &source, bool keep, int number,
                       QString *failure = nullptr);

// What became of the invoices buffered in a source, each counted by number
// in the buffer, in staging and in the ledger.
class InvoiceTally {
public:
    // Taken while the source's invoices are all in its buffer.
    InvoiceTally(platform::sql::Database &db, qint64 source);
    // The same, with the numbers of the invoices the buffer held before
    // anything was posted from it (bufferedNumbers then), in a copy of that
    // database where some work was done since.
    InvoiceTally(platform::sql::Database &db, qint64 source, const QSet<QString> &numbers);
    static QSet<QString> bufferedNumbers(platform::sql::Database &db, qint64 source);

    struct Faults {
        int doubled = 0;      // invoices in the ledger twice, or (where keptCopies is false) staged or in the ledger more than once
        int lost = 0;         // invoices nowhere
        int withoutLines = 0; // staged or ledger headers short of their lines or register rows
        int falseCounts = 0;  // users told counts that are not what their runs did
        int emptyTransactions = 0; // transactions of the source left without documents
        QStringList why;      // a line for each fault found, for a failure's message
        int total() const { return doubled + lost + withoutLines + falseCounts + emptyTransactions; }
    };
    // keptCopies: posting runs that kept the invoices buffered staged copies
    // of them side by side, which a transfer refuses and leaves staged once
    // the ledger holds the invoice. The counts a run was told are set beside
    // what was done in its transaction (by all runs on it together).
    Faults faults(bool keptCopies, const QList<WorkProcess *> &work) const;
    // Marks the start of the work: the transactions made later are the
    // work's, and the names of those there are now are noted.
    void startWork();
    // Notes the transactions' names, by which the ledger's history rows tell
    // where a transfer's documents came from; call it before a transfer or
    // deletion may remove a transaction. Give them names of their own first.
    void rememberNames();

    // The transactions made since the start of the work.
    QList<qint64> newTransactions() const;
    int count() const { return int(m_numbers.size()); }

private:
    platform::sql::Database &m_db;
    qint64 m_source;
    qint64 m_lastTransaction = 0;
    QSet<QString> m_numbers;
    QHash<qint64, QString> m_names;
};

// PostgreSQL: the sessions of the database that wait for a lock another holds.
int sessionsWaitingForLocks(platform::sql::Database &db);
// PostgreSQL: ends the connections of the program on the database that hold
// claims (advisory locks) outside a unit of work; how many it ended.
int endClaimConnections(platform::sql::Database &db);

// PostgreSQL: holds the ledger's turnovers for writing while it lives, so
// that a transfer's unit of work stops inside itself, after its checks and
// its first ledger rows, at the turnovers it adds.
class TurnoversHeld {
public:
    explicit TurnoversHeld(const QString &location);
    ~TurnoversHeld();
    void release();

private:
    std::unique_ptr<platform::sql::Database> m_db;
    std::optional<platform::sql::Transaction> m_hold;
};

// A second path to an SQLite database: a symbolic link in a folder of its own.
class OtherPath {
public:
    explicit OtherPath(const QString &databasePath);
    const QString &path() const { return m_path; }

private:
    QTemporaryDir m_folder;
    QString m_path;
};

} // namespace testsupport
