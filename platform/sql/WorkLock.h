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
// the run's can spoil its release), on SQLite a lock on one byte of a lock
// file beside the database, held by its own open file. A unit's claim lasts
// as long as the open unit of work: on PostgreSQL the unit's own advisory
// lock, on SQLite the same byte (where no lock file exists yet, no run holds
// a claim, and the unit's write lock keeps any from starting before it ends).
// Either way a program that ends, however it ends, lets go. Shared claims go
// together, an exclusive one stands alone; a claim is asked for without
// waiting, so that the caller can tell the user at once.
class WorkLock {
public:
    enum class Mode { Exclusive, Shared };
    enum class Span { Run, Unit };

    // Throws SqlError when the claim cannot be asked for at all (the lock
    // file cannot be opened, the server does not answer). Span::Unit only
    // inside an open unit of work.
    WorkLock(Database &db, WorkSubject subject, qint64 id, Mode mode = Mode::Exclusive, Span span = Span::Run);
    // The claim, or SqlError(refusal) when another run holds it.
    static std::unique_ptr<WorkLock> take(Database &db, WorkSubject subject, qint64 id, Mode mode, Span span, const QString &refusal);
    // Waits for the claim until the open unit of work ends (PostgreSQL; on
    // SQLite the unit's write lock already keeps every other writer out).
    static void waitInUnit(Database &db, WorkSubject subject, qint64 id);
    ~WorkLock();
    WorkLock(const WorkLock &) = delete;
    WorkLock &operator=(const WorkLock &) = delete;

    // Whether this run has the claim; false when another run holds it.
    bool held() const { return m_held; }
    // Whether a held claim still stands: false once its own connection has
    // ended (the server let go of it then, and another run may have it).
    // A run asks before each of its units of work.
    bool stillHeld();

    // A key for a thing known by its name (a procedure), the same in every program.
    static qint64 nameKey(const QString &name);
    // The lock file of an SQLite database.
    static QString lockFilePath(const QString &databasePath);

private:
    void *m_connection = nullptr; // PostgreSQL: the lock's own connection
    int m_file = -1;              // SQLite: the lock file, opened for this claim alone
    bool m_held = false;
};

} // namespace platform::sql
