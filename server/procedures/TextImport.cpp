// The server side of the text-file import: the user's work rows (QJ_TXT_*)
// become one staged batch, set-based, a statement per table. Documents are
// matched to their lines by the file set's document id, kept in
// ID_DOKUMENTU_NOX of the staged header, and settlements to their lines by
// the line's id, kept in ID_ROZRACHUNKU_NOX of the staged line; journals and
// fiscal years are matched here, not in the reader.
#include "server/Procedures.h"
#include "server/posting/VatGroupRule.h"

#include "platform/sql/SqlError.h"

namespace server {

using platform::sql::Database;
using platform::sql::SqlError;

namespace {

// KONTEKST of the TRANSAKCJA row when the opening-balance flag of the call is 0; textToStaging
// stores the other constant when it is set.
constexpr int kTextBatchContext = 30;
constexpr int kOpeningBalanceContext = 31;

// The firm's fiscal year that holds the day, else the last one begun before
// it (the books of a year are often kept after its end); 0 when none.
qint64 yearOf(Database &db, qint64 firm, qint64 day)
{
    // The end of the year is not tested here: the latest start not after the day wins. With years
    // starting on day numbers 100 and 465, day 900 yields the second year and day 200 the first;
    // day 50 finds no row, and the empty result converts to 0.
    return db.scalar(QStringLiteral("SELECT ID_LATA_OBROT FROM LATA_OBROTOWE WHERE ID_FIRMY = ? AND POCZATEK_ROKU <= ? "
                                     "ORDER BY POCZATEK_ROKU DESC LIMIT 1"),
                     {firm, day})
        .toLongLong();
}

// Lines and VAT rows find their staged header by the document id of the set, so an id carried by
// two headers would join every line of that document twice. Such a set is refused whole, before
// anything is staged.
void refuseRepeatedDocuments(Database &db, qint64 user)
{
    const auto repeated = db.select(QStringLiteral("SELECT ID_NAG_DOK, MIN(NR_LINII), MAX(NR_LINII) FROM QJ_TXT_NAGDOK "
                                                   "WHERE ID_UZYTKOWNIKA = ? GROUP BY ID_NAG_DOK HAVING COUNT(*) > 1 "
                                                   "ORDER BY MIN(NR_LINII) LIMIT 1"),
                                    {user});
    if (!repeated.isEmpty())
        throw SqlError(QStringLiteral("Dokument o identyfikatorze %1 występuje w pliku nag_dok.txt więcej niż raz "
                                      "(linie nr: %2 i %3).")
                           .arg(repeated.value(0, 0).toLongLong())
                           .arg(repeated.value(0, 1).toLongLong())
                           .arg(repeated.value(0, 2).toLongLong()));
}

// Headers go in first because the lines and VAT rows take the new ID_NAG_DOK from them, found by
// batch and ID_DOKUMENTU_NOX. These are inner joins: a line whose document is not in the set is
// left out here without an error, and logRowsWithoutParent is what tells the user of it.
// fallbackYear serves a document whose posting day lies in no fiscal year of the firm, fallbackDay
// one that has no date.
void stageDocuments(Database &db, qint64 batch, qint64 firm, qint64 user, qint64 fallbackYear, qint64 fallbackDay)
{
    // The posting day is the first positive one of booking date and document date, else the bound
    // day; a NULL date fails the test like 0 and falls through. The text holds one placeholder and
    // is put into the INSERT twice, for the year and for DATA_BIEZACA. With the document date's
    // own default, fallbackDay is therefore bound three times, the first of them ahead of
    // fallbackYear; a change to this expression must keep that list in step.
    const QString postingDay = QStringLiteral(
        "CASE WHEN T.DATA_KSIEGOWANIA > 0 THEN T.DATA_KSIEGOWANIA WHEN T.DATA_DOK_ORG > 0 THEN T.DATA_DOK_ORG ELSE ? END");
    // The checks of the lines' keys read the headers, and those of the
    // settlements' the lines: each told as written (Database::wroteRows).
    db.wroteRows(QStringLiteral("QJ_NAG_DOK"), db.execCount(QStringLiteral(
                "INSERT INTO QJ_NAG_DOK (ID_TRANSAKCJI, ID_FIRMY, ID_LATA_OBROT, KOD_TYPU_DOK, ID_PACZKA, KOD_PACZKI, "
                "KOD_KONTRAHENTA, NR_DOK_ORG, DATA_DOK_ORG, DATA_OPER_GOSP, DATA_WPLYWU, DATA_OKRESU, DATA_BIEZACA, "
                "TERMIN_PLATNOSCI, OPIS, SYM_WALUTY, NR_DOK_KORYG, CZY_KOREKTA, ID_DOKUMENTU_NOX) "
                "SELECT ?, ?, COALESCE((SELECT L.ID_LATA_OBROT FROM LATA_OBROTOWE L WHERE L.ID_FIRMY = ? AND %1 BETWEEN "
                "L.POCZATEK_ROKU AND L.KONIEC_ROKU ORDER BY L.ID_LATA_OBROT LIMIT 1), ?), T.KOD_TYPU_DOK, 0, T.KOD_PACZKI, "
                "T.KOD_KONTRAHENTA, T.NR_DOK_ORG, CASE WHEN T.DATA_DOK_ORG > 0 THEN T.DATA_DOK_ORG ELSE ? END, "
                "T.DATA_OPER_GOSP, T.DATA_WPLYWU, 0, %1, T.TERMIN_PLATNOSCI, T.OPIS, 'PLN', T.NR_DOK_KORYG, "
                "CASE WHEN T.CZY_KOREKTA <> 0 THEN 1 ELSE 0 END, T.ID_NAG_DOK "
                "FROM QJ_TXT_NAGDOK T WHERE T.ID_UZYTKOWNIKA = ? ORDER BY T.ID_QJ_TXT_NAGDOK")
                .arg(postingDay),
            {batch, firm, firm, fallbackDay, fallbackYear, fallbackDay, fallbackDay, user}));
    // Journals by their code within the document's year; the period is the
    // ledger period (day 1) that holds the posting day.
    db.exec(QStringLiteral("UPDATE QJ_NAG_DOK SET ID_PACZKA = COALESCE((SELECT P.ID_PACZKA FROM PACZKA P WHERE P.ID_FIRMY = "
                           "QJ_NAG_DOK.ID_FIRMY AND P.ID_LATA_OBROT = QJ_NAG_DOK.ID_LATA_OBROT AND UPPER(P.KOD_PACZKI) = "
                           "UPPER(QJ_NAG_DOK.KOD_PACZKI) ORDER BY P.ID_PACZKA LIMIT 1), 0), DATA_OKRESU = COALESCE((SELECT "
                           "MAX(O.DATA_OKRESU) FROM OKRESY_OBROTOWE O WHERE O.ID_LATA_OBROT = QJ_NAG_DOK.ID_LATA_OBROT AND "
                           "O.DATA_OKRESU <= QJ_NAG_DOK.DATA_BIEZACA), 0) WHERE ID_TRANSAKCJI = ?"),
            {batch});

    // A line that rozrach.txt settles keeps its id in the set as the source id of its settlements.
    db.wroteRows(QStringLiteral("QJ_POZ_DOK"),
                 db.execCount(QStringLiteral("INSERT INTO QJ_POZ_DOK (ID_NAG_DOK, KONTO_WN, KONTO_MA, KWOTA_WN, KWOTA_MA, KWOTA_WN_W, KWOTA_MA_W, "
                           "SYM_WALUTY_WN, SYM_WALUTY_MA, CZY_VAT, TRESC_POZ_DOK, ID_ROZRACHUNKU_NOX) "
                           "SELECT N.ID_NAG_DOK, T.KONTO_WN, T.KONTO_MA, T.KWOTA_WN, T.KWOTA_MA, T.KWOTA_WN_W, T.KWOTA_MA_W, "
                           "CASE WHEN COALESCE(T.SYM_WALUTY_WN, '') = '' AND COALESCE(T.KONTO_WN, '') <> '' THEN 'PLN' "
                           "ELSE T.SYM_WALUTY_WN END, "
                           "CASE WHEN COALESCE(T.SYM_WALUTY_MA, '') = '' AND COALESCE(T.KONTO_MA, '') <> '' THEN 'PLN' "
                           "ELSE T.SYM_WALUTY_MA END, 0, T.TRESC_POZ_DOK, "
                           "CASE WHEN EXISTS (SELECT 1 FROM QJ_TXT_ROZRACH R WHERE R.ID_UZYTKOWNIKA = T.ID_UZYTKOWNIKA "
                           "AND R.ID_QJ_TXT_POZDOK = T.ID_POZ_DOK) THEN T.ID_POZ_DOK END "
                           "FROM QJ_TXT_POZDOK T JOIN QJ_NAG_DOK N ON N.ID_TRANSAKCJI = ? AND N.ID_DOKUMENTU_NOX = T.ID_NAG_DOK "
                           "WHERE T.ID_UZYTKOWNIKA = ? ORDER BY T.ID_QJ_TXT_POZDOK"),
            {batch, user}));

    // A group the reader computed is one of before May 2004: a row of a later
    // period (its own, else its document's posting day) takes the group of its
    // register and rate, as a posted one does.
    const QString period = QStringLiteral("CASE WHEN V.DATA_OKRESU > 0 THEN V.DATA_OKRESU ELSE N.DATA_BIEZACA END");
    // All three conditions matter: a group not marked as computed (GRUPA_WYLICZONA other than 1)
    // stays as it was read, so does one whose period is not after the limit, and where the rule
    // yields NULL the COALESCE keeps the row's own group.
    const QString group = QStringLiteral("CASE WHEN V.GRUPA_WYLICZONA = 1 AND %1 > %2 THEN COALESCE(%3, V.ID_GRUPY) ELSE V.ID_GRUPY END")
                              .arg(period, QString::number(posting::kVatGroupEraAfter),
                                   posting::vatGroupRuleSql(QStringLiteral("V.TYP_REJESTRU"), QStringLiteral("V.ID_STAWKI"), period));
    // Only batch and user are bound, so the group expression spliced into the SELECT must bring no
    // placeholder of its own. DATA_OKRESU is staged as read, even when it is 0: the document's
    // posting day stands in for it only while the group is chosen. The four features are cut to 10
    // characters.
    db.exec(QStringLiteral("INSERT INTO QJ_VAT (ID_FIRMY, ID_LATA_OBROT, ID_GRUPY, ID_STAWKI, ID_NAG_DOK, DATA_OKRESU, "
                           "TYP_REJESTRU, KOD_KONTRAHENTA, NAZWA, ADRES, NIP, KW_NETTO, KW_BRUTTO, KW_PODATKU, "
                           "CZY_SPRZEDAZ_ART21D, CECHA1, CECHA2, CECHA3, CECHA4) "
                           "SELECT N.ID_FIRMY, N.ID_LATA_OBROT, ") + group + QStringLiteral(", V.ID_STAWKI, N.ID_NAG_DOK, V.DATA_OKRESU, "
                           "V.TYP_REJESTRU, V.KOD_KONTRAHENTA, V.NAZWA, V.ADRES, V.NIP, V.KW_NETTO, V.KW_BRUTTO, V.KW_PODATKU, "
                           "V.CZY_SPRZEDAZ_ART21D, SUBSTR(V.WYROZNIK1, 1, 10), SUBSTR(V.WYROZNIK2, 1, 10), "
                           "SUBSTR(V.WYROZNIK3, 1, 10), SUBSTR(V.WYROZNIK4, 1, 10) "
                           "FROM QJ_TXT_VAT V JOIN QJ_NAG_DOK N ON N.ID_TRANSAKCJI = ? AND N.ID_DOKUMENTU_NOX = V.ID_NAG_DOK "
                           "WHERE V.ID_UZYTKOWNIKA = ? ORDER BY V.ID_QJ_TXT_VAT"),
            {batch, user});
}

// A settlement of rozrach.txt stands on exactly one line of poz_dok.txt: one
// that names no line, or an id several lines give, would be lost or doubled.
void refuseUntiedSettlements(Database &db, qint64 user)
{
    // Counts the posting lines that carry the settlement's line id. It refers to the alias R of
    // the outer query, and it is used there twice, as a result column and as the filter.
    const QString lines = QStringLiteral("(SELECT COUNT(*) FROM QJ_TXT_POZDOK P WHERE P.ID_UZYTKOWNIKA = R.ID_UZYTKOWNIKA "
                                         "AND P.ID_POZ_DOK = R.ID_QJ_TXT_POZDOK)");
    // A settlement without a line id compares with NULL, counts 0 lines and so is caught as well;
    // COALESCE shows its id as 0 in the message. The lowest line number is reported first.
    const auto untied = db.select(QStringLiteral("SELECT R.NR_LINII, COALESCE(R.ID_QJ_TXT_POZDOK, 0), %1 FROM QJ_TXT_ROZRACH R "
                                                 "WHERE R.ID_UZYTKOWNIKA = ? AND %1 <> 1 ORDER BY R.NR_LINII LIMIT 1")
                                      .arg(lines),
                                  {user});
    if (untied.isEmpty())
        return;
    // Both messages open with the line of rozrach.txt, so the user can find the settlement in the
    // file.
    const QString line = QStringLiteral("Plik \"rozrach.txt\", linia nr %1: ").arg(untied.value(0, 0).toLongLong());
    // The third column tells the two cases apart: 0 means no such line. As the query has already
    // left out a count of 1, whatever remains is 2 or more, the case of the last throw.
    if (untied.value(0, 2).toLongLong() == 0)
        throw SqlError(line + QStringLiteral("pozycji o identyfikatorze %1 nie ma w pliku poz_dok.txt.").arg(untied.value(0, 1).toLongLong()));
    throw SqlError(line + QStringLiteral("pozycja o identyfikatorze %1 występuje w pliku poz_dok.txt więcej niż raz.")
                              .arg(untied.value(0, 1).toLongLong()));
}

// Each settlement of rozrach.txt as an open entry of the staged line it names.
void stageSettlements(Database &db, qint64 batch, qint64 user)
{
    // Each join narrows the path from settlement to staged line: its line in the user's buffer,
    // that line's header within this batch, then the staged line under that header which kept the
    // id. The headers and lines must therefore be staged before. A settlement whose line was left
    // out for want of a document finds no header and is left out with it. The side is trimmed and
    // put in capitals, so " w " is stored as "W".
    db.exec(QStringLiteral("INSERT INTO QJ_ROZRACHUNEK (ID_POZ_DOK, NR_LINII, SYMBOL, OPIS, RODZAJ, NR_DOK, DATA_DOK, TERMIN_PLATNOSCI, "
                           "STRONA, KWOTA, KWOTA_W, SYM_WALUTY, CZY_KOREKTA) "
                           "SELECT Q.ID_POZ_DOK, R.NR_LINII, R.SYMBOL, R.OPIS, R.RODZAJ, R.NR_DOK, R.DATA_DOK, R.TERMIN_PLAT, "
                           "UPPER(TRIM(R.STRONA)), R.KWOTA, R.KWOTA_WAL, R.SYM_WAL, CASE WHEN R.CZY_KOREKTA <> 0 THEN 1 ELSE 0 END "
                           "FROM QJ_TXT_ROZRACH R JOIN QJ_TXT_POZDOK T ON T.ID_UZYTKOWNIKA = R.ID_UZYTKOWNIKA "
                           "AND T.ID_POZ_DOK = R.ID_QJ_TXT_POZDOK "
                           "JOIN QJ_NAG_DOK N ON N.ID_TRANSAKCJI = ? AND N.ID_DOKUMENTU_NOX = T.ID_NAG_DOK "
                           "JOIN QJ_POZ_DOK Q ON Q.ID_NAG_DOK = N.ID_NAG_DOK AND Q.ID_ROZRACHUNKU_NOX = R.ID_QJ_TXT_POZDOK "
                           "WHERE R.ID_UZYTKOWNIKA = ? ORDER BY R.ID_QJ_TXT_ROZRACH"),
            {batch, user});
}

// Lines that name a document (or employee) the set does not hold cannot be
// staged: each is named in the import log, and their number returned.
qint64 logRowsWithoutParent(Database &db, qint64 firm, qint64 user)
{
    // One row per file whose lines need a parent in another file. The texts are pieces of SQL, not
    // values: table goes in as a name, parentExists as a subquery.
    const struct {
        const char *file, *table, *missing;
        // Must compare with the alias T, which the FROM clause below gives to the table of the
        // orphans, and must keep to the same user, as the buffers hold rows of several.
        const char *parentExists;
    } orphans[] = {
        {"poz_dok.txt", "QJ_TXT_POZDOK", "dokumentu o identyfikatorze ' || CAST(T.ID_NAG_DOK AS VARCHAR(20)) || ' nie ma w pliku nag_dok.txt",
         "SELECT 1 FROM QJ_TXT_NAGDOK H WHERE H.ID_UZYTKOWNIKA = T.ID_UZYTKOWNIKA AND H.ID_NAG_DOK = T.ID_NAG_DOK"},
        {"vat.txt", "QJ_TXT_VAT", "dokumentu o identyfikatorze ' || CAST(T.ID_NAG_DOK AS VARCHAR(20)) || ' nie ma w pliku nag_dok.txt",
         "SELECT 1 FROM QJ_TXT_NAGDOK H WHERE H.ID_UZYTKOWNIKA = T.ID_UZYTKOWNIKA AND H.ID_NAG_DOK = T.ID_NAG_DOK"},
        {"prac_adresy.txt", "QJ_TXT_ADRESY_PRACOWNIKA",
         "pracownika o kodzie ' || CAST(T.KOD_PRACOWNIKA AS VARCHAR(20)) || ' nie ma w pliku prac.txt",
         "SELECT 1 FROM QJ_TXT_PRACOWNIK P WHERE P.ID_UZYTKOWNIKA = T.ID_UZYTKOWNIKA AND P.KOD_PRACOWNIKA = T.KOD_PRACOWNIKA"},
    };
    qint64 count = 0;
    for (const auto &o : orphans) {
        // The same condition feeds the log and the count, so the number returned agrees with the
        // rows named.
        const QString where = QStringLiteral("FROM %1 T WHERE T.ID_UZYTKOWNIKA = ? AND NOT EXISTS (%2)")
                                  .arg(QLatin1String(o.table), QLatin1String(o.parentExists));
        // The firm is bound before the user because its placeholder stands in the select list,
        // ahead of the one inside the WHERE.
        db.exec(QStringLiteral("INSERT INTO QJ_LOG_IMPORTU (NUMER_DOKUMENTU, KOMUNIKAT, ID_FIRMY) SELECT '', "
                               "'%1, linia ' || CAST(T.NR_LINII AS VARCHAR(20)) || ': pominięto wiersz – %2.', ? %3 ORDER BY T.NR_LINII")
                    .arg(QLatin1String(o.file), QString::fromUtf8(o.missing), where),
                {firm, user});
        count += db.scalar(QStringLiteral("SELECT COUNT(*) ") + where, {user}).toLongLong();
    }
    // Handed to the caller as POMINIETE; settlements are not part of this number.
    return count;
}

// Contractors, employees and assets carry the batch and the firm themselves; an address belongs to
// the batch only through its employee. For that reason the employees must be staged before the
// addresses, while the other statements do not depend on each other.
void stageMasterData(Database &db, qint64 batch, qint64 firm, qint64 user)
{
    // Flags are brought to 0 or 1: any non-zero number becomes 1, and a NULL fails the comparison
    // and becomes 0.
    db.exec(QStringLiteral("INSERT INTO QJ_KONTRAHENT (ID_TRANSAKCJI, ID_FIRMY, SYM_KRAJU, NAZWA, NAZWA_PELNA, ODBIORCA, "
                           "DOSTAWCA, NIP, REGON, PLATNIK_VAT, KOD_KONTRAHENTA, KOD_POCZTOWY, MIEJSCOWOSC, ULICA_LOKAL, "
                           "ADRES_WWW, NIPL) "
                           "SELECT ?, ?, T.SYM_KRAJU, T.NAZWA, T.NAZWA_PELNA, CASE WHEN T.ODBIORCA <> 0 THEN 1 ELSE 0 END, "
                           "CASE WHEN T.DOSTAWCA <> 0 THEN 1 ELSE 0 END, T.NIP, T.REGON, "
                           "CASE WHEN T.PLATNIK_VAT <> 0 THEN 1 ELSE 0 END, T.KOD_KONTRAHENTA, T.KOD_POCZTOWY, T.MIEJSCOWOSC, "
                           "T.ULICA_LOKAL, T.ADRES_WWW, T.NIPL FROM QJ_TXT_KONTRAHENT T WHERE T.ID_UZYTKOWNIKA = ? "
                           "ORDER BY T.ID_QJ_TXT_KONTRAHENT"),
            {batch, firm, user});

    // The count of inserted rows is passed to wroteRows as for the headers and lines, since the
    // next statement joins to this table.
    db.wroteRows(QStringLiteral("QJ_PRACOWNIK"),
                 db.execCount(QStringLiteral("INSERT INTO QJ_PRACOWNIK (ID_TRANSAKCJI, ID_FIRMY, KOD_PRACOWNIKA, NAZWISKO, NAZWISKO_RODOWE, "
                           "IMIE_1, IMIE_2, IMIE_OJCA, IMIE_MATKI, MIEJSCE_URODZ, DATA_URODZENIA, PLEC, PESEL, NIP, DOWOD, "
                           "WYDANY, DATA_WYDANIA, NR_EWIDENCYJNY) "
                           "SELECT ?, ?, T.KOD_PRACOWNIKA, T.NAZWISKO, T.NAZWISKO_RODOWE, T.IMIE_1, T.IMIE_2, T.IMIE_OJCA, "
                           "T.IMIE_MATKI, T.MIEJSCE_URODZ, T.DATA_URODZENIA, SUBSTR(T.PLEC, 1, 10), T.PESEL, T.NIP, T.DOWOD, "
                           "T.WYDANY, T.DATA_WYDANIA, T.NR_EWIDENCYJNY FROM QJ_TXT_PRACOWNIK T WHERE T.ID_UZYTKOWNIKA = ? "
                           "ORDER BY T.ID_QJ_TXT_PRACOWNIK"),
            {batch, firm, user}));

    // ID_PRACOWNIKA comes from the staged employee, found by code within this batch only, so
    // employees of earlier batches with the same code are not touched. An address whose code is
    // missing from prac.txt joins nothing; logRowsWithoutParent has named it by then.
    db.exec(QStringLiteral("INSERT INTO QJ_ADRESY_PRACOWNIKA (ID_PRACOWNIKA, DATA_OD, WOJEWODZTWO, POWIAT, GMINA, MIEJSCOWOSC, "
                           "KOD_POCZTOWY, POCZTA, ULICA, NR_DOMU, NR_LOKALU, TELEFON, FAKS, E_MAIL, SKRYTKA, AKTYWNY, "
                           "SYM_KRAJU, TYP_ADRESU) "
                           "SELECT E.ID_PRACOWNIKA, A.DATA_OD, A.WOJEWODZTWO, A.POWIAT, A.GMINA, A.MIEJSCOWOSC, A.KOD_POCZTOWY, "
                           "A.POCZTA, A.ULICA, A.NR_DOMU, A.NR_LOKALU, A.TELEFON, A.FAKS, A.E_MAIL, A.SKRYTKA, A.AKTYWNY, "
                           "A.SYM_KRAJU, A.TYP_ADRESU FROM QJ_TXT_ADRESY_PRACOWNIKA A JOIN QJ_PRACOWNIK E ON "
                           "E.ID_TRANSAKCJI = ? AND E.KOD_PRACOWNIKA = A.KOD_PRACOWNIKA WHERE A.ID_UZYTKOWNIKA = ? "
                           "ORDER BY A.ID_QJ_TXT_ADRESY_PRACOWNIKA"),
            {batch, user});

    db.exec(QStringLiteral("INSERT INTO QJ_MAJATEK (ID_TRANSAKCJI, ID_FIRMY, NRINWENT, TYP, NAZWA, DPRZYJ, DZAKUP) "
                           "SELECT ?, ?, T.NRINWENT, T.TYP, T.NAZWA, T.DPRZYJ, T.DZAKUP FROM QJ_TXT_MAJATEK T "
                           "WHERE T.ID_UZYTKOWNIKA = ? ORDER BY T.ID_QJ_TXT_MAJATEK"),
            {batch, firm, user});
}

// (firm, user, name, today, clock, data source, opening-balance flag) → the new batch.
Rows textToStaging(ProcedureCall &call)
{
    Database &db = call.db();
    // Arguments are read by position, so these numbers must follow the parameter list of the
    // registration at the end of the file.
    const qint64 firm = call.integer(0), user = call.integer(1), today = call.integer(3);
    const bool openingBalance = call.integer(6) != 0;
    // Both refusals come before the TRANSAKCJA row is inserted: a set that fails them throws while
    // no batch exists yet.
    refuseRepeatedDocuments(db, user);
    refuseUntiedSettlements(db, user);
    // Taken from today's date, this is the year for documents whose own posting day falls in no
    // year. It is 0 when the firm has no year begun by today.
    const qint64 year = yearOf(db, firm, today);
    // Opening-balance headers carry no dates: they stand on the first day of the year.
    qint64 fallbackDay = 0;
    // Outside an opening balance the fallback day stays 0, so a document with neither date is
    // staged with posting day 0 and takes the fallback year unless a year holds day 0.
    if (openingBalance) {
        fallbackDay = db.scalar(QStringLiteral("SELECT POCZATEK_ROKU FROM LATA_OBROTOWE WHERE ID_LATA_OBROT = ?"), {year})
                          .toLongLong();
        // Reached when no year was found, as the query then returns no row; the headers stand on
        // today's date instead.
        if (fallbackDay == 0)
            fallbackDay = today;
    }
    // The id returned here ties the whole set together, so this row has to exist before any
    // staging statement. The name is cut to 50 characters.
    const qint64 batch = db.insertReturningId(
        QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, CZAS, KONTEKST, ID_FIRMY, ID_QJ_ZRDANYCH) "
                       "VALUES (?, ?, ?, ?, ?, ?) RETURNING ID_TRANSAKCJI"),
        {call.text(2).left(50), today, call.integer(4), openingBalance ? kOpeningBalanceContext : kTextBatchContext, firm,
         call.integer(5)});
    // Reads only the user's buffer tables, so it reports the rows the inner joins of the staging
    // steps then leave out, whatever those steps have written.
    const qint64 withoutParent = logRowsWithoutParent(db, firm, user);
    // The order is fixed: settlements look up the lines that stageDocuments writes.
    stageDocuments(db, batch, firm, user, year, fallbackDay);
    stageSettlements(db, batch, user);
    stageMasterData(db, batch, firm, user);
    // POMINIETE lets the caller tell the user that rows were left out; their details are in
    // QJ_LOG_IMPORTU.
    return singleRow({QStringLiteral("ID_TRANSAKCJI"), QStringLiteral("POMINIETE")}, {batch, withoutParent});
}

