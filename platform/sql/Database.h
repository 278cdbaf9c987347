#pragma once

#include "ConnectionInfo.h"
#include "Cursor.h"
#include "SqlError.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace platform::sql {

class Database;
class RowStatement;
class SqliteStatement;

// A statement "call NAME(args)" or "exec NAME args" taken apart.
struct CallStatement {
    QString name;       // without "dbo.", as written
    QVariantList args;  // literals: NULL, numbers (qlonglong or decimal text), texts
    QStringList argNames; // "@name =" prefixes, empty where none
};

// What a series of calls of one procedure came to (Database::callSeries).
struct SeriesResult {
    int done = -1;      // the leading calls gone through; -1 where there is no such road
    QList<int> refused; // of them, those refused (from 0, ascending): each taken back whole, the caller's to call alone for its error
};

// What the engine ran short of when it refused a statement or ended the unit
// of work it belonged to (Database::shortage), or that it found the database
// damaged: every later write is likely to meet it too, so a run stops there
// and tells it once. The texts are clauses of the Polish sentences that tell it.
struct Shortage {
    enum class Kind { None, Disk, Memory, Connections, Resources, Limit, InputOutput, Damaged };
    Kind kind = Kind::None;
    bool server = false; // PostgreSQL's server ran short, not the program's own SQLite
    QString setting;     // Limit: the server's setting the statement went over, where the server names it
    QString database;    // Damaged: the database's file or address

    explicit operator bool() const { return kind != Kind::None; }
    // "na dysku zabrakło miejsca na bazę danych"; for a read, whose only
    // writes are the engine's work files, "…na pliki robocze bazy danych".
    QString what(bool workFiles = false) const;
    // When the work may be tried again: "po zwolnieniu miejsca na dysku".
    QString remedy() const;
    // Both as one sentence: "Na dysku zabrakło …; po zwolnieniu miejsca na dysku <again>."
    QString sentence(const QString &again, bool workFiles = false) const;
};

// Whether the engine refused a statement for finding the database damaged:
// on SQLite a malformed file or one that is no database (SQLITE_CORRUPT,
// SQLITE_NOTADB, by the result code), on PostgreSQL data or an index the
// server found corrupt (XX001, XX002).
bool damagedDatabase(Engine engine, const SqlError &error);

// Database::shortage for a database that may not have opened at all.
Shortage shortageOf(const ConnectionInfo &info, const SqlError &error);

// Runs the stored procedures of the server stand-in by name.
class ProcedureResolver {
public:
    virtual ~ProcedureResolver() = default;
    virtual bool hasProcedure(Database &db, const QString &name) = 0;
    // Throws SqlError; runs in its own transaction (a savepoint when one is open).
    virtual Rows call(Database &db, const CallStatement &call) = 0;
    // Runs the leading calls of a series of one procedure (arguments by
    // position) in one go, each as under a savepoint of its own, and stops at
    // the first it cannot do that way; answers how many it went through,
    // their result rows dropped, and which of them it refused and took back.
    // What it did not do is the caller's to call one by one.
    virtual SeriesResult callSeries(Database &, const QString &, const QList<QVariantList> &) { return {}; }
};

// The one database of the program, over Qt SQL. Each thread gets its own connection on first use; "call NAME(args)"
// goes to the procedure resolver. Text a person typed that only chooses rows (conditions, filters, value lists) is read
// in a ReadOnlyScope (TypedSql.h: read-only, time-limited, rolled back); checks and probes prepare it with prepareOnly.
class Database {
public:
    using ConnectionSetup = std::function<void(Database &, QSqlDatabase &)>;

    // Opens (an SQLite file is created on first use) or throws SqlError with the driver's text.
    static std::unique_ptr<Database> connect(const ConnectionInfo &info);
    static std::unique_ptr<Database> connect(const QString &location);
    ~Database();

    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Run on every new connection of every database (functions, pragmas).
    static void addConnectionSetup(ConnectionSetup setup);

    // The database the program works on (set by the host and the tests).
    static Database *current();
    static void setCurrent(Database *db);

    Engine engine() const { return m_info.engine; }
    bool isSqlite() const { return m_info.engine == Engine::SQLite; }
    bool isPostgres() const { return m_info.engine == Engine::PostgreSQL; }
    const ConnectionInfo &info() const { return m_info; }

    // On PostgreSQL, the schema the program's tables are in: every connection
    // of this database, on any thread, has it alone as its search_path (the
    // server's catalogue is searched first, as always). Empty on SQLite and
    // until the server chooses it.
    const QString &schema() const { return m_schema; }
    // Works in that schema from now on: this thread's open connections at once,
    // every later connection as it opens. Outside a unit of work, before any
    // other thread uses the database. Throws SqlError.
    void useSchema(const QString &schema);

