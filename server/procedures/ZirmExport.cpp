// pr_qj_GenWidokEksportZirm(source): readies the batch rows of the DBF
// exchange file. The view is the same for every source, so the call only
// refuses a source that does not exist; the caller then reads the view.
#include "server/Procedures.h"

namespace server {

namespace {

Rows prepareZirmView(ProcedureCall &call)
{
    if (call.db().select(QStringLiteral("SELECT 1 FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"), {call.integer(0)}).isEmpty())
        throw platform::sql::SqlError(
            QStringLiteral("Źródło danych o identyfikatorze %1 nie istnieje.").arg(call.integer(0)));
    return {};
}

const ProcedureRegistrar prepareZirmViewProcedure({QStringLiteral("pr_qj_GenWidokEksportZirm"),
                                                   {QStringLiteral("id_qj_zrdanych")},
                                                   prepareZirmView});

} // namespace

} // namespace server
