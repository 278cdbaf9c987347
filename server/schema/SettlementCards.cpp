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

// The row id of the card of the entry's kind that its ledger document N names.
const QString kDocumentCard = QStringLiteral(
    "CASE WHEN ROZRACHUNEK.TYP_KARTOTEKI = 'P' "
    "THEN (SELECT MIN(E.ID_PRACOWNIKA) FROM PRACOWNIK E WHERE E.ID_FIRMY = N.ID_FIRMY AND E.KOD_PRACOWNIKA = N.KON_ID) "
    "ELSE (SELECT MIN(K.ID_KONTRAHENTA) FROM KONTRAHENT K WHERE K.ID_FIRMY = N.ID_FIRMY AND K.KOD_KONTRAHENTA = N.KON_ID) END");

// Entries of the document's own card (not tied to a ledger line) that hold
// `held` and, by `condition` on their document N, are to be given its card.
void giveDocumentCard(MigrationContext &m, const QString &held, const QString &condition)
{
    m.exec(QStringLiteral("UPDATE ROZRACHUNEK SET ID_KONTRAHENTA = (SELECT %1 FROM NAG_DOK N WHERE N.ID_NAG_DOK = ROZRACHUNEK.ID_NAG_DOK_F) "
                          "WHERE ROZRACHUNEK.ID_POZ_DOK IS NULL AND ROZRACHUNEK.TYP_KARTOTEKI IN ('K', 'P') AND %2 AND EXISTS "
                          "(SELECT 1 FROM NAG_DOK N WHERE N.ID_NAG_DOK = ROZRACHUNEK.ID_NAG_DOK_F AND N.KON_ID <> 0 AND %3)")
               .arg(kDocumentCard, held, condition.arg(kDocumentCard)));
}

const MigrationRegistrar settlementCards({950, QStringLiteral("Rozrachunki przeniesione do księgi wskazują kontrahenta jego identyfikatorem"),
                                          [](MigrationContext &m) {
                                              giveDocumentCard(m, QStringLiteral("ROZRACHUNEK.ID_KONTRAHENTA <> 0"),
                                                               QStringLiteral("N.KON_ID = ROZRACHUNEK.ID_KONTRAHENTA AND %1 <> N.KON_ID"));
                                          }});

// The transfer of an earlier version filed the settlements of a contractor it
// added to the firm under no card (0): they get the card their ledger document
// names, where the firm has it.
const MigrationRegistrar addedContractorsCards({1000, QStringLiteral("Rozrachunki kontrahentów dodanych przy przeniesieniu wskazują ich kartotekę"),
                                                [](MigrationContext &m) {
                                                    giveDocumentCard(m, QStringLiteral("ROZRACHUNEK.ID_KONTRAHENTA = 0"),
                                                                     QStringLiteral("%1 IS NOT NULL"));
                                                }});

} // namespace

} // namespace server::schema
