#pragma once

#include "Database.h"

#include <QElapsedTimer>
#include <QSet>

#include <optional>

// SQL text that a person typed or a filter window built, which reaches the
// engine as text: how it is checked without being run, and how it is read.
namespace platform::sql {

// A failure of a statement with the engine's code of it: PostgreSQL's SQLSTATE
// ("25006"), SQLite's result code ("8"). The data layer throws it where the
// driver tells the code.
class EngineError : public SqlError {
public:
    EngineError(QString text, QString state, QString detail = {})
        : SqlError(std::move(text), std::move(detail)), m_state(std::move(state))
    {
    }
    const QString &state() const { return m_state; }

private:
    QString m_state;
};

// The failure of a statement run through Qt: the driver's text with
// failureCode, or connectionEndedText where the server ended the connection.
EngineError queryFailure(const QSqlQuery &query);

// Prepares one statement to see whether the engine takes it, and runs nothing:
// the syntax check of procedures and the probes of formulas. On PostgreSQL it
// goes through the extended protocol, which refuses a text of several
// statements (Qt's own prepare sends "PREPARE … AS <text>" as a simple query,
// which runs every statement in it). Throws SqlError with the driver's text.
void prepareOnly(Database &db, const QString &sql);

// The one rule for text that only chooses rows (a browse condition, a filter,
// a value list's query): it is read inside a ReadOnlyScope. On PostgreSQL that
// is a transaction, or inside an open unit of work a savepoint, made read-only
// with a statement time limit and always rolled back: a function with side
// effects fails (nextval) or leaves nothing (large objects, set_config), a slow
// one stops at the limit, and the open unit of work keeps what it wrote and
// sees its own rows. On SQLite the connection is query-only meanwhile; the
// functions we register there write nothing. A text longer than
// kLengthLimit bytes stops the read as well; on SQLite the time and length
// limits hold only while the scope lasts, so the program's own statements
// outside it never meet them.
class ReadOnlyScope {
public:
    static constexpr int kLengthLimit = 10 * 1000 * 1000;

    explicit ReadOnlyScope(Database &db);
    ~ReadOnlyScope();
    ReadOnlyScope(const ReadOnlyScope &) = delete;
    ReadOnlyScope &operator=(const ReadOnlyScope &) = delete;

    // The time limit of one statement in milliseconds (on SQLite of the whole scope).
    static int timeLimit();
    static void setTimeLimit(int milliseconds);

    // Why a read in the scope failed, as a Polish sentence that follows the
    // caller's own saying what was not done: stopText, or the driver's text.
    static QString faultText(const Database &db, const SqlError &error);
    // Why the scope stopped a read, as faultText says it: it tried to write,
    // it ran out of time, it built too long a text, or the engine ran short
    // of something (Database::shortage). Empty for any other failure.
    static QString stopText(const Database &db, const SqlError &error);

    // PostgreSQL: the expression that sets the search path of the read for
    // the open transaction: the connection's own, then the catalog, so that
    // the capped stand-ins for the catalog's text functions that the server
    // makes in the program's schema (server/ReadCaps.h) take their place.
    static QString readSearchPath();

private:
    static int overTime(void *scope);

    Database &m_db;
    std::optional<Transaction> m_transaction;
    // SQLite: what the scope that set the limits found there. Which scope that
    // is, is kept for each connection, not read back from the engine; a scope
    // inside it leaves the limits to it.
    QElapsedTimer m_started;
    qint64 m_timeLimit = 0;
    int m_usualLength = -1;
};

} // namespace platform::sql
