#pragma once

#include "ProcedureLanguage.h"

#include "platform/sql/ConditionCheck.h"
#include "platform/sql/Database.h"

#include <QHash>

#include <functional>
#include <optional>

// A stored procedure's text is kept in a table every user of the program may
// write, and it runs with the rights of whoever runs it. So each of its SQL
// statements is held, before any of it runs, to what a typed condition may
// do (platform/sql/ConditionCheck.h): the program's own tables and views,
// the listed functions by their identity, no statement that makes, alters,
// grants or drops anything, no session setting, and only the tables and
// views the program made.
//
// On a server a procedure is also held to the roles that wrote or chose
// what it holds (the rule, stated here once and applied by
// procedureFault()): the writer of its text as the database recorded it,
// every role whose mark the generator put anywhere in it beside a text that
// role wrote (writerMark()) or a choice it made (choiceMark()), and the
// roles the procedures calling it are held to. Every statement of the
// procedure is held to every one of them, on every table and column it
// names, whichever statement that role's text or choice landed in: a value
// is handed from statement to statement (a variable, a picked type's
// formula), so what one role wrote or chose runs only where that role may
// read and write everything the procedure reads and writes. A call chain is
// held as one: a procedure it calls is held to them too, and it is held to
// every role the procedures it calls (and those they call) are held to for
// what they hold, since it hands them values computed under its rights; a
// procedure of the server, which no check reads, it calls only while none
// of them is another role than the one running it and those the program's
// schema trusts. What another user's text can do is then what that user
// could do anyway.
namespace server::posting {

// A statement of a procedure that may not run: where it is and why.
struct ProcedureFault {
    int line = 0;
    QString statement; // as written, shortened for a message
    QString reason;    // following "bo"
    // Where the role lacks a right: the text or choice behind it as its
    // window shows it, and what to do; sentences of their own.
    QString advice;

    bool isEmpty() const { return reason.isEmpty(); }
    // "Procedura NAME nie została uruchomiona, bo jej polecenie w linii N („…”) …."
    QString runText(const QString &procedure) const;
    // The fault as the editor tells it, "Linia N: polecenie „…” …."
    ProcedureError editorError() const;
};

// Who wrote a procedure's text, as a check holds it: the role running it
// (nullopt: a text being saved, or on SQLite), a role, or "" for a text
// stored before the program recorded writers, held to the rights of every
// role that uses the program (platform/sql/ProgramObjects.h).
using TextWriter = std::optional<QString>;

// A stored procedure as a call chain reads it: its text and who wrote it.
struct CalledText {
    QString text;
    TextWriter writer;
};
// The roles the procedures that the procedure calls, and those they call,
// are held to for what they hold: each one's writer and every role marked
// in it ("" for a writer not known), each once, with the first procedure
// that holds each; and what was read (names, texts' digests and writers),
// which changes when any of them does.
struct CalleeRoles {
    QStringList roles;
    QHash<QString, QString> procedureOf;
    QString signature;
};
// read answers a stored procedure by name (nullopt for none: a procedure of
// the server, or one not stored).
CalleeRoles calleeRoles(const Procedure &procedure, const std::function<std::optional<CalledText>(const QString &)> &read);

// The first statement of the procedure that may not run; empty when every
// one may. It also asks the engine what it makes of them (on a server, for
// a role that may make no temporary object, only their text is read), and
// on a server whether the roles the procedure is held to (writer, the
// marks in its text, callers) hold, on every table and column each
// statement names, the right the statement needs there; the role running
// it is held by the server itself. rights, when given, takes that last
// question, to be asked again by writerRightsFault() while the text stays;
// handedOn the roles a procedure it calls is held to (callerRoles());
// callees the roles the procedures it calls are held to for what they hold
// (calleeRoles()). Throws SqlError when the database cannot be asked.
ProcedureFault procedureFault(platform::sql::Database &db, const Procedure &procedure, const TextWriter &writer = std::nullopt,
                              platform::sql::WriterRights *rights = nullptr, const QStringList &callers = {},
                              QStringList *handedOn = nullptr, const CalleeRoles &callees = {});
// The same by the statements' text alone, before the engine reads any of them.
ProcedureFault procedureTextFault(platform::sql::Database &db, const Procedure &procedure);
// The first statement of the procedure for which a writer lacks a right now,
// by the question procedureFault() gave; empty when none does. writer and
// callees as procedureFault() had them, for its advice.
ProcedureFault writerRightsFault(platform::sql::Database &db, const Procedure &procedure, const platform::sql::WriterRights &rights,
                                 const TextWriter &writer = std::nullopt, const CalleeRoles &callees = {});

// A mark that the generator writes in a procedure's text beside a word of
// another writer (role "" for a writer not known), and one it writes beside
// what another role's choice put there. A mark only ever adds a role to
// hold the procedure to, so one written by hand lends nothing.
QString writerMark(const QString &role);
QString choiceMark(const QString &role);
// Beside those, where the text or choice of that role stands: the listed
// text (server/schema/TextWriters.h) of a row by its key, so that a refusal
// names it as its window shows it. It holds the procedure to nothing.
QString originMark(const QString &role, const QString &table, const QString &column, const QString &key);

// The roles that the procedure calling now (and those calling it) is held to
// besides the one running it, which the procedure it calls is held to too:
// set while a call runs.
const QStringList &callerRoles();
class CallerRoles {
public:
    explicit CallerRoles(const QStringList &roles);
    ~CallerRoles();
    CallerRoles(const CallerRoles &) = delete;
    CallerRoles &operator=(const CallerRoles &) = delete;

private:
    QStringList m_before;
};

} // namespace server::posting
