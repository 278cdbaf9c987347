/*
 * Checks the text exports against a small ledger that SetUp writes for a firm of its own,
 * comparing whole files with the text expected of them. The document export starts from the
 * documents a user has marked and follows their lines' accounts to contractors, employees and
 * fixed assets; the master data exports each write one file of the firm's records. Two tests make
 * a run fail, by a dropped table and by a missing folder, and look at what is left on disk. The
 * last test goes through the definition codes, where the firm, year and user come from the
 * program's globals and the file or folder from scripted dialogs.
 */
#include "support/Fixtures.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/export/TextExports.h"
#include "product/fanvor/Fanvor.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Codepage.h"
#include "platform/text/Date.h"

#include <QDir>

namespace {

using lusor1::TextExports;
using platform::text::Date;
using testsupport::dialogs;

// The ledger is written under this firm and year. kUser owns the marks the exports take, and kUser
// + 1 a mark they must pass over.
constexpr int kFirm = 77;
constexpr int kYear = 1;
constexpr int kUser = 5;

// Literals with Polish letters have to come through here or through fromUtf8: fromLatin1, which
// the helpers below use for plain codes and numbers, would turn each byte of such a letter into a
// character of its own.
QString u(const char *text) { return QString::fromUtf8(text); }

// A firm of its own with a small ledger: three documents, their lines, the
// cards the accounts lead to, and the marks of two users.
class TextExportsTest : public testsupport::DbTest, protected testsupport::ScratchFiles {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The browser's answer is shared by the whole process, so one set elsewhere is cleared
        // before the test starts.
        fanvor::setDocumentsAnswer({});
        // The full name holds a tab. The contractor export keeps it, while the document export
        // drops it and writes "AlfaSpółka", so the two expected texts differ.
        contractor(11, "Alfa", u("Alfa\tSpółka z o.o."), "1111111111");
        contractor(12, "Beta", "Beta S.A.", "2222222222");
        contractor(13, "Gamma", "Gamma sp.j.", "3333333333");
        employee(5, "Nowak", u("Mężczyzna"));
        employee(6, "Kowalska", "Kobieta");
        // The line break in the name must not reach the file, where it would split the record:
        // "Samochódosobowy" is expected. The asset goes in before the accounts because its
        // generated id becomes part of the account number 011-<id>.
        asset = db().insertReturningId(
            QStringLiteral("INSERT INTO MAJATEK (ID_FIRMY, NRINWENT, TYP, NAZWA, DPRZYJ, DZAKUP) VALUES (?, ?, ?, ?, ?, ?) "
                           "RETURNING ID_MAJATEK"),
            {kFirm, QStringLiteral("ST/1"), 2, u("Samochód\r\nosobowy"), Date::fromYmd(2026, 1, 10), Date::fromYmd(2026, 1, 5)});

        // The last argument sets both CZY_ROZRACH and CZY_DWUSALDOWE, which is why accounts 201
        // and 231 show a 1 in two places of the expected chart.
        synthetic(11, "A", 0);
        synthetic(100, "A", 0);
        synthetic(201, "R", 1);
        synthetic(231, "R", 1);
        // The synthetic account names the kind of card (SRODKI, KONTRAH, PRACOWN) and the analytic
        // one the card's id. Account 100 has no symbol, so lines booked on 100 lead to no card.
        account("011", 11, 1, u("Środki trwałe"), 0, "SRODKI");
        account(QStringLiteral("011-%1").arg(asset), 11, 2, u("Samochód"), asset);
        account("100", 100, 1, "Kasa", 0);
        account("100-1", 100, 2, u("Kasa główna"), 0);
        account("201", 201, 1, "Rozrachunki z odbiorcami", 0, "KONTRAH");
        account("201-12", 201, 2, "Beta", 12);
        account("231", 231, 1, "Rozrachunki z pracownikami", 0, "PRACOWN");
        account("231-5", 231, 2, "Nowak", 5);

