/*
 * Fills the import tables with small, linked sets of rows for tests. Rows go in from parent to
 * child: a parent is inserted with RETURNING, and its new key is bound into the rows that hang on
 * it. One helper writes the QJ_ tables under a TRANSAKCJA row and returns the batch key; the other
 * writes the IMP_ tables under an IMP_TRANSAKCJA row and returns the document key. Neither opens a
 * transaction of its own.
 */
#pragma once

#include "platform/sql/Database.h"

#include <QString>

// Rows of the import's tables as the readers and the buffer write them.
namespace testsupport {

// A batch with one staged row in every table that hangs on it.
inline qint64 stageBatch(platform::sql::Database &db, const QString &name, qint64 source = 0)
{
    // Only the name and the source vary between calls. The codes below are fixed, so two batches
    // hold the same 7, 4, 9 and 3 and differ by their generated keys.
    const qint64 batch = db.insertReturningId(QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, CZAS, KONTEKST, ID_FIRMY, "
                                                             "ID_QJ_ZRDANYCH) VALUES (?, 77500, 100, 1, 1, ?) RETURNING ID_TRANSAKCJI"),
                                              {name, source});
    const qint64 document = db.insertReturningId(QStringLiteral("INSERT INTO QJ_NAG_DOK (ID_TRANSAKCJI, NR_DOK_ORG) VALUES (?, 'FV/1') "
                                                                "RETURNING ID_NAG_DOK"),
                                                 {batch});
    // Lines carry the document's key and not the batch's, so they are reached from the batch only
    // through QJ_NAG_DOK.
    const qint64 line = db.insertReturningId(QStringLiteral("INSERT INTO QJ_POZ_DOK (ID_NAG_DOK, KONTO_WN, KWOTA_WN) VALUES (?, '201-1', '10.00') "
                                                            "RETURNING ID_POZ_DOK"),
                                             {document});
    db.exec(QStringLiteral("INSERT INTO QJ_VAT (ID_NAG_DOK, KW_NETTO) VALUES (?, '8.13')"), {document});
    // Holds both the document and the line, and repeats the line's debit amount of 10.00 on side
    // 'WN'.
    db.exec(QStringLiteral("INSERT INTO QJ_MPK_DANE (ID_NAG_DOK, ID_POZ_DOK, STRONA, KWOTA) VALUES (?, ?, 'WN', '10.00')"),
            {document, line});
    db.exec(QStringLiteral("INSERT INTO QJ_BT_DANE (ID_POZ_DOK, TYP, KWOTA) VALUES (?, 'w', '10.00')"), {line});
    db.exec(QStringLiteral("INSERT INTO QJ_ROZLICZENIE (ID_TRANSAKCJI, KWOTA) VALUES (?, '5.00')"), {batch});
    // The contractor has two numbers: the code 7, fixed here, and the generated key. The contact
    // and bank account below use the generated key.
    const qint64 contractor = db.insertReturningId(QStringLiteral("INSERT INTO QJ_KONTRAHENT (ID_TRANSAKCJI, KOD_KONTRAHENTA, NAZWA) "
                                                                  "VALUES (?, 7, 'Alfa') RETURNING ID_KONTRAHENTA"),
                                                   {batch});
    db.exec(QStringLiteral("INSERT INTO QJ_KONTAKT (ID_KONTRAHENTA, NAZWISKO) VALUES (?, 'Nowak')"), {contractor});
    // The bank is given by its number 4, which matches the QJ_BANKI row of the same batch and not
    // a generated key.
    db.exec(QStringLiteral("INSERT INTO QJ_RACHUNEK_KONTRAHENTA (ID_KONTRAHENTA, NUMER_RACHUNKU, ID_BANKU) VALUES (?, '123', 4)"),
            {contractor});
    db.exec(QStringLiteral("INSERT INTO QJ_BANKI (ID_TRANSAKCJI, ID_BANKU, NAZWA) VALUES (?, 4, 'Bank')"), {batch});
    // The office likewise has its number 9 in ID_URZEDU and a generated key in ID_QJ_URZEDU.
    const qint64 office = db.insertReturningId(QStringLiteral("INSERT INTO QJ_URZEDY (ID_TRANSAKCJI, ID_URZEDU, NAZWA) VALUES (?, 9, 'US') "
                                                              "RETURNING ID_QJ_URZEDU"),
                                               {batch});
    // Despite the column's name, ID_URZEDU takes the office's generated key here, not the number
    // 9.
    db.exec(QStringLiteral("INSERT INTO QJ_RACHUNEK_URZEDU (ID_URZEDU, ID_TRANSAKCJI, NUMER_RACHUNKU) VALUES (?, ?, '999')"),
            {office, batch});
    const qint64 employee = db.insertReturningId(QStringLiteral("INSERT INTO QJ_PRACOWNIK (ID_TRANSAKCJI, KOD_PRACOWNIKA, NAZWISKO) "
                                                                "VALUES (?, 3, 'Kowal') RETURNING ID_PRACOWNIKA"),
                                                 {batch});
    // Here ID_URZEDU is the office's number 9, so this column and the one in QJ_RACHUNEK_URZEDU
    // must not be matched with each other.
    db.exec(QStringLiteral("INSERT INTO QJ_URZEDY_PRAC (ID_PRAC, ID_URZEDU, TYP_URZEDU) VALUES (?, 9, 'US')"), {employee});
    db.exec(QStringLiteral("INSERT INTO QJ_RACHUNEK_PRACOWNIKA (ID_PRACOWNIKA, NUMER_RACHUNKU) VALUES (?, '555')"), {employee});
    db.exec(QStringLiteral("INSERT INTO QJ_ADRESY_PRACOWNIKA (ID_PRACOWNIKA, MIEJSCOWOSC) VALUES (?, 'Radom')"), {employee});
    // A country is known by its symbol together with the batch, so each batch brings its own 'PL'
    // row.
    db.exec(QStringLiteral("INSERT INTO QJ_KRAJE (SYM_KRAJU, ID_TRANSAKCJI, NAZWA) VALUES ('PL', ?, 'Polska')"), {batch});
    db.exec(QStringLiteral("INSERT INTO QJ_MAJATEK (ID_TRANSAKCJI, NRINWENT, NAZWA) VALUES (?, 'ST/1', 'Samochód')"), {batch});
    return batch;
}

