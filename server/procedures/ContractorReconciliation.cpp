// QJ_UZG(transaction, firm, source): one QJ_UZG_KH row per staged contractor
// of the transaction, matched against the firm's ledger contractors.
//
// Statuses:
//   1  new: no ledger contractor found;
//   2  consistent: the only ledger contractor with the NIP has the same name,
//      locality, street and postcode;
//   3  the only ledger contractor with the NIP differs in name or address;
//   4  no ledger contractor has the NIP (or the staged one has none), but
//      exactly one has the same name and locality;
//   5  several ledger contractors share the NIP: the best fitting is proposed
//      (every field equal, then the name, then the address, then the NIP
//      alone; of equal fit the first by name) and the user may swap it;
//   6, 8, 10  a match of 3, 4, 5 the user accepted, remembered for the source
//      in QJ_MAP_KH and taken again while its ledger contractor exists.
// NIPs compare by their key (platform::text::normalisedNip), so
// "526-000-00-00", "526/000/00/00" and "5260000000" are one number.
#include "ContractorMatching.h"

#include "server/Procedures.h"

#include "platform/sql/SqlError.h"
#include "platform/text/Nip.h"

namespace server {

namespace {

using platform::sql::Database;
using platform::sql::SqlError;

QString same(const QVariant &value) { return value.toString().trimmed().toUpper(); }

Rows reconcile(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 transaction = call.integer(0);
    const qint64 firm = call.integer(1);
    const qint64 source = call.integer(2);
    if (db.select(QStringLiteral("SELECT 1 FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {transaction}).isEmpty())
        throw SqlError(QStringLiteral("Transakcja o identyfikatorze %1 nie istnieje.").arg(transaction));
    db.exec(QStringLiteral("DELETE FROM QJ_UZG_KH WHERE ID_TRANSAKCJI = ?"), {transaction});
    const auto staged = db.select(QStringLiteral("SELECT ID_KONTRAHENTA, NAZWA, COALESCE(NULLIF(NIPL, ''), NIP, ''), KOD_KONTRAHENTA, MIEJSCOWOSC, ULICA_LOKAL, "
                                                 "KOD_POCZTOWY, NAZWA_PELNA FROM QJ_KONTRAHENT WHERE ID_TRANSAKCJI = ? ORDER BY ID_KONTRAHENTA"),
                                  {transaction});
    for (const QVariantList &row : staged.rows) {
        int status = 1;
        QVariant ledger;
        const auto remembered = db.select(QStringLiteral("SELECT M.ID_KHTELVO, M.STATUS FROM QJ_MAP_KH M JOIN KONTRAHENT K "
                                                         "ON K.ID_KONTRAHENTA = M.ID_KHTELVO WHERE M.ID_QJ_ZRDANYCH = ? AND M.KOD_KH = ? "
                                                         "AND K.ID_FIRMY = ?"),
                                          {source, row[3], firm});
        if (!remembered.isEmpty() && !row[3].isNull()) {
            ledger = remembered.value(0, 0);
            status = remembered.value(0, 1).toInt();
        } else {
            const ContractorFacts facts{row[2].toString(), row[1].toString(), row[7].toString(),
                                        row[6].toString(), row[4].toString(), row[5].toString()};
            const QList<NipCandidate> candidates = contractorsWithNip(db, firm, facts);
            if (candidates.size() > 1) {
                status = 5;
                ledger = candidates.first().id;
            } else if (candidates.size() == 1) {
                ledger = candidates.first().id;
                status = candidates.first().consistent ? 2 : 3;
            } else {
                const auto byName = db.select(QStringLiteral("SELECT ID_KONTRAHENTA FROM KONTRAHENT WHERE ID_FIRMY = ? "
                                                             "AND UPPER(TRIM(NAZWA)) = ? AND UPPER(TRIM(COALESCE(MIEJSCOWOSC, ''))) = ?"),
                                              {firm, same(row[1]), same(row[4])});
                if (byName.size() == 1 && !same(row[1]).isEmpty()) {
                    status = 4;
                    ledger = byName.value(0, 0);
                }
            }
        }
        db.exec(QStringLiteral("INSERT INTO QJ_UZG_KH (ID_TRANSAKCJI, ID_NOX, ID_TLV, STATUS) VALUES (?, ?, ?, ?)"),
                {transaction, row[0], ledger.isNull() ? QVariant(0) : ledger, status});
    }
    return {};
}

const ProcedureRegistrar reconciliation({QStringLiteral("QJ_UZG"), {QStringLiteral("id_transakcji"), QStringLiteral("id_firmy"),
                                                                      QStringLiteral("id_qj_zrdanych")},
                                         reconcile});

} // namespace

} // namespace server