// One opening-balance header per document id of the user's posting lines.
Rows openingBalanceHeaders(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 user = call.integer(0);
    // Checked before the delete below, so a call without posting lines fails and leaves the user's
    // headers as they were.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_TXT_POZDOK WHERE ID_UZYTKOWNIKA = ?"), {user}).toLongLong() == 0)
        throw SqlError(QStringLiteral("Brak pozycji bilansu otwarcia w pliku poz_dok.txt."));
    // Headers already in the buffer would repeat the ids generated next, and
    // refuseRepeatedDocuments would then turn the set down. This also makes a second call give the
    // same headers again.
    db.exec(QStringLiteral("DELETE FROM QJ_TXT_NAGDOK WHERE ID_UZYTKOWNIKA = ?"), {user});
    // Lines with document ids 1, 1 and 2 give two headers. The dates are 0 on purpose:
    // stageDocuments then falls back to the day textToStaging chose, the first day of the year
    // when its flag "bo" is set. The user is bound twice, once as the owner of the new rows and
    // once as the filter.
    db.exec(QStringLiteral("INSERT INTO QJ_TXT_NAGDOK (ID_UZYTKOWNIKA, NR_LINII, ID_NAG_DOK, KOD_KONTRAHENTA, NR_DOK_ORG, "
                           "DATA_DOK_ORG, DATA_OPER_GOSP, DATA_WPLYWU, TERMIN_PLATNOSCI, OPIS, NR_DOK_KORYG, CZY_KOREKTA, "
                           "KOD_TYPU_DOK, KOD_PACZKI, DATA_KSIEGOWANIA) "
                           "SELECT ?, 0, ID_NAG_DOK, 0, 'BO', 0, 0, 0, 0, 'Bilans otwarcia', '', 0, 'BO', 'BO', 0 "
                           "FROM QJ_TXT_POZDOK WHERE ID_UZYTKOWNIKA = ? GROUP BY ID_NAG_DOK ORDER BY ID_NAG_DOK"),
            {user, user});
    return {};
}

// The order of these names is the order of the positions textToStaging reads: "data" is argument
// 3, "bo" argument 6.
const ProcedureRegistrar textToStagingProcedure(
    {QStringLiteral("QJ_TXT_DO_QJ"),
     {QStringLiteral("id_firmy"), QStringLiteral("id_uzytkownika"), QStringLiteral("nazwa"), QStringLiteral("data"),
      QStringLiteral("czas"), QStringLiteral("id_qj_zrdanych"), QStringLiteral("bo")},
     textToStaging});

// For an opening balance this has to run before QJ_TXT_DO_QJ: without headers, the posting lines
// would be logged as having no document and left out.
const ProcedureRegistrar openingBalanceHeadersProcedure(
    {QStringLiteral("pr_qj_GenNagBOTxt"), {QStringLiteral("id_uzytkownika")}, openingBalanceHeaders});

} // namespace

} // namespace server
