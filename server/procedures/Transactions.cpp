// Import batches created on the server. A batch is deleted with a plain
// DELETE of its TRANSAKCJA row: the staged rows follow it through the
// tables' cascades.
#include "server/Procedures.h"

namespace server {

namespace {

// Batches that the posting runs create from buffered documents carry context 0.
constexpr int kServerBatchContext = 0;

Rows addTransaction(ProcedureCall &call)
{
    const qint64 id = call.db().insertReturningId(
        QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, CZAS, KONTEKST, ID_FIRMY, ID_QJ_ZRDANYCH) "
                       "VALUES (?, ?, ?, ?, ?, ?) RETURNING ID_TRANSAKCJI"),
        {call.text(2).left(50), call.integer(3), call.integer(4), kServerBatchContext, call.integer(1), call.integer(0)});
    return singleRow({QStringLiteral("ID_TRANSAKCJI")}, {id});
}

const ProcedureRegistrar addTransactionProcedure({QStringLiteral("KB_LusorDodajTransakcje"),
                                                  {QStringLiteral("id_qj_zrdanych"), QStringLiteral("id_firmy"),
                                                   QStringLiteral("nazwa"), QStringLiteral("data"), QStringLiteral("czas")},
                                                  addTransaction});

} // namespace

} // namespace server