        // The document type and the journal come before the documents, since document() writes
        // their ids into each header.
        type = db().insertReturningId(QStringLiteral("INSERT INTO TYP_DOK (ID_FIRMY, SYM_TYP_DOK, SYM_TYP_DOK_UZ, NAZ_TYP_DOK_UZ) "
                                                     "VALUES (?, 'FS', 'FS', 'Faktura') RETURNING ID_TYP_DOK"),
                                      {kFirm});
        journal = db().insertReturningId(QStringLiteral("INSERT INTO PACZKA (ID_FIRMY, ID_LATA_OBROT, KOD_PACZKI, OPIS_PACZKI) "
                                                        "VALUES (?, ?, 'SP', 'Sprzedaż') RETURNING ID_PACZKA"),
                                         {kFirm, kYear});
        docA = document(11, "FS/1", Date::fromYmd(2026, 3, 15), u("Sprzedaż\ttowaru"));
        // Day 0 stands for no date: the exported header leaves these date fields empty.
        docB = document(12, "FS/2", 0, "Korekta");
        docC = document(13, "FS/3", Date::fromYmd(2026, 3, 20), "Inna");
        // Only docA gets a settlement, and its due date goes into the header as 14-04-2026. docB
        // has none and shows 0 in that place.
        db().exec(QStringLiteral("INSERT INTO ROZRACHUNEK (ID_FIRMY, ID_NAG_DOK_F, TERMIN_PLATNOSCI, KWOTA) VALUES (?, ?, ?, 123)"),
                  {kFirm, docA, Date::fromYmd(2026, 4, 14)});
        // Across docA and docB, account 201-12 is named twice, as credit and as debit, and so is
        // 999-9, which the chart lacks. They prove that a card is written once and that the
        // missing account is told once. The id of the first line is kept for its budget
        // classification below.
        const qint64 lineA1 = line(docA, "201-12", "100", "123.40", "A1");
        line(docA, "231-5", "201-12", "10.00", "A2");
        line(docA, "999-9", QStringLiteral("011-%1").arg(asset), "5.5", "A3");
        line(docB, "999-9", "100", "1", "B1");
        line(docC, "201-12", "100", "7", "C1");
        // The one classification hangs on line A1, so bt_klasyf.txt has a single record while
        // poz_dok.txt has four.
        db().exec(QStringLiteral("INSERT INTO BT_DANE (ID_POZ_DOK, BT_KLASYFIKACJA, KWOTA, TYP, RODZAJ_WY, RODZAJ_K, RODZAJ_Z, "
                                 "RODZAJ_D, RODZAJ_WP, RODZAJ_X) VALUES (?, '600-60016-4270', 123.4, 'W', 1, 1, 0, 0, 0, 1)"),
                  {lineA1});
        db().exec(QStringLiteral("INSERT INTO VAT_STAWKI (ID_STAWKI, NAZWA) VALUES (23, '23%')"));
        db().exec(QStringLiteral("INSERT INTO VAT (ID_FIRMY, ID_LATA_OBROT, ID_NAG_DOK, ID_GRUPY, ID_STAWKI, TYP_REJESTRU, DATA_OKRESU, "
                                 "KW_NETTO, KW_PODATKU, KW_BRUTTO, ID_KONTR, NAZWA, NIP, ID_VAT_GRUPY_ZNACZNIK, CECHA1, SYM_WALUTY) "
                                 "VALUES (?, ?, ?, 3, 23, 'S', ?, 100, 23, 123, 11, 'Alfa', '1111111111', 1, 'X', 'PLN')"),
                  {kFirm, kYear, docA, Date::fromYmd(2026, 3, 1)});
        // kUser marks docA and docB, the other user docC. An export that ignored the user would
        // write three headers instead of two.
        mark(kUser, docA);
        mark(kUser, docB);
        mark(kUser + 1, docC);
    }
    void TearDown() override
    {
        // The last test installs an answer that captures its local variables by reference, so it
        // must not outlive that test.
        fanvor::setDocumentsAnswer({});
        DbTest::TearDown();
    }

