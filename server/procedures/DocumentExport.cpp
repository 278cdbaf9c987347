/*
 * Stages an export batch entirely inside the database: one header row is inserted first, and its
 * generated id then tags the rows that three INSERT ... SELECT statements copy from the live
 * tables. The header has to come first because each later statement binds that id. All three read
 * the same marked settlements, which are left marked here. The registrar at the end ties the
 * handler to its procedure name, and arguments are read by position.
 */
#include "server/Procedures.h"

#include "platform/sql/Database.h"

// SX_EKSPORT_DOKUMENTOW(firm, user, name, date, time): a batch for the trade
// product from the settlements the user marked under browser 30 — a staged
// document per settlement (its ledger document, contractor and amount) and
// the contractors and employees they name. Returns the batch id.
namespace server {

namespace {

// Marks are stored per user and browser number, so what the same user marked under another number
// stays out of the batch.
constexpr int kSettlementsBrowser = 30;
constexpr int kExportedContext = 100;

Rows exportDocuments(ProcedureCall &call)
{
    platform::sql::Database &db = call.db();
    const qint64 firm = call.integer(0);
    const qint64 user = call.integer(1);
    // The name is cut to its first 50 characters. The header is inserted before the marks are
    // looked at, so a call with nothing marked still returns a new batch id, with no staged rows
    // under it.
    const qint64 batch = db.insertReturningId(
        QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, CZAS, KONTEKST, ID_FIRMY) VALUES (?, ?, ?, ?, ?) RETURNING ID_TRANSAKCJI"),
        {call.text(2).left(50), call.integer(3), call.integer(4), kExportedContext, firm});
    // Shared tail of the two card subqueries. It ends inside an open WHERE so that each can append
    // its own AND on TYP_KARTOTEKI. The document insert spells out the same join and filter
    // itself, so a change to the selection belongs in both places.
    const QString marked = QStringLiteral("FROM ZAZNACZENIE z JOIN ROZRACHUNEK r ON r.ID_ROZRACHUNKU = z.ID_ELEMENTU "
                                          "WHERE z.ID_UZYTKOWNIKA = ? AND z.ID_BROWSERA = ? AND r.ID_FIRMY = ?");
    // Same order as the three placeholders of the filter. The batch id is put in front because its
    // placeholder stands earlier, in the SELECT list: batch 12, user 3 and firm 1 bind as 12, 3,
    // 30, 1.
    const QVariantList markedValues{user, kSettlementsBrowser, firm};
    // The inner join to NAG_DOK leaves out a settlement without a ledger document, while a missing
    // type, package or contractor only yields '' or 0. KONTRAHENT is joined for 'K' alone because
    // ID_KONTRAHENTA also holds employee ids: without that test, an employee with id 7 would get
    // the code of contractor 7. Two settlements of one document give two rows, each with its own
    // amount.
    db.exec(QStringLiteral("INSERT INTO QJ_NAG_DOK (ID_TRANSAKCJI, ID_FIRMY, ID_LATA_OBROT, KOD_TYPU_DOK, ID_PACZKA, KOD_PACZKI, "
                           "KOD_KONTRAHENTA, NR_DOK_ORG, DATA_DOK_ORG, DATA_OPER_GOSP, DATA_WPLYWU, DATA_OKRESU, DATA_BIEZACA, "
                           "TERMIN_PLATNOSCI, OPIS, MNOZNIK, KURS_WALUTY, NR_DOK_KORYG, CZY_KOREKTA, MP, TYP_KARTOTEKI, "
                           "ID_KARTOTEKI, KWOTA_DOKUMENTU, KWOTA_DOKUMENTU_W, ID_DOKUMENTU_TELVO) "
                           "SELECT ?, n.ID_FIRMY, n.ID_LATA_OBROT, COALESCE(t.SYM_TYP_DOK_UZ, ''), n.ID_PACZKA, COALESCE(p.KOD_PACZKI, ''), "
                           "COALESCE(k.KOD_KONTRAHENTA, 0), COALESCE(r.NR_DOK, n.NR_DOK_ORG), n.DATA_DOK_ORG, n.DATA_OPER_GOSP, "
                           "n.DATA_WPLYWU, n.DATA_OKRESU, n.DATA_KSIEG, r.TERMIN_PLATNOSCI, n.OPIS_DOK, 1, 1, n.NR_DOK_KORYG, "
                           "n.CZY_KOREKTA, COALESCE(n.MP, 0), r.TYP_KARTOTEKI, r.ID_KONTRAHENTA, r.KWOTA, 0, n.ID_NAG_DOK "
                           "FROM ZAZNACZENIE z JOIN ROZRACHUNEK r ON r.ID_ROZRACHUNKU = z.ID_ELEMENTU "
                           "JOIN NAG_DOK n ON n.ID_NAG_DOK = r.ID_NAG_DOK_F LEFT JOIN TYP_DOK t ON t.ID_TYP_DOK = n.ID_TYP_DOK "
                           "LEFT JOIN PACZKA p ON p.ID_PACZKA = n.ID_PACZKA "
                           "LEFT JOIN KONTRAHENT k ON k.ID_KONTRAHENTA = r.ID_KONTRAHENTA AND r.TYP_KARTOTEKI = 'K' "
                           "WHERE z.ID_UZYTKOWNIKA = ? AND z.ID_BROWSERA = ? AND r.ID_FIRMY = ? ORDER BY r.ID_ROZRACHUNKU"),
            QVariantList{batch} + markedValues);
    // IN stages a contractor once, however many marked settlements name it. Only %1 is filled in
    // as text; the values stay bound parameters.
    db.exec(QStringLiteral("INSERT INTO QJ_KONTRAHENT (ID_TRANSAKCJI, ID_FIRMY, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, NIP, NIPL, REGON, "
                           "SYM_KRAJU, KOD_POCZTOWY, MIEJSCOWOSC, ULICA_LOKAL, ADRES_WWW, ODBIORCA, DOSTAWCA, PLATNIK_VAT, UWAGI, "
                           "ID_KARTOTEKI) SELECT ?, k.ID_FIRMY, k.KOD_KONTRAHENTA, k.NAZWA, k.NAZWA_PELNA, k.NIP, k.NIPL, k.REGON, "
                           "k.SYM_KRAJU, k.KOD_POCZTOWY, k.MIEJSCOWOSC, k.ULICA_LOKAL, k.ADRES_WWW, k.ODBIORCA, k.DOSTAWCA, "
                           "k.PLATNIK_VAT, k.UWAGI, k.ID_KONTRAHENTA FROM KONTRAHENT k WHERE k.ID_KONTRAHENTA IN "
                           "(SELECT r.ID_KONTRAHENTA %1 AND r.TYP_KARTOTEKI = 'K') ORDER BY k.ID_KONTRAHENTA")
                .arg(marked),
            QVariantList{batch} + markedValues);
    // For type 'P' the settlement's ID_KONTRAHENTA is matched against ID_PRACOWNIKA.
    db.exec(QStringLiteral("INSERT INTO QJ_PRACOWNIK (ID_TRANSAKCJI, ID_FIRMY, KOD_PRACOWNIKA, NAZWISKO, NAZWISKO_RODOWE, IMIE_1, IMIE_2, "
                           "IMIE_OJCA, IMIE_MATKI, MIEJSCE_URODZ, DATA_URODZENIA, PLEC, PESEL, NIP, DOWOD, WYDANY, DATA_WYDANIA, "
                           "NR_EWIDENCYJNY, ID_KARTOTEKI) SELECT ?, e.ID_FIRMY, e.KOD_PRACOWNIKA, e.NAZWISKO, e.NAZWISKO_RODOWE, "
                           "e.IMIE_1, e.IMIE_2, e.IMIE_OJCA, e.IMIE_MATKI, e.MIEJSCE_URODZ, e.DATA_URODZENIA, e.PLEC, e.PESEL, e.NIP, "
                           "e.DOWOD, e.WYDANY, e.DATA_WYDANIA, e.NR_EWIDENCYJNY, e.ID_PRACOWNIKA FROM PRACOWNIK e "
                           "WHERE e.ID_PRACOWNIKA IN (SELECT r.ID_KONTRAHENTA %1 AND r.TYP_KARTOTEKI = 'P') ORDER BY e.ID_PRACOWNIKA")
                .arg(marked),
            QVariantList{batch} + markedValues);
    return {{QStringLiteral("ID_TRANSAKCJI")}, {{batch}}};
}

// The parameter names stand in the order of the indexes 0 to 4 that exportDocuments reads, so
// reordering one means reordering the other.
const ProcedureRegistrar exportProcedure({QStringLiteral("SX_EKSPORT_DOKUMENTOW"),
                                          {QStringLiteral("ID_FIRMY"), QStringLiteral("ID_UZYTKOWNIKA"), QStringLiteral("NAZWA"),
                                           QStringLiteral("DATA"), QStringLiteral("CZAS")},
                                          exportDocuments});

} // namespace

} // namespace server
