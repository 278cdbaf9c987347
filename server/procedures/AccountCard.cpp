#include "server/Procedures.h"

#include "platform/sql/SqlError.h"

// USTAL_NAZWE_KONTA(firm, year, account): the card an account of the chart
// leads to, as one row (card id, card kind). The kind is the card symbol of the
// account, or of its synthetic account when the analytic row has none
// ("KONTRAH…" contractors, "PRACOWN…" employees, "S…" fixed assets); an
// account without a card gives id 0 and an empty kind.
namespace server {

namespace {

Rows accountCard(ProcedureCall &call)
{
    const QString account = call.text(2).trimmed();
    const Rows rows = call.db().select(
        QStringLiteral("SELECT COALESCE(W.ID_KARTOTEKI, 0) AS ID_KARTOTEKI, "
                       "COALESCE(NULLIF(TRIM(W.SYMBOL_KARTOTEKI), ''), TRIM(S.SYMBOL_KARTOTEKI), '') AS RODZAJ "
                       "FROM WARTOSCI_KONT W LEFT JOIN WARTOSCI_KONT S ON S.ID_FIRMY = W.ID_FIRMY "
                       "AND S.ID_LATA_OBROT = W.ID_LATA_OBROT AND S.NR_KONTA_SYN = W.NR_KONTA_SYN AND S.POZIOM_ANAL = 1 "
                       "WHERE W.ID_FIRMY = ? AND W.ID_LATA_OBROT = ? AND W.NR_KONTA = ?"),
        {call.integer(0), call.integer(1), account});
    if (rows.isEmpty())
        throw platform::sql::SqlError(QStringLiteral("Konta \"%1\" nie ma w planie kont firmy.").arg(account));
    return rows;
}

const ProcedureRegistrar accountCardProcedure(
    {QStringLiteral("USTAL_NAZWE_KONTA"), {QStringLiteral("ID_FIRMY"), QStringLiteral("ID_LATA_OBROT"), QStringLiteral("NR_KONTA")},
     accountCard});

} // namespace

} // namespace server
