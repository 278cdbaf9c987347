// Settlement entries name their card (a contractor or an employee) by its row
// id. The transfer of earlier versions wrote the card's code instead, the one
// its ledger document names (KON_ID): such entries get the row id of the card
// of that code in the document's firm. An entry tied to a ledger line
// (ID_POZ_DOK) came with the document's own settlements, which always held the
// row id; an entry whose value is not its document's code, or whose code no
// card of the firm has, is left as it is.
#include "Migrations.h"

namespace server::schema {

namespace {

void cardsByRowId(MigrationContext &m)
{
    const QString card = QStringLiteral(
        "CASE WHEN ROZRACHUNEK.TYP_KARTOTEKI = 'P' "
        "THEN (SELECT MIN(E.ID_PRACOWNIKA) FROM PRACOWNIK E WHERE E.ID_FIRMY = N.ID_FIRMY AND E.KOD_PRACOWNIKA = N.KON_ID) "
        "ELSE (SELECT MIN(K.ID_KONTRAHENTA) FROM KONTRAHENT K WHERE K.ID_FIRMY = N.ID_FIRMY AND K.KOD_KONTRAHENTA = N.KON_ID) END");
    m.exec(QStringLiteral("UPDATE ROZRACHUNEK SET ID_KONTRAHENTA = (SELECT %1 FROM NAG_DOK N WHERE N.ID_NAG_DOK = ROZRACHUNEK.ID_NAG_DOK_F) "
                          "WHERE ROZRACHUNEK.ID_POZ_DOK IS NULL AND ROZRACHUNEK.TYP_KARTOTEKI IN ('K', 'P') AND EXISTS "
                          "(SELECT 1 FROM NAG_DOK N WHERE N.ID_NAG_DOK = ROZRACHUNEK.ID_NAG_DOK_F AND N.KON_ID <> 0 "
                          "AND N.KON_ID = ROZRACHUNEK.ID_KONTRAHENTA AND %1 <> N.KON_ID)")
               .arg(card));
}

const MigrationRegistrar settlementCards({950, QStringLiteral("Rozrachunki przeniesione do księgi wskazują kontrahenta jego identyfikatorem"),
                                          cardsByRowId});

} // namespace

} // namespace server::schema
