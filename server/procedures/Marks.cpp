/*
 * Sets and clears marks in ZAZNACZENIE for procedure calls that come in by name. Each handler
 * first refuses a call with a missing argument, then runs one statement with the integers bound in
 * parameter order, and answers no rows. The registrars at the end tie the procedure names to the
 * handlers.
 */
#include "server/Procedures.h"

#include "platform/sql/SqlError.h"

// Row marks of the browsers: one row of ZAZNACZENIE per user, browser and
// element. Marks change only through these procedures.
namespace server {

namespace {

const QStringList kParameters{QStringLiteral("ID_UZYTKOWNIKA"), QStringLiteral("ID_BROWSERA"),
                              QStringLiteral("ID_ELEMENTU")};

// Stops at the first null among the leading count arguments; count may not exceed the three names
// in kParameters.
void requireArguments(const ProcedureCall &call, int count)
{
    for (int i = 0; i < count; ++i)
        if (call.isNull(i))
            throw platform::sql::SqlError(QStringLiteral("Procedure or function '%1' expects parameter '@%2', which was not supplied.")
                                              .arg(call.name(), kParameters[i]));
}

Rows mark(ProcedureCall &call)
{
    requireArguments(call, 3);
    // A second mark of the same element changes nothing.
    call.db().exec(QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU, OPIS_ELEMENTU) "
                                  "VALUES (?, ?, ?, '') ON CONFLICT DO NOTHING"),
                   {call.integer(0), call.integer(1), call.integer(2)});
    return {};
}

Rows unmark(ProcedureCall &call)
{
    requireArguments(call, 3);
    // Removing a mark that does not exist changes nothing and raises no error.
    call.db().exec(QStringLiteral("DELETE FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA=? AND ID_BROWSERA=? AND ID_ELEMENTU=?"),
                   {call.integer(0), call.integer(1), call.integer(2)});
    return {};
}

Rows unmarkAll(ProcedureCall &call)
{
    requireArguments(call, 2);
    call.db().exec(QStringLiteral("DELETE FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA=? AND ID_BROWSERA=?"),
                   {call.integer(0), call.integer(1)});
    return {};
}

// kParameters must stay defined above these: objects at namespace scope in one file are built in
// order.
const ProcedureRegistrar markProcedure({QStringLiteral("KB_TlvZaznacz"), kParameters, mark});
const ProcedureRegistrar unmarkProcedure({QStringLiteral("KB_TlvOdznacz"), kParameters, unmark});
const ProcedureRegistrar unmarkAllProcedure({QStringLiteral("KB_TlvOdznaczAll"), kParameters.mid(0, 2), unmarkAll});

} // namespace

} // namespace server
