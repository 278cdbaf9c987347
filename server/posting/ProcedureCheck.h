#pragma once

#include "ProcedureLanguage.h"

#include "platform/sql/Database.h"

// A stored procedure's text is kept in a table every user of the program may
// write, and it runs with the rights of whoever runs it. So each of its SQL
// statements is held, before any of it runs, to what a typed condition may
// do (platform/sql/ConditionCheck.h): the program's own tables and views,
// the listed functions by their identity, no statement that makes, alters,
// grants or drops anything, no session setting; what another user's text
// can do is then what that user could do anyway.
namespace server::posting {

// A statement of a procedure that may not run: where it is and why.
struct ProcedureFault {
    int line = 0;
    QString statement; // as written, shortened for a message
    QString reason;    // following "bo"

    bool isEmpty() const { return reason.isEmpty(); }
    // "Procedura NAME nie została uruchomiona, bo jej polecenie w linii N („…”) …."
    QString runText(const QString &procedure) const;
    // The fault as the editor tells it, "Linia N: polecenie „…” …."
    ProcedureError editorError() const;
};

// The first statement of the procedure that may not run; empty when every
// one may. On PostgreSQL it also asks the server what it makes of them (for
// a role that may make no temporary object, only their text is read).
// Throws SqlError when the database cannot be asked.
ProcedureFault procedureFault(platform::sql::Database &db, const Procedure &procedure);
// The same by the statements' text alone, before the engine reads any of them.
ProcedureFault procedureTextFault(platform::sql::Database &db, const Procedure &procedure);

} // namespace server::posting