    // This thread's connection.
    QSqlDatabase connection();
    // The name of this thread's connection, without looking the connection up.
    QString connectionName();
    // The SQLite handle of this thread's connection; null on PostgreSQL.
    void *sqliteHandle();

    void setProcedureResolver(ProcedureResolver *resolver) { m_resolver = resolver; }
    ProcedureResolver *procedureResolver() const { return m_resolver; }

    // How window logic reaches the database: statements with positional "?"
    // values, and server procedures through call() with bound arguments. Values
    // never go into SQL text; "call NAME(…)" text takes no bound values (the
    // function library hands such text between procedures and quotes it with
    // sqlLiteral()). All throw SqlError.
    Rows call(const QString &procedure, const QVariantList &arguments = {});
    // The leading calls of the series gone through at once (ProcedureResolver::callSeries).
    SeriesResult callSeries(const QString &procedure, const QList<QVariantList> &argumentLists);
    std::unique_ptr<Cursor> open(const QString &sql, const QVariantList &values = {});
    // A query read once from the first row to the last while other statements
    // may run: streamed, never held whole (on PostgreSQL a cursor of the open
    // transaction, or a spare connection of this thread outside one).
    std::unique_ptr<Cursor> openForward(const QString &sql);
    Rows select(const QString &sql, const QVariantList &values = {});
    // select() through a statement kept prepared for this thread's connection,
    // for a lookup asked again and again (on PostgreSQL a statement prepared
    // anew costs two more round trips).
    Rows selectKept(const QString &sql, const QVariantList &values = {});
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    void exec(const QString &sql, const QVariantList &values = {});
    // Rows changed by the statement.
    int execCount(const QString &sql, const QVariantList &values = {});
    // An INSERT … RETURNING column: the new row's id from the insert itself.
    qint64 insertReturningId(const QString &sql, const QVariantList &values = {});
    // A prepared statement kept for this thread's connection, for statements run per row.
    QSqlQuery &prepared(const QString &sql);
    // A RowStatement (RowStatement.h) kept for this thread's connection: the
    // same use, faster per row on SQLite.
    RowStatement &rowStatement(const QString &sql);
    // On SQLite: a SqliteStatement (SqliteStatement.h) kept for this thread's
    // connection and finalized before it closes, which SQLite needs to close it.
    SqliteStatement &sqliteStatement(const QString &sql);

    static std::optional<CallStatement> parseCall(const QString &sql);

    bool tableExists(const QString &table);

    // Fresh planner statistics for tables that a large write (an import, a
    // posting run, a transfer) has just filled, so the browse lists opened next
    // use their indexes at once. Names are our own table names, not user input.
    // On PostgreSQL a table another session is counting or vacuuming is left
    // to it, rather than waiting for that session's unit of work to end.
    void refreshStatistics(const QStringList &tables);
    // The tables counted again for the planner from a small sample (a tenth
    // of PostgreSQL's usual), in a unit of work of its own or under a
    // savepoint of the open one, whose own rows it then counts too; on
    // PostgreSQL a table another session is counting or vacuuming is left to it.
    void countAgain(const QStringList &tables);
    // The rows of a table as the planner counts them (PostgreSQL's pg_class,
    // SQLite's sqlite_stat1); negative where it never counted them.
    double plannerCount(const QString &table);
    // Rows this thread's unit of work wrote into a table, told by a road that
    // fills it (an import's staged rows). A server that counted the table
    // (nearly) empty, as it does once a transfer has emptied the staging,
    // plans each statement, and each check of a new row's foreign keys, once
    // a session for a table of a page or so, and keeps the plan while the unit
    // fills the table: every row then reads whole what the unit wrote before
    // it (a table never counted is taken for ten pages and escapes this). So
    // at 500 rows written in the unit, and at ten times as many each time
    // after, a table the planner counts short is counted again inside the
    // unit, its own rows with it, and the session's plans are made anew.
    // Nothing on SQLite, whose checks go by key whatever it counted. A
    // failure costs only speed and is not reported.
    void wroteRows(const QString &table, qint64 rows = 1);

    // Nesting depth of transactions on this thread's connection (0 = none).
    int transactionDepth();