// A buffered document of a separate-database source, in a batch of its own, with
// its header values, two lines, a cost line and its VAT rates.
inline qint64 bufferDocument(platform::sql::Database &db, qint64 source, const QString &number)
{
    // Every call makes a new batch, so two documents of one source never share one.
    const qint64 batch = db.insertReturningId(
        QStringLiteral("INSERT INTO IMP_TRANSAKCJA (ID_QJ_ZRDANYCH) VALUES (?) RETURNING ID_TRANSAKCJI"), {source});
    // The source is stored on the document as well as on its batch, and both must agree. The
    // original id 7001 is the same for every call; the number tells documents apart.
    const qint64 document = db.insertReturningId(
        QStringLiteral("INSERT INTO IMP_NAG_DOK (ID_TRANSAKCJI, ID_QJ_ZRDANYCH, TYP_DOKUMENTU, RODZAJ_DOKUMENTU, NUMER_DOKUMENTU, "
                       "DATA_WYSTAWIENIA, UWAGI, ID_DOKUMENTU_ORYG) VALUES (?, ?, 'FV', 'H', ?, 81527, 'uwagi', 7001) "
                       "RETURNING ID_DOKUMENTU"),
        {batch, source, number});
    // The payment date 81541 lies 14 days after the issue date 81527.
    db.exec(QStringLiteral("INSERT INTO IMP_NAG_DOK_DANE (ID_DOKUMENTU, KOD_KONTRAHENTA, D_TERMIN_PLAT, D_BRUTTO, NAZWA) "
                           "VALUES (?, 17, 81541, '2061.00', 'Odbiorca')"),
            {document});
    // One statement serves both lines. The tax fits the rate in each: 23 percent of 1000.00 is
    // 230.00, and 8 percent of 200.00 is 16.00.
    const QString line = QStringLiteral("INSERT INTO IMP_POZ_DOK (ID_DOKUMENTU, ID_POZYCJI, P_NETTO, P_VAT, P_STAWKA) VALUES (?, ?, ?, ?, ?)");
    db.exec(line, {document, 1, QStringLiteral("1000.00"), QStringLiteral("230.00"), QStringLiteral("23")});
    db.exec(line, {document, 2, QStringLiteral("200.00"), QStringLiteral("16.00"), QStringLiteral("8")});
    db.exec(QStringLiteral("INSERT INTO IMP_VAT (ID_DOKUMENTU, ID_POZYCJI, ID_STAWKI, KW_NETTO, KW_PODATKU, TYP_REJESTRU) "
                           "VALUES (?, 1, 11, '1000.00', '230.00', 'S')"),
            {document});
    db.exec(QStringLiteral("INSERT INTO IMP_POZ_KOSZT (ID_DOKUMENTU, ID_POZYCJI, K_NAZWA, K_KWOTA) VALUES (?, 1, 'Transport', '50.00')"),
            {document});
    // The batch key is not handed back; a caller that needs it can read ID_TRANSAKCJI from the
    // document's row.
    return document;
}

} // namespace testsupport
