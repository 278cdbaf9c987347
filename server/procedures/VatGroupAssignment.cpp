// QJ_USTAL_GRUPY_VAT(transaction): the staged VAT rows of a transaction that
// came without a VAT group take one by the common rule, so that a reader
// whose files carry no group (the DOS import) reaches the VAT-7 like the
// posting run. A row keeps what it had when the dictionary offers no group.
#include "server/Procedures.h"
#include "server/posting/VatGroupRule.h"

namespace server {

namespace {

Rows assignVatGroups(ProcedureCall &call)
{
    // Rows without a period of their own are placed by their document's.
    const QString period = QStringLiteral(
        "CASE WHEN QJ_VAT.DATA_OKRESU > 0 THEN QJ_VAT.DATA_OKRESU ELSE (SELECT COALESCE(NULLIF(N.DATA_OKRESU, 0), "
        "NULLIF(N.DATA_OPER_GOSP, 0), N.DATA_DOK_ORG) FROM QJ_NAG_DOK N WHERE N.ID_NAG_DOK = QJ_VAT.ID_NAG_DOK) END");
    call.db().exec(QStringLiteral("UPDATE QJ_VAT SET ID_GRUPY = COALESCE(%1, ID_GRUPY) WHERE COALESCE(ID_GRUPY, 0) = 0 "
                                  "AND ID_NAG_DOK IN (SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?)")
                       .arg(posting::vatGroupRuleSql(QStringLiteral("QJ_VAT.TYP_REJESTRU"), QStringLiteral("QJ_VAT.ID_STAWKI"), period)),
                   {call.integer(0)});
    return {};
}

const ProcedureRegistrar assignment({QStringLiteral("QJ_USTAL_GRUPY_VAT"), {QStringLiteral("id_transakcji")}, assignVatGroups});

} // namespace

} // namespace server
