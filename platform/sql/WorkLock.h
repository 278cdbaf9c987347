#pragma once

#include <QString>

#include <memory>

namespace platform::sql {

class Database;

// What a piece of work is done on.
enum class WorkSubject : quint8 {
    Transaction = 1, // an import transaction: posted into, transferred into the ledger, deleted
    Procedure = 2,   // a stored procedure: run by a posting run, written again by a save
    Install = 3,     // the program's tables and functions: made or brought up to date
};

// One piece of work on one thing by one run at a time, across every program
// on the database. A run's claim lasts until it is destroyed: on PostgreSQL
// an advisory lock held by a connection of its own (no failed statement of
// the run's can spoil its release), kept from the server's idle timeouts; on
// SQLite a lock on one byte of the database file itself, far beyond SQLite's
// own lock bytes, held by an open file description of its own, so that the
// file reached by any name (a link, another folder) is one claim, and two
// claims of one program conflict as two programs' do. A unit's claim lasts as
// long as the open unit of work: on PostgreSQL the unit's own advisory lock,
// on SQLite the same byte. Either way a program that ends, however it ends,
// lets go. Shared claims go together, an exclusive one stands alone; a claim
// is asked for without waiting, so that the caller can tell the user at once.
class WorkLock {
public:
    enum class Mode { Exclusive, Shared };
    enum class Span { Run, Unit };

    // Throws SqlError when the claim cannot be asked for at all (the database
    // file cannot be opened, the server does not answer or takes no more
    // connections, said in Polish). Span::Unit only inside an open unit of work.
    WorkLock(Database &db, WorkSubject subject, qint64 id, Mode mode = Mode::Exclusive, Span span = Span::Run);
    // The claim, or SqlError(refusal) when another run holds it.
    static std::unique_ptr<WorkLock> take(Database &db, WorkSubject subject, qint64 id, Mode mode, Span span, const QString &refusal);
    // Waits for the claim until the open unit of work ends (PostgreSQL; on
    // SQLite the unit's write lock already keeps every other writer out).
    static void waitInUnit(Database &db, WorkSubject subject, qint64 id);
    // Whether another session waits for that claim in its unit (PostgreSQL;
    // false on SQLite).
    static bool othersWaitInUnit(Database &db, WorkSubject subject, qint64 id);
    // Whether any run, in this program or another, holds that claim now;
    // asked without taking it.
    static bool claimed(Database &db, WorkSubject subject, qint64 id);
    ~WorkLock();
    WorkLock(const WorkLock &) = delete;
    WorkLock &operator=(const WorkLock &) = delete;

    // Whether this run has the claim; false when another run holds it.
    bool held() const { return m_held; }
    // Whether a held claim still stands: false once its own connection has
    // ended, whatever ended it (the server let go of it then, and another run
    // may have it), and from then on. A run asks before each of its units of
    // work: what the server sent is read without waiting, and at most once a
    // second the server is asked, waiting a few seconds at most, so that a
    // connection cut off without a word is noticed long before the server's
    // keepalives end its session.
    bool stillHeld();

    // A key for a thing known by its name (a procedure), the same in every program.
    static qint64 nameKey(const QString &name);
    // The run of this thread's connection to db that holds a claim (Span::Run,
    // taken by take()) on that thing now: a number no other claim of the
    // process had; 0 while none does. What is asked once a run is asked again
    // when it changes.
    static qint64 heldRun(Database &db, WorkSubject subject, qint64 id);

    // SQLite: closes the descriptors that claims kept of database files that no
    // connection of this process has open any more (the database calls it as
    // it closes); a claim's release keeps them while one has, since closing
    // any descriptor of a file ends SQLite's locks of the process on it.
    static void closeIdleFiles();

private:
    void letGoOfConnection();

    void *m_connection = nullptr; // PostgreSQL: the lock's own connection
    qint64 m_provenAt = 0;        // when its server last answered (ms of a monotonic clock)
    bool m_ended = false;         // its server sent the connection's end
    int m_file = -1;              // SQLite: the database file, a descriptor lent to this claim alone
    qint64 m_key = 0;
    bool m_held = false;
    QString m_run; // the connection and key heldRun() knows this run's claim by
};

} // namespace platform::sql
