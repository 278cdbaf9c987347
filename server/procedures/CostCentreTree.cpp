// The cost-centre tree as the schema windows show it.
#include "server/Procedures.h"

namespace server::procedures {

namespace {

// fn_qj_ShowMpkKodDrzewa(selection, separator, joiner): the codes of the tree
// nodes whose ids the selection lists (separated by the separator), in its
// order, joined by the joiner. Ids that name no node are left out.
Rows showTreeCode(ProcedureCall &call)
{
    const QString separator = call.text(1).isEmpty() ? QStringLiteral(";") : call.text(1);
    const QString joiner = call.text(2);
    QStringList codes;
    for (const QString &part : call.text(0).split(separator, Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (!ok)
            continue;
        const auto rows = call.db().select(QStringLiteral("SELECT COALESCE(KOD, '') FROM MPK_DRZEWO_ELEMENT WHERE ID_ELEMENTU = ?"), {id});
        if (!rows.isEmpty())
            codes << rows.value(0, 0).toString().trimmed();
    }
    return singleRow({QStringLiteral("KOD")}, {codes.join(joiner)});
}

const ProcedureRegistrar registrar({QStringLiteral("fn_qj_ShowMpkKodDrzewa"), QStringList{"zbior", "separator", "laczenie"}, showTreeCode});

} // namespace

} // namespace server::procedures