    // ODBIORCA is 1 and DOSTAWCA 0, so an export that swapped the two neighbouring fields would
    // not match the expected text.
    void contractor(int code, const char *name, const QString &fullName, const char *nip)
    {
        db().exec(QStringLiteral("INSERT INTO KONTRAHENT (ID_FIRMY, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, NIP, SYM_KRAJU, ODBIORCA, "
                                 "DOSTAWCA, PLATNIK_VAT, MIEJSCOWOSC) VALUES (?, ?, ?, ?, ?, 'PL', 1, 0, 1, 'Kraków')"),
                  {kFirm, code, QString::fromUtf8(name), fullName, QString::fromLatin1(nip)});
    }
    void employee(int code, const char *surname, const QString &sex)
    {
        db().exec(QStringLiteral("INSERT INTO PRACOWNIK (ID_FIRMY, KOD_PRACOWNIKA, NAZWISKO, IMIE_1, DATA_URODZENIA, PLEC, PESEL) "
                                 "VALUES (?, ?, ?, 'Jan', ?, ?, '80010112345')"),
                  {kFirm, code, QString::fromUtf8(surname), Date::fromYmd(1980, 1, 1), sex});
    }
    // The remaining flags are fixed: CZY_ZEROWE_SALDO is 1, the others 0.
    void synthetic(int number, const char *type, int settlements)
    {
        db().exec(QStringLiteral("INSERT INTO KONTA_SYNT (ID_FIRMY, ID_LATA_OBROT, NR_KONTA_SYN, TYP_KONTA, CZY_ROZRACH, "
                                 "CZY_WIELOLETNIE, CZY_WALUTOWE, CZY_ZEROWE_SALDO, CZY_DWUSALDOWE, CZY_MPK) VALUES (?, ?, ?, ?, ?, 0, 0, 1, ?, 0)"),
                  {kFirm, kYear, number, QString::fromLatin1(type), settlements, settlements});
    }
    // The card symbol stands on the synthetic account, as the ledger keeps it.
    void account(const QString &number, int synthetic, int level, const QString &name, qint64 card, const char *symbol = nullptr)
    {
        db().exec(QStringLiteral("INSERT INTO WARTOSCI_KONT (ID_FIRMY, ID_LATA_OBROT, NR_KONTA, NR_KONTA_SYN, POZIOM_ANAL, NAZWA_KONTA, "
                                 "ID_KARTOTEKI, SYMBOL_KARTOTEKI) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {kFirm, kYear, number, synthetic, level, name, card, symbol ? QVariant(QString::fromLatin1(symbol)) : QVariant()});
    }
    // Lets the fixture pass plain literals. The number goes through fromLatin1, so this overload
    // suits digits and dashes only.
    void account(const char *number, int synthetic, int level, const QString &name, qint64 card, const char *symbol = nullptr)
    {
        account(QString::fromLatin1(number), synthetic, level, name, card, symbol);
    }
    // One day fills four dates, while DATA_WPLYWU is fixed at 0. That is the empty field between
    // the two dates and the due date in docA's expected header.
    qint64 document(int contractor, const char *number, int day, const QString &description)
    {
        return db().insertReturningId(
            QStringLiteral("INSERT INTO NAG_DOK (ID_FIRMY, ID_LATA_OBROT, ID_TYP_DOK, ID_PACZKA, KON_ID, NR_DOK_ORG, DATA_DOK_ORG, "
                           "DATA_OPER_GOSP, DATA_WPLYWU, DATA_KSIEG, DATA_OKRESU, OPIS_DOK, CZY_KOREKTA) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, 0) RETURNING ID_NAG_DOK"),
            {kFirm, kYear, type, journal, contractor, QString::fromLatin1(number), day, day, day, day, description});
    }
    // The same amount is stored on both sides, credit before debit as in the exported line.
    // Amounts are passed as text, so no binary fraction comes between the test's number and the
    // database.
    qint64 line(qint64 document, const QString &credit, const QString &debit, const char *amount, const char *text)
    {
        return db().insertReturningId(
            QStringLiteral("INSERT INTO POZ_DOK (ID_NAG_DOK, KONTO_MA, KONTO_WN, KWOTA_MA, KWOTA_WN, TRESC_POZ_DOK) "
                           "VALUES (?, ?, ?, ?, ?, ?) RETURNING ID_POZ_DOK"),
            {document, credit, debit, QString::fromLatin1(amount), QString::fromLatin1(amount), QString::fromLatin1(text)});
    }
    qint64 line(qint64 document, const char *credit, const char *debit, const char *amount, const char *text)
    {
        return line(document, QString::fromLatin1(credit), QString::fromLatin1(debit), amount, text);
    }
    // Marks go through the database procedure under the documents browser's number, the same key
    // the tests use when they clear them.
    void mark(int user, qint64 document)
    {
        db().call(QStringLiteral("KB_TlvZaznacz"), {user, fanvor::kDocumentsBrowser, document});
    }

    // The files are written in Windows-1250, so they are decoded before being compared with
    // Unicode text. Where the bytes themselves matter, the tests use contents().
    QString file(const QString &name) const { return platform::text::fromWindows1250(contents(path(name))); }
    QString file(const char *name) const { return file(QString::fromLatin1(name)); }
    // Each call makes a new object, so two runs within a test share the database and the folder
    // but not the exporter.
    TextExports exports() { return TextExports(db(), kFirm, kYear, kUser); }
    // QDir sorts by name unless told otherwise, so the result can be compared with an alphabetical
    // list.
    QStringList folderEntries() const { return QDir(dir.path()).entryList(QDir::Files); }

    // These ids are given out by the database and differ between runs, so the expected texts
    // insert them instead of quoting numbers.
    qint64 asset = 0, type = 0, journal = 0, docA = 0, docB = 0, docC = 0;
};

TEST_F(TextExportsTest, DocumentExportWritesTheMarkedDocumentsAndEachCardOnceInOrderOfFirstUse)
{
    // 999-9 is no account of the chart: told once, though two lines name it.
    dialogs().expectMessage(QStringLiteral("999-9"));
    ASSERT_TRUE(exports().documents(dir.path()));

    const QString a = QString::number(docA), b = QString::number(docB);
    // The tab in docA's description is dropped, giving "Sprzedażtowaru". Header dates are written
    // as day-month-year, and docB shows how the missing ones look.
    EXPECT_EQ(file("nag_dok.txt"),
              a + u(";11;FS/1;15-03-2026;15-03-2026;;14-04-2026;Sprzedażtowaru;;0;FS;SP;15-03-2026;\r\n") + b
                  + u(";12;FS/2;;;;0;Korekta;;0;FS;SP;;\r\n"));
    // The header's contractors first, then those the accounts lead to; 12 only once.
    EXPECT_EQ(file("kontrah.txt"), u("PL;Alfa;AlfaSpółka z o.o.;1;0;1111111111;;1;11;;Kraków;;;\r\n"
                                     "PL;Beta;Beta S.A.;1;0;2222222222;;1;12;;Kraków;;;\r\n"));
    // Unlike the header's dates, the birth date goes out as the stored day number, and so do the
    // two dates of the fixed asset below. The expected text is therefore built from Date::fromYmd.
    EXPECT_EQ(file("prac.txt"), QStringLiteral("5;Nowak;;Jan;;;;;%1;1;80010112345;;;;0;;\r\n").arg(Date::fromYmd(1980, 1, 1)));
    EXPECT_EQ(file("majatek.txt"), QStringLiteral("ST/1;2;Samochódosobowy;%1;%2;%3;\r\n")
                                       .arg(Date::fromYmd(2026, 1, 10))
                                       .arg(Date::fromYmd(2026, 1, 5))
                                       .arg(asset));
    // Three lines of docA and one of docB. The last line break is followed by an empty piece,
    // which SkipEmptyParts drops; with it the count would be 5. The size is asserted because
    // lines[3] is read next.
    const QStringList lines = file("poz_dok.txt").split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(a + QStringLiteral(";201-12;100;123.40;123.40;0.00;0.00;;;A1;"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[3].startsWith(b + QStringLiteral(";999-9;100;1.00;"))) << lines[3].toStdString();
    // The record starts with the id of its line, which the test does not quote, so only the rest
    // is compared. The amount 123.4 is written with two decimals.
    EXPECT_TRUE(file("bt_klasyf.txt").endsWith(QStringLiteral(";600-60016-4270;123.40;W;1;1;0;0;0;1;\r\n")));
    // The amounts come as net, gross, tax (100, 123, 23), not in the order of the insert. The 3
    // and 2026 after the group are the month and year of the period date, 1 March 2026.
    EXPECT_EQ(file("vat.txt"), QStringLiteral("23%;%1;S;3;11;Alfa;;1111111111;100.00;123.00;23.00;3;2026;0;0;1;X;;;;0.00;0.00;0.00;PLN;"
                                              "0.00;0;0;;\r\n")
                                   .arg(a));
    EXPECT_EQ(folderEntries(), QStringList({"bt_klasyf.txt", "kontrah.txt", "majatek.txt", "nag_dok.txt", "poz_dok.txt", "prac.txt",
                                            "vat.txt"}));

    // A second run takes only what is marked now, none of the first run's records.
    db().call(QStringLiteral("KB_TlvOdznaczAll"), {kUser, fanvor::kDocumentsBrowser});
    // The other user's document, now marked by kUser. Its line books on 201-12 and 100, so it
    // brings contractor 12 but no employee and no asset.
    mark(kUser, docC);
    ASSERT_TRUE(exports().documents(dir.path()));
    EXPECT_TRUE(file("nag_dok.txt").startsWith(QString::number(docC) + QStringLiteral(";13;FS/3;")));
    EXPECT_EQ(file("kontrah.txt").count(QStringLiteral("\r\n")), 2); // 13 from the header, 12 from 201-12
    EXPECT_TRUE(file("kontrah.txt").startsWith(QStringLiteral("PL;Gamma;")));
    // The first run filled these two files. They have to be rewritten as empty, or the folder
    // would mix records of two runs.
    EXPECT_EQ(file("prac.txt"), QString());
    EXPECT_EQ(file("vat.txt"), QString());
}

TEST_F(TextExportsTest, WithoutMarksAllSevenFilesAreWrittenEmpty)
{
    db().call(QStringLiteral("KB_TlvOdznaczAll"), {kUser, fanvor::kDocumentsBrowser});
    ASSERT_TRUE(exports().documents(dir.path()));
    // The count shows that the files exist, the loop that each holds not a single byte.
    EXPECT_EQ(folderEntries().size(), 7);
    for (const QString &name : TextExports::documentFiles())
        EXPECT_EQ(contents(path(name)), QByteArray()) << name.toStdString();
}

TEST_F(TextExportsTest, MasterDataExportsWriteTheFirmsRecords)
{
    const int born = Date::fromYmd(1980, 1, 1);
    // The export to run is held as a pointer to a member, so one loop serves the four of them. In
    // the chart, number 011 keeps its leading zero although the synthetic number is stored as 11,
    // and each synthetic account stands directly before its analytic one.
    const struct {
        bool (TextExports::*run)(const QString &);
        const char *file;
        QString expected;
    } cases[] = {
        {&TextExports::contractors, "k.txt",
         u("PL;Alfa;Alfa\tSpółka z o.o.;1;0;1111111111;;1;11;;Kraków;;;\r\nPL;Beta;Beta S.A.;1;0;2222222222;;1;12;;Kraków;;;\r\n"
           "PL;Gamma;Gamma sp.j.;1;0;3333333333;;1;13;;Kraków;;;\r\n")},
        // Only "Mężczyzna" is a man; any other text, or none, gives 0.
        {&TextExports::employees, "p.txt",
         QStringLiteral("5;Nowak;;Jan;;;;;%1;1;80010112345;;;;0;;\r\n6;Kowalska;;Jan;;;;;%1;0;80010112345;;;;0;;\r\n").arg(born)},
        {&TextExports::fixedAssets, "s.txt",
         QStringLiteral("ST/1;2;Samochódosobowy;%1;%2;%3;\r\n").arg(Date::fromYmd(2026, 1, 10)).arg(Date::fromYmd(2026, 1, 5)).arg(asset)},
        // Synthetic accounts with their type and flags, analytic ones with the card symbol only.
        {&TextExports::chartOfAccounts, "pk.txt",
         u("S;011;Środki trwałe;;A;0;0;0;1;0;0;\r\nA;011-%1;Samochód;;;0;0;0;0;0;0;\r\nS;100;Kasa;;A;0;0;0;1;0;0;\r\n"
           "A;100-1;Kasa główna;;;0;0;0;0;0;0;\r\nS;201;Rozrachunki z odbiorcami;;R;1;0;0;1;1;0;\r\n"
           "A;201-12;Beta;;;0;0;0;0;0;0;\r\nS;231;Rozrachunki z pracownikami;;R;1;0;0;1;1;0;\r\nA;231-5;Nowak;;;0;0;0;0;0;0;\r\n")
             .arg(asset)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // The inner parentheses are needed: a call binds tighter than .* and would otherwise be
        // applied to c.run.
        ASSERT_TRUE((exports().*c.run)(path(QString::fromLatin1(c.file))));
        EXPECT_EQ(file(c.file), c.expected);
    }
}

TEST_F(TextExportsTest, AFailedStatementWarnsAndWritesNothing)
{
    // BT_DANE is needed for just one of the seven files, so the failure strikes when other data
    // has already been read: the warning about 999-9 is still expected first.
    db().exec(QStringLiteral("DROP TABLE BT_DANE"));
    // Stands in the way of the first file of the set. A run that wrote its files one by one while
    // reading would have replaced it before the statement failed.
    put(path(QStringLiteral("nag_dok.txt")), "old\r\n");

    dialogs().expectMessage(QStringLiteral("999-9"));
    // No wording is given here, since the text comes from the database driver.
    dialogs().expectMessage(QString()); // the driver's text
    EXPECT_FALSE(exports().documents(dir.path()));
    EXPECT_EQ(folderEntries(), QStringList{"nag_dok.txt"});
    EXPECT_EQ(contents(path(QStringLiteral("nag_dok.txt"))), QByteArray("old\r\n"));

    // The same rule for a single-file export: a failed read must not leave even an empty file
    // behind.
    db().exec(QStringLiteral("DROP TABLE MAJATEK"));
    dialogs().expectMessage(QString());
    EXPECT_FALSE(exports().fixedAssets(path(QStringLiteral("s.txt"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("s.txt"))));
}

TEST_F(TextExportsTest, AFolderThatCannotBeWrittenLeavesNoFile)
{
    // The account warning comes before the file error, so the data is read before the folder is
    // tried.
    dialogs().expectMessage(QStringLiteral("999-9"));
    dialogs().expectMessage(QStringLiteral("Nie można zapisać pliku"));
    // The folder does not exist and is not created for the user: the scratch folder holds no files
    // afterwards.
    EXPECT_FALSE(exports().documents(path(QStringLiteral("brak/katalogu"))));
    EXPECT_TRUE(folderEntries().isEmpty());
}

TEST_F(TextExportsTest, TheDefinitionCodePicksTheExportAndItsDialog)
{
    // The call takes just a code and a name, so the firm, year and user have to be in the globals
    // before the first export runs.
    vessa::DANE_ID_FIRMY = kFirm;
    vessa::DANE_LATA_OBROTOWE = kYear;
    vessa::DANE_ID_UZYTKOWNIKA_NR = kUser;
    int browserCalls = 0;
    int browserAnswer = 0;
    // Plays the documents browser: 0 means left without confirming, 1 confirmed. The counter shows
    // whether it was opened at all.
    fanvor::setDocumentsAnswer([&](const QString &mode) {
        EXPECT_EQ(mode, QStringLiteral("1"));
        ++browserCalls;
        return browserAnswer;
    });

    // Goes in as the proposed name and comes back as the file or folder that was chosen.
    QString name = path(QStringLiteral("k.txt"));
    // An unknown code is refused with no dialog queued for it. The next check shows that upper and
    // lower case count, for the same letters in capitals are not recognised.
    EXPECT_FALSE(lusor1::runBuiltInTextExport(QStringLiteral("txt_ExpInny_1_0"), name));
    EXPECT_FALSE(lusor1::isBuiltInTextExport(QStringLiteral("TXT_EXPKONTRAH_1_0")));

    // An empty name is how the scripted file dialog reports a cancel.
    dialogs().expectFile(QString()); // cancelled: nothing written
    EXPECT_FALSE(lusor1::runBuiltInTextExport(QStringLiteral("txt_ExpKontrah_1_0"), name));
    dialogs().expectFile(path(QStringLiteral("kontrahenci.txt")));
    dialogs().expectMessage(QStringLiteral("Zapisano 3 kontrahentów do pliku „%1”.").arg(path(QStringLiteral("kontrahenci.txt"))));
    EXPECT_TRUE(lusor1::runBuiltInTextExport(QStringLiteral("txt_ExpKontrah_1_0"), name));
    EXPECT_EQ(name, path(QStringLiteral("kontrahenci.txt")));
    // Three dialogs so far: the cancelled one, the one that chose the file, and the closing
    // message. Index 1 is therefore the second file dialog.
    ASSERT_EQ(dialogs().shown().size(), 3);
    EXPECT_EQ(dialogs().shown().at(1).file.caption, QStringLiteral("Zapisz plik"));
    EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Information);
    EXPECT_EQ(folderEntries(), QStringList{"kontrahenci.txt"});

    // Documents: the browser left without confirming asks nothing more.
    EXPECT_FALSE(lusor1::runBuiltInTextExport(QStringLiteral("txt_ExpDokumentyXV_1_0"), name));
    EXPECT_EQ(browserCalls, 1);
    // Now the browser confirms, so the folder dialog does appear. It is cancelled, and again
    // nothing is written.
    browserAnswer = 1;
    dialogs().expectFile(QString());
    EXPECT_FALSE(lusor1::runBuiltInTextExport(QStringLiteral("txt_ExpDokumentyXV_1_0"), name));
    EXPECT_EQ(dialogs().shown().last().file.caption, QStringLiteral("Wybierz katalog plików"));
    EXPECT_EQ(folderEntries(), QStringList{"kontrahenci.txt"});

    // Queued in the order they come up: the folder, the warning about the account, the closing
    // summary.
    dialogs().expectFile(dir.path());
    dialogs().expectMessage(QStringLiteral("999-9"));
    dialogs().expectMessage(QStringLiteral("Zapisano "));
    EXPECT_TRUE(lusor1::runBuiltInTextExport(QStringLiteral("txt_ExpDokumentyXV_1_0"), name));
    // The counts follow from the fixture: two marked documents with 3 + 1 lines, contractors 11
    // and 12, and one each of the rest.
    EXPECT_EQ(dialogs().shown().last().message.text,
              QStringLiteral("Zapisano 2 dokumenty do folderu „%1”.|Pozycje dokumentów: 4|Klasyfikacja budżetowa: 1|Rejestr VAT: 1|"
                             "Kontrahenci: 2|Pracownicy: 1|Środki trwałe: 1")
                  .arg(dir.path()));
    EXPECT_EQ(name, dir.path());
    // The seven document files and kontrahenci.txt from the earlier step.
    EXPECT_EQ(folderEntries().size(), 8);
}

} // namespace