    // For facts cached inside a unit of work (a matched contractor, a
    // procedure text checked as current): the mark of this thread's
    // connection stays the same only while nothing done under it can have
    // been taken back. A new mark comes with every outermost transaction and
    // every rollback at any depth (a savepoint's, a failed commit's); 0
    // outside a transaction, where nothing may be kept.
    qint64 workMark();
    // For facts asked once a unit of work (a writer's rights): the mark of
    // this thread's open unit, the same from its start to its end whatever
    // is taken back inside it; 0 outside a transaction.
    qint64 unitMark();
    // A savepoint made by SQL text instead of a Transaction was rolled back.
    void noteRollback();

    // Whether SQLite ended this thread's unit of work by itself: on a full
    // disk, an I/O error or a lack of memory it rolls the whole transaction
    // back and would run what follows in autocommit. Nothing of the unit
    // stays; every later statement of it and its commit are refused, with the
    // engine's reason, until its outermost Transaction ends. Costs no round
    // trip. Never on PostgreSQL, which keeps a failed transaction open.
    bool unitLost();
    // Throws SqlError when unitLost().
    void refuseLostUnit();
    // Whether the server ended this thread's connection (PostgreSQL): every
    // later statement of the open unit of work fails, whatever text the
    // driver gives it, until its outermost Transaction ends; the next
    // statement after that opens a new connection.
    bool connectionEnded();
    // What the engine ran short of, where it refused a statement or ended the
    // unit of work it belonged to for want of resources: on SQLite a full disk
    // (or the database's page limit, or an I/O error of a file that could not
    // grow), a lack of memory or another I/O error; on PostgreSQL a full disk,
    // the server's memory, its connections, a limit its administrator set
    // (SQLSTATE class 53) or an I/O error, also where a later refusal of a
    // transaction that one of them spoiled is asked about; a damaged database
    // (damagedDatabase) on either. Nothing otherwise.
    Shortage shortage(const SqlError &error) const;

    struct ThreadConnection; // this thread's connection of this database

private:
    friend class Transaction;
    explicit Database(ConnectionInfo info);
    ThreadConnection &threadConnection();
    bool unitLost(ThreadConnection &tc);
    void refuseLostUnit(ThreadConnection &tc);
    QSqlDatabase createConnection(const QString &name);
    void reopen(ThreadConnection &tc);
    QSqlQuery run(const QString &sql, const QVariantList &values, bool forwardOnly);
    Rows callProcedure(const CallStatement &call);
    static std::optional<CallStatement> parseCallText(const QString &sql, const QVariantList &values);

    ConnectionInfo m_info;
    QString m_baseName;
    QString m_schema;
    ProcedureResolver *m_resolver = nullptr;
};

// One unit of work: rolls back unless committed. Nested units become savepoints,
// so a failed inner unit leaves the outer one usable.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    void rollback();
    bool isOpen() const { return m_open; }

private:
    Database &m_db;
    int m_level = 0;
    bool m_open = false;
};

// A long run of commits on one connection, such as a transfer of thousands of
// documents. While it lasts SQLite copies its write-ahead log into the
// database file once per kLogPages pages of log (200 MB of 4 KB pages)
// instead of about once per commit, so the pages every commit rewrites (the
// ends of tables and indexes, the free list) are copied once for many
// commits, and a run that takes its documents from all over a table (several
// thousand pages a commit) waits on the disk only now and then; every commit
// is whole in the log meanwhile. Its end copies the log and brings back the
// usual interval. Nothing on PostgreSQL.
class LongWriteRun {
public:
    static constexpr int kLogPages = 50000;

    explicit LongWriteRun(Database &db);
    ~LongWriteRun();
    LongWriteRun(const LongWriteRun &) = delete;
    LongWriteRun &operator=(const LongWriteRun &) = delete;

private:
    Database &m_db;
    int m_usualPages = 0; // 0 when there is nothing to bring back
};

// Runs a statement of Database::prepared() with its bound values; throws SqlError.
void execPrepared(QSqlQuery &query);

// The engine's code of the failure of a statement run through Qt, as
// EngineError keeps it; asked once, right after the failure. On SQLite the
// result code (sqliteFailureCode); on PostgreSQL the SQLSTATE, except that a
// statement refused inside a unit of work that an earlier failure spoiled
// (25P02) keeps the code of that failure, the one that tells why.
QString failureCode(const QSqlQuery &query);
// SQLite's result code of a failure on the connection, where an I/O error of
// a file that could not grow (no room on the device, a quota, a file-size
// limit) reads as SQLITE_FULL, as SQLite reads a write that found no room.
QString sqliteFailureCode(void *connection, int code);

// Quotes a text as an SQL literal, apostrophes doubled.
QString sqlLiteral(const QString &text);

// "?, ?, …": places for count bound values, as in an IN list or a VALUES row.
QString placeholders(qsizetype count);

} // namespace platform::sql
