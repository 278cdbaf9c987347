#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace platform::sql {

class Database;

// A condition that a person typed or a filter window built (a WHERE text) is
// pasted into a statement as SQL, so before that it must be one expression:
// no ";" outside quotes that would start a second statement, no word that
// only begins a statement of its own (DROP, DELETE, INSERT …), no comment
// marker that cuts off the rest of the text, quotes and brackets closed, and
// none of the engines' other quoting forms ($$ … $$, E'…', […], `…`), so that
// both engines see the quotes where this check sees them.
// It may call only the functions on conditionFunctions() and read no system
// catalog (pg_…, sqlite_…, information_schema): a read-only transaction still
// lets a function signal other sessions, take session locks or read server files.
// Returns why the condition cannot be used, as a Polish sentence for the
// user; empty when it can. Nothing is sent to the database either way.
QString conditionFault(const QString &condition);

// What the server makes of statement, a statement around text that
// conditionFault() let through: on PostgreSQL a function can be called
// without its name before a bracket ("(x).f" calls f(x); an operator or a cast
// may stand for a function), so the statement is parsed into a view in a
// scope that is rolled back (parsing runs nothing) and every function and
// operator of the parsed query is looked up by its identity: a listed
// function passes only as the server's own or as the program's own, in the
// program's schema and made by a role the schema trusts (ProgramObjects.h).
// What an operator, a function or a cast builds must be a text, a number, a
// date or a logical value (an array, a bit string, bytea or json grows by ||
// beyond any cap), and every table or view read must be one the program made
// in its schema (ProgramObjects.h). "?" places are read as NULL. The view is
// made in the program's schema by its owner, by any other role as a
// temporary view; a role without the right to temporary tables gets a
// sentence naming it. Not inside a ReadOnlyScope: the view is written.
// Returns why the condition cannot be used, as for conditionFault(); throws
// SqlError when the server does not take the statement, as running it would.
// Nothing on SQLite, where every call is written "name(", which the text
// check sees.
QString parsedConditionFault(Database &db, const QString &statement);

// The functions a typed condition may call, upper-case, on both engines: the
// ordinary text, number, date and null functions of SQL, the aggregates of a
// subquery, type names with a size (CAST(x AS NUMERIC(15,2))) and the
// program's own SQL functions.
const QSet<QString> &conditionFunctions();
// Those and ZQ_BLAD, with which a stored procedure stops with its message.
const QSet<QString> &statementFunctions();

// A statement of a stored procedure, which runs with the rights of whoever
// runs the procedure, whoever wrote it: held to what a typed condition may
// do, and to the statements a procedure writes with. It is one SELECT,
// WITH, INSERT INTO, UPDATE … SET or DELETE (INSERT … ON CONFLICT … DO
// NOTHING or DO UPDATE SET among them) with no word of another statement
// (SELECT … INTO makes a table), calls only statementFunctions(), reads no
// system catalog, names none of otherSchemas (upper-case) before a ".", and
// builds no value of a kind a condition may not build. Returns why not, as a
// Polish reason that follows "bo" ("zakłada tabelę (SELECT … INTO)"); empty
// when it may run. Nothing is sent to the database.
QString statementFault(const QString &statement, const QSet<QString> &otherSchemas = {});
// The schemas of the database other than the program's (upper-case), which
// a text read only by statementFault() may not name: on SQLite the temporary
// and attached ones.
QSet<QString> otherSchemaNames(Database &db);

// The rights that a procedure's statements need, on the tables and columns
// they name, of the roles each is held to besides the one running it (read
// for what it reads, write for what it writes), as the server's parse of them
// found: kept with a checked text, so that a run may ask them again (an
// administrator may take a right while the text stays). A role named "" is
// every role that uses the program (userRoles(), ProgramObjects.h), to which
// a text is held whose writer is not known.
class WriterRights {
public:
    // Why a statement is held to a role: the role wrote it; the procedure
    // holds a text or a choice of the role elsewhere; a procedure calling
    // this one holds one; a procedure this one calls (or one that calls)
    // holds one, to which the procedure hands what it computed.
    enum class Held : char { Wrote, Holds, Calls, Called };
    bool isEmpty() const { return m_needs.isEmpty(); }
    // Adds what one statement needs of a role: the right on the table, or on
    // each of those columns of it; once, with the first statement needing it.
    void add(int statement, const QString &role, Held held, qint64 relation, const QString &right, const QList<int> &columns);
    // The first statement a role lacks a right for now, as the server answers
    // it in one question, and why (following "bo"); statement -1 when none.
    struct Lack {
        int statement = -1;
        QString reason;
        QString role;          // who lacks it
        Held held = Held::Wrote;
        bool anyUser = false;  // one of every role that uses the program, for a text of no known writer
    };
    Lack lacking(Database &db) const;

private:
    struct Need {
        int statement = 0;
        QString role;
        Held held = Held::Wrote;
        qint64 relation = 0;
        QString right;
        QList<int> columns;
    };
    QList<Need> m_needs;
    QSet<QString> m_known; // of each need, all but its statement
};

// What the server makes of a procedure's statements that statementFault()
// let through, as parsedConditionFault() reads a condition: parsed whole
// into the body of a function that is taken back ("?" read as NULL), every
// function and operator looked up by its identity, what each builds by its
// type, and every table and view it reads or writes by its schema and by
// whether the program made it (ProgramObjects.h): only the program's own.
// writers: for each statement, the roles that wrote it besides the one
// running it ("" for every role that uses the program); held: the roles
// every statement is held to for what the procedure holds of theirs
// elsewhere; callers: those for what procedures calling it hold; callees:
// those for what the procedures it calls hold. Each must
// hold, on every table and column the statement names, the right the
// statement needs there, asked in one question for all (rights: that
// question, to be asked again). The function is made in the program's schema by its owner, by any
// other role among the session's temporary objects. Not inside a
// ReadOnlyScope. On SQLite, which has no roles, the engine tells the tables
// as it prepares each statement: only those the program made.
struct ParsedStatements {
    // False for a role that may make neither: the statements were not
    // parsed, and only their text is known.
    bool parsed = false;
    int statement = -1; // the first at fault; -1 when none is
    QString reason;     // why, following "bo"
    QString serverError; // the server's own text where it does not take the statement
    WriterRights rights;
    WriterRights::Lack lack; // where the fault is a right a role the statements are held to lacks
};
ParsedStatements parsedStatementsFault(Database &db, const QStringList &statements, const std::vector<QStringList> &writers = {},
                                       const QStringList &held = {}, const QStringList &callers = {}, const QStringList &callees = {});

} // namespace platform::sql
