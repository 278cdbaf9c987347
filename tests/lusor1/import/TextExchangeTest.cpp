/*
 * Drives the text exchange from the user's side: the export of a firm's data to line files, the
 * paged import window, the run window with its timer, and the windows that show an import's
 * results and remarks. TextExchangeTest builds a small firm in the test database and sets the
 * global firm, year and user, which the windows are not given as arguments. Dialogs are scripted,
 * so an expected message must be registered before the click that raises it. Import pages go from
 * 2 over 3 and 4 and back to 2, while a chart import runs straight from page 2. DemoRoundTripTest
 * joins both directions by exporting one firm and importing the files into another.
 */
#include "support/Fixtures.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/import/MasterDataImport.h"
#include "lusor1/import/TextExchangeExport.h"
#include "lusor1/import/TextExchangeWindow.h"
#include "lusor1/import/TextImportResults.h"
#include "lusor1/common/WindowServices.h"
#include "product/fanvor/Fanvor.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Codepage.h"
#include "platform/text/Date.h"
#include "platform/ui/BrowseList.h"
#include "platform/ui/LineFaultBoxes.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>

using lusor1::TextExchangeExport;
using lusor1::TextExchangeWindow;
using platform::text::Date;
using testsupport::dialogs;

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

// These are database keys: kYear is the id of a financial year and not a calendar year. Tests use
// kUser + 1 as a second user whose marks and rows must stay out of the results.
constexpr int kFirm = 31;
constexpr int kYear = 3;
constexpr int kUser = 8;

} // namespace

TEST(TextExchangeFileName, TxtIsAppendedUnlessTheNameEndsInExactlyTxt)
{
    // The comparison respects case, so "plan.TXT" gets a second extension. Blanks at the end are
    // removed first, and only the very end of the name counts: "a.txt.bak" becomes
    // "a.txt.bak.txt".
    const struct {
        const char *chosen, *used;
    } cases[] = {{"/tmp/plan", "/tmp/plan.txt"},         {"/tmp/plan.txt", "/tmp/plan.txt"},
                 {"/tmp/plan.TXT", "/tmp/plan.TXT.txt"}, {"/tmp/plan.txt  ", "/tmp/plan.txt"},
                 {"/tmp/a.txt.bak", "/tmp/a.txt.bak.txt"}};
    for (const auto &c : cases)
        EXPECT_EQ(lusor1::withTextExtension(u(c.chosen)), u(c.used)) << c.chosen;
}

// A firm of its own with a small ledger: documents whose accounts lead to
// contractors, an employee and an asset, cost-centre splits, budget
// classification, user cards and VAT rows, and the marks of two users.
class TextExchangeTest : public testsupport::DbTest, protected testsupport::ScratchFiles {
protected:
    // The firm, year and user are process-wide and have to be set before a window is built. The
    // documents answer stands in for the user confirming the document browser, 1 meaning
    // confirmed. The two remembered names outlive a window, so a name left by one test would
    // otherwise appear in the next one's entry field.
    void SetUp() override
    {
        DbTest::SetUp();
        vessa::DANE_ID_FIRMY = kFirm;
        vessa::DANE_LATA_OBROTOWE = kYear;
        vessa::DANE_ID_UZYTKOWNIKA_NR = kUser;
        fanvor::setDocumentsAnswer([](const QString &) { return 1; });
        lusor1::textExchangeExportName().clear();
        lusor1::textExchangeImportName().clear();
    }
    void TearDown() override
    {
        // The answer is a process-wide hook too and is removed here, so that it does not reach
        // tests of other fixtures.
        fanvor::setDocumentsAnswer({});
        DbTest::TearDown();
    }
    // What the user reads after a contractors' import of the file through the
    // window with NIP as the match field: the result window's and the
    // report's category boxes, and the line numbers the report lists as errors.
    struct Outcome {
        QStringList results, remarks, refusedLines;
    };
    // Takes the window from page 2 to the end of an import. The run happens inside the last
    // nextClicked(), so the caller must have scripted its messages before calling this. Both
    // outcome windows are read from within the opener, and the refused lines are then taken from
    // the KOMUNIKAT table, where the remarks are kept.
    Outcome importContractors(const QString &file)
    {
        Outcome outcome;
        TextExchangeWindow window(QStringLiteral("import"), lusor1::windowServices());
        // The opener replaces the opening of the results window and gets the context under which
        // the remarks are stored. It holds a reference to outcome, which is declared before the
        // window and so outlives it.
        window.setResultsOpener([&outcome](const QString &context) {
            using Window = lusor1::TextImportOutcomeWindow;
            Window results(Window::Kind::Results, context, lusor1::windowServices());
            Window remarks(Window::Kind::Remarks, context, lusor1::windowServices());
            // Both windows have three boxes in a fixed order: added, updated and skipped for the
            // results; errors, warnings and information for the remarks. Their texts carry the
            // counts, such as "Dodane 2".
            for (int i = 0; i < 3; ++i) {
                outcome.results << results.categoryBox(i)->text();
                outcome.remarks << remarks.categoryBox(i)->text();
            }
        });
        window.setImportKind(TextExchangeWindow::ImportContractors);
        window.importNameEntry()->setText(file);
        window.nextClicked();
        // Row 1 of the available fields is NIP; the test of the import pages checks that order.
        // Moving it to the chosen fields is what lets page 3 be left.
        window.availableFields()->setCurrentRow(1);
        window.moveRight();
        window.nextClicked();
        EXPECT_EQ(window.page(), 4);
        // On page 4 this starts the run and comes back when the run has ended, so the rows can be
        // queried straight away.
        window.nextClicked();
        // TEKST1 holds the line number and TEKST6 the category. Ordering by the id gives the
        // remarks in the order they were written, which the tests compare with the order of lines
        // in the file.
        for (const auto &row : db().select(QStringLiteral("SELECT TEKST1 FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = ? AND KONTEKST = ? "
                                                          "AND TEKST6 = ? ORDER BY ID_KOMUNIKATU"),
                                           {kUser, QStringLiteral("import_txt_kontrah"), u("Błąd")})
                                   .rows)
            outcome.refusedLines << row.value(0).toString();
        return outcome;
    }
    // The NIP is made from the code: 11 repeated five times is 1111111111. Only a two-digit code
    // gives ten digits this way, and the import tests rely on these numbers to match a line with
    // its contractor.
    void contractor(int code, const char *name, const char *fullName)
    {
        const QString nip = QString::number(code).repeated(5);
        db().exec(QStringLiteral("INSERT INTO KONTRAHENT (ID_FIRMY, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, NIP, NIPL, SYM_KRAJU, ODBIORCA) "
                                 "VALUES (?, ?, ?, ?, ?, ?, 'PL', 1)"),
                  {kFirm, code, u(name), u(fullName), nip, nip});
    }
    // A null card stores NULL as the card symbol. In the ledger the synthetic account at level 1
    // names the kind of card, and the accounts at level 2 below it hold the id of the card itself.
    void account(const QString &number, int synthetic, int level, const char *card, qint64 cardId)
    {
        db().exec(QStringLiteral("INSERT INTO WARTOSCI_KONT (ID_FIRMY, ID_LATA_OBROT, NR_KONTA, NR_KONTA_SYN, POZIOM_ANAL, NAZWA_KONTA, "
                                 "SYMBOL_KARTOTEKI, ID_KARTOTEKI) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {kFirm, kYear, number, synthetic, level, QStringLiteral("Konto ") + number, card ? QVariant(u(card)) : QVariant(),
                   cardId});
    }
    // Needs m_type and m_journal, so the ledger creates both before its first document. One date
    // fills all three date columns, 0 standing for no date. The description ends in a tab on
    // purpose: the exported text must come out without it.
    qint64 document(int contractorCode, const char *number, int date)
    {
        return db().insertReturningId(
            QStringLiteral("INSERT INTO NAG_DOK (ID_FIRMY, ID_LATA_OBROT, ID_TYP_DOK, ID_PACZKA, KON_ID, NR_DOK_ORG, DATA_DOK_ORG, "
                           "DATA_OPER_GOSP, DATA_KSIEG, OPIS_DOK, CZY_KOREKTA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0) RETURNING ID_NAG_DOK"),
            {kFirm, kYear, m_type, m_journal, contractorCode, u(number), date, date, date, u("Opis dokumentu\t")});
    }
    // The same amount goes to the debit and the credit side. The returned id is what cost-centre
    // splits, budget rows and user cards hang on.
    qint64 line(qint64 document, const QString &debit, const QString &credit, const char *amount)
    {
        return db().insertReturningId(QStringLiteral("INSERT INTO POZ_DOK (ID_NAG_DOK, KONTO_WN, KONTO_MA, KWOTA_WN, KWOTA_MA, "
                                                     "TRESC_POZ_DOK) VALUES (?, ?, ?, ?, ?, 'Pozycja') RETURNING ID_POZ_DOK"),
                                      {document, debit, credit, u(amount), u(amount)});
    }
    // The mark is stored for browser 1, the one whose marks the export of documents goes by.
    void mark(int user, qint64 document)
    {
        db().exec(QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU) VALUES (?, 1, ?)"), {user, document});
    }
    // The ledger: A (contractor 12, lines to 202-11 and 202-12, employee 231-5,
    // asset 011-x), B (contractor 11, no date), C unmarked (contractor 13).
    void ledger()
    {
        // The tab after Alfa's full name is there to be dropped by the export, like the line break
        // after the asset's name below.
        contractor(11, "Alfa", "Alfa Spółka z o.o.\t");
        contractor(12, "Beta", "Beta S.A.");
        contractor(13, "Gamma", "Gamma sp.j.");
        // The sex is left empty, which the export must turn into 0 instead of an empty field.
        db().exec(QStringLiteral("INSERT INTO PRACOWNIK (ID_FIRMY, KOD_PRACOWNIKA, NAZWISKO, IMIE_1, PLEC) VALUES (?, 5, 'Nowak', 'Jan', '')"),
                  {kFirm});
        const qint64 asset = db().insertReturningId(
            QStringLiteral("INSERT INTO MAJATEK (ID_FIRMY, NRINWENT, TYP, NAZWA, DPRZYJ, DZAKUP) VALUES (?, 'ST/1', 2, ?, ?, ?) "
                           "RETURNING ID_MAJATEK"),
            {kFirm, u("Samochód osobowy\r\n"), Date::fromYmd(2026, 1, 10), Date::fromYmd(2026, 1, 5)});
        // The asset's id is given by the database, so its account number can only be put together
        // now, and the expected number is kept in a member for the posting lines.
        m_assetAccount = QStringLiteral("011-%1").arg(asset);
        // Each kind of card gets a pair of accounts: the synthetic one carries the symbol, the
        // analytic one the card's id. Following a posting to its card therefore takes both rows:
        // 202-12 gives the id 12, and 202 says that it is a contractor.
        account(QStringLiteral("011"), 11, 1, "SRODKI", 0);
        account(m_assetAccount, 11, 2, nullptr, asset);
        account(QStringLiteral("202"), 202, 1, "KONTRAH", 0);
        account(QStringLiteral("202-11"), 202, 2, nullptr, 11);
        account(QStringLiteral("202-12"), 202, 2, nullptr, 12);
        account(QStringLiteral("231"), 231, 1, "PRACOWN", 0);
        account(QStringLiteral("231-5"), 231, 2, nullptr, 5);
        // The type and the journal have to exist before the documents, whose rows refer to them
        // through the two members.
        m_type = db().insertReturningId(QStringLiteral("INSERT INTO TYP_DOK (ID_FIRMY, SYM_TYP_DOK, SYM_TYP_DOK_UZ) VALUES (?, 'FZ', 'FZ') "
                                                       "RETURNING ID_TYP_DOK"),
                                        {kFirm});
        m_journal = db().insertReturningId(QStringLiteral("INSERT INTO PACZKA (ID_FIRMY, ID_LATA_OBROT, KOD_PACZKI) VALUES (?, ?, 'ZAK') "
                                                          "RETURNING ID_PACZKA"),
                                           {kFirm, kYear});
        const qint64 a = document(12, "FZ/1", Date::fromYmd(2026, 3, 15));
        const qint64 b = document(11, "FZ/2", 0);
        const qint64 c = document(13, "FZ/3", Date::fromYmd(2026, 3, 20));
        // Only document A has a settlement. Its due date appears as 14-04-2026 in the header file,
        // while B, which has none, gets 0 there.
        db().exec(QStringLiteral("INSERT INTO ROZRACHUNEK (ID_FIRMY, ID_NAG_DOK_F, TERMIN_PLATNOSCI) VALUES (?, ?, ?)"),
                  {kFirm, a, Date::fromYmd(2026, 4, 14)});
        // The id of this first line is kept because the split, the budget row and the user card
        // below all belong to it.
        const qint64 a1 = line(a, QStringLiteral("202-11"), QStringLiteral("202-12"), "100.50");
        line(a, QStringLiteral("231-5"), m_assetAccount, "7");
        // Account 999-9 is deliberately not among the accounts created above. The export reports
        // it in a message and still writes the line.
        line(a, QStringLiteral("202-11"), QStringLiteral("999-9"), "1");
        line(b, QStringLiteral("202-12"), QStringLiteral("231-5"), "2");
        // Document C has a line as well, so a query that forgot the marks would show an extra
        // posting and the contractor Gamma.
        line(c, QStringLiteral("202-11"), QStringLiteral("202-11"), "3");

        // Two elements form a tree, the shop below the firm. The split stores the way to its
        // element as ids, "root;shop", which the export turns into the codes FIRMA|SKLEP.
        const qint64 root = db().insertReturningId(QStringLiteral("INSERT INTO MPK_DRZEWO_ELEMENT (ID_FIRMY, KOD, NAZWA) VALUES (?, 'FIRMA', 'Firma') "
                                                                  "RETURNING ID_ELEMENTU"),
                                                   {kFirm});
        const qint64 shop = db().insertReturningId(QStringLiteral("INSERT INTO MPK_DRZEWO_ELEMENT (ID_FIRMY, ID_NADRZEDNEGO, KOD, NAZWA) "
                                                                  "VALUES (?, ?, 'SKLEP', 'Sklep') RETURNING ID_ELEMENTU"),
                                                   {kFirm, root});
        const qint64 indicator = db().insertReturningId(QStringLiteral("INSERT INTO MPK_SLOWNIK_WSKAZNIK (ID_FIRMY, NR_WSKAZNIKA, KOD) "
                                                                       "VALUES (?, 2, 'W2') RETURNING ID_MPK_SLOWNIK_WSKAZNIK"),
                                                        {kFirm});
        // The first indicator is 0 and the second is set, so the exported line must leave the
        // first indicator field empty and put W2 into the second, without closing the gap.
        db().exec(QStringLiteral("INSERT INTO MPK_DANE (ID_POZ_DOK, STRONA, KWOTA, DRZEWO_ZBIOR_ID, WSKAZNIK_1_ID, WSKAZNIK_2_ID) "
                                 "VALUES (?, 'WN', 60.25, ?, 0, ?)"),
                  {a1, QStringLiteral("%1;%2").arg(root).arg(shop), indicator});
        db().exec(QStringLiteral("INSERT INTO BT_DANE (ID_POZ_DOK, BT_KLASYFIKACJA, KWOTA, TYP, RODZAJ_WY, RODZAJ_K) "
                                 "VALUES (?, '750-75023-4210', 100.5, 'W', 1, 0)"),
                  {a1});
        db().exec(QStringLiteral("INSERT INTO KARTOTEKA_UZYTKOWNIKA_DANE (ID_POZ_DOK, KOD_KARTOTEKI, SYMBOL_KARTOTEKI) VALUES (?, 'K1', 'PROJ')"),
                  {a1});
        db().exec(QStringLiteral("INSERT INTO VAT_STAWKI (ID_STAWKI, NAZWA) VALUES (23, '23')"));
        // Net 100, tax 23 and gross 123 are all different, so amounts written in the wrong order
        // are noticed. The period date in March 2026 has to come out as the two fields 3 and 2026.
        db().exec(QStringLiteral("INSERT INTO VAT (ID_FIRMY, ID_LATA_OBROT, ID_NAG_DOK, ID_GRUPY, ID_STAWKI, TYP_REJESTRU, DATA_OKRESU, "
                                 "KW_NETTO, KW_PODATKU, KW_BRUTTO, ID_KONTR, NAZWA, NIP, ID_VAT_GRUPY_ZNACZNIK, SYM_WALUTY) "
                                 "VALUES (?, ?, ?, 3, 23, 'Z', ?, 100, 23, 123, 12, 'Beta', '1212121212', 1, 'PLN')"),
                  {kFirm, kYear, a, Date::fromYmd(2026, 3, 2)});
        // Marks belong to a user: A and B are marked by kUser, C only by the other user.
        mark(kUser, a);
        mark(kUser, b);
        mark(kUser + 1, c);
        m_documentA = a;
        m_documentB = b;
    }
    // Reads a file back through the code page the export writes, so that expected texts can be
    // given with their Polish letters.
    QString text(const QString &file) { return platform::text::fromWindows1250(contents(file)); }

    // The ids are 0 until ledger() has run; document() uses the first two, the expected texts the
    // ids of A and B.
    qint64 m_type = 0, m_journal = 0, m_documentA = 0, m_documentB = 0;
    QString m_assetAccount;
};

TEST_F(TextExchangeTest, MarkedDocumentsGoToNineFilesWithEveryCardOnceInOrderOfFirstUse)
{
    ledger();
    TextExchangeExport exporter(db(), kFirm, kYear, kUser);
    // The message about the unknown account must be scripted although the export succeeds: it is a
    // warning and does not stop it.
    dialogs().expectMessage(u("Konta \"999-9\""));
    ASSERT_TRUE(exporter.documents(dir.path()));

    const QString a = QString::number(m_documentA), b = QString::number(m_documentB);
    // Document B shows the empty cases: fields without a date stay empty, and the due date without
    // a settlement is 0. Both descriptions have lost their tab.
    EXPECT_EQ(text(path(QStringLiteral("nag_dok.txt"))),
              a + u(";12;FZ/1;15-03-2026;15-03-2026;;14-04-2026;Opis dokumentu;;0;FZ;ZAK;15-03-2026;\r\n") + b
                  + u(";11;FZ/2;;;;0;Opis dokumentu;;0;FZ;ZAK;;\r\n"));
    // Beta heads document A and Alfa document B; Gamma's document is not marked.
    EXPECT_EQ(text(path(QStringLiteral("kontrah.txt"))),
              u("PL;Beta;Beta S.A.;1;0;1212121212;;0;12;;;;;\r\nPL;Alfa;Alfa Spółka z o.o.;1;0;1111111111;;0;11;;;;;\r\n"));
    // Account 231-5 is used by a line of A and a line of B, yet the employee is written once.
    EXPECT_EQ(text(path(QStringLiteral("prac.txt"))), u("5;Nowak;;Jan;;;;;0;0;;;;;0;;\r\n"));
    EXPECT_TRUE(text(path(QStringLiteral("majatek.txt"))).startsWith(u("ST/1;2;Samochód osobowy;")));
    const QStringList lines = text(path(QStringLiteral("poz_dok.txt"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Three lines belong to A and one to B. The line with account 999-9 is among them.
    ASSERT_EQ(lines.size(), 4);
    // Sections count from 0, so this takes fields 2 to 5. The credit account is written before the
    // debit account: the line was created with 202-11 as debit and 202-12 as credit.
    EXPECT_EQ(lines[0].section(QLatin1Char(';'), 1, 4), u("202-12;202-11;100.50;100.50"));
    EXPECT_TRUE(text(path(QStringLiteral("mpk.txt"))).endsWith(u(";WN;60.25;FIRMA|SKLEP;;W2;;;;\r\n")));
    EXPECT_TRUE(text(path(QStringLiteral("bt_klasyf.txt"))).endsWith(u(";750-75023-4210;100.50;W;1;0;0;0;0;0;\r\n")));
    EXPECT_TRUE(text(path(QStringLiteral("bt_klasyf_wielowym.txt"))).endsWith(u(";K1;PROJ;\r\n")));
    // The amounts come in the order net, gross, tax: 100.00, 123.00, 23.00. They are followed by
    // the month and the year of the period.
    EXPECT_TRUE(text(path(QStringLiteral("vat.txt"))).startsWith(u("23;") + a + u(";Z;3;12;Beta;;1212121212;100.00;123.00;23.00;3;2026;0;0;1;")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 9); // no temporary file left

    // Nothing marked: nine empty files, each written over the last export.
    db().exec(QStringLiteral("DELETE FROM ZAZNACZENIE"));
    // The same exporter reads the marks again on each call. No message is scripted this time, as
    // no posting with the unknown account is left to export.
    ASSERT_TRUE(exporter.documents(dir.path()));
    // An old file left in place would pass for the data of this export, so a kind without records
    // still gets its file, with no bytes in it.
    for (const QString &file : TextExchangeExport::documentFiles())
        EXPECT_EQ(contents(path(file)), QByteArray()) << qPrintable(file);
}

TEST_F(TextExchangeTest, AFileThatCannotBeWrittenLeavesTheOldFilesWhole)
{
    ledger();
    const QString folder = path(QStringLiteral("eksport"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // This stands for the result of an earlier export. It must survive a failure, although the
    // header file is one of the files the new set would replace.
    put(QDir(folder).filePath(QStringLiteral("nag_dok.txt")), "stary\r\n");
    // The fifth file's place is taken by a folder: the set fails half-way.
    ASSERT_TRUE(QDir().mkpath(QDir(folder).filePath(QStringLiteral("vat.txt.tmp"))));
    TextExchangeExport exporter(db(), kFirm, kYear, kUser);
    // The two messages come in this order: the unknown account first, then the file that could not
    // be written.
    dialogs().expectMessage(u("Konta \"999-9\""));
    dialogs().expectMessage(u("Nie można zapisać pliku"));
    EXPECT_FALSE(exporter.documents(folder));
    // The files are first written under a ".tmp" name and take their final names only when the set
    // is complete. After the failure no temporary file and no new file is left. The folder
    // vat.txt.tmp is still there but not listed, as the filter takes files only.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("nag_dok.txt")});
    EXPECT_EQ(contents(QDir(folder).filePath(QStringLiteral("nag_dok.txt"))), QByteArray("stary\r\n"));

    // The window then says nothing of a finished export and keeps the name.
    TextExchangeWindow window(QStringLiteral("0"), lusor1::windowServices());
    window.setExportKind(TextExchangeWindow::ExportContractors);
    const QString taken = QDir(folder).filePath(QStringLiteral("kontrahenci.txt"));
    // A folder with the very name of the target file makes writing fail without any need to change
    // permissions.
    ASSERT_TRUE(QDir().mkpath(taken));
    window.exportNameEntry()->setText(taken);
    dialogs().expectMessage(u("Nie można zapisać pliku"));
    window.nextClicked();
    // After a successful export the entry is emptied; here the name stays, so the user can correct
    // it and try again.
    EXPECT_EQ(window.exportNameEntry()->text(), taken);
}

TEST_F(TextExchangeTest, TheExportPageChecksTheNameAndSaysWhenTheExportIsDone)
{
    ledger();
    // Mode "0" opens the window for export, on page 1. The ledger supplies the employee that is
    // exported further down.
    TextExchangeWindow window(QStringLiteral("0"), lusor1::windowServices());
    EXPECT_EQ(window.page(), 1);
    EXPECT_EQ(window.windowTitle(), u("Eksport do plików tekstowych"));

    // No name: nothing happens but the message.
    dialogs().expectMessage(u("Proszę wybrać plik eksportu."));
    window.nextClicked();
    // For documents the name means a folder, so the title of the group and the message about an
    // empty name change with the kind.
    window.setExportKind(TextExchangeWindow::ExportDocuments);
    EXPECT_EQ(window.exportFileGroup()->title(), u("Katalog eksportu"));
    dialogs().expectMessage(u("Proszę wybrać katalog eksportu."));
    window.nextClicked();

    // A file name is no folder; a folder stays.
    for (const auto &[name, kept] : {std::pair{"/tmp/plan.txt", false}, std::pair{"/tmp/dane", true}, std::pair{"/tmp/a.b", true}}) {
        // The kind is set to employees first, so that the name is typed as a file name and the
        // change to documents has to judge it. A name ending in ".txt" is dropped; "/tmp/a.b"
        // stays, since a dot alone does not make it a file.
        window.setExportKind(TextExchangeWindow::ExportEmployees);
        window.exportNameEntry()->setText(u(name));
        window.setExportKind(TextExchangeWindow::ExportDocuments);
        EXPECT_EQ(window.exportNameEntry()->text(), kept ? u(name) : QString()) << name;
    }

    // The browse dialog's name gets ".txt"; the employee without a sex is exported with 0.
    window.setExportKind(TextExchangeWindow::ExportEmployees);
    EXPECT_EQ(window.exportFileGroup()->title(), u("Plik eksportu"));
    // The scripted dialog returns "pracownicy" without an extension. The window has to add it
    // before showing the name, so the user sees the name that will be written.
    dialogs().expectFile(path(QStringLiteral("pracownicy")));
    window.exportBrowseClicked();
    EXPECT_EQ(window.exportNameEntry()->text(), path(QStringLiteral("pracownicy.txt")));
    dialogs().expectMessage(u("Zakończono eksport danych."));
    window.nextClicked();
    EXPECT_EQ(text(path(QStringLiteral("pracownicy.txt"))), u("5;Nowak;;Jan;;;;;0;0;;;;;0;;\r\n"));
    // The entry and the remembered name are both cleared when the export is done. A name kept in
    // only one place would come back in the next window.
    EXPECT_TRUE(window.exportNameEntry()->text().isEmpty());
    EXPECT_TRUE(lusor1::textExchangeExportName().isEmpty());

    // The browser left without confirming: no files, the folder name stays.
    fanvor::setDocumentsAnswer([](const QString &) { return 0; });
    window.setExportKind(TextExchangeWindow::ExportDocuments);
    window.exportNameEntry()->setText(path(QStringLiteral("dok")));
    window.nextClicked();
    EXPECT_EQ(window.exportNameEntry()->text(), path(QStringLiteral("dok")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("dok/nag_dok.txt"))));
}

TEST_F(TextExchangeTest, TheBrowseButtonDoesNothingForANonZeroMode)
{
    TextExchangeWindow window(QStringLiteral("2"), lusor1::windowServices());
    window.exportBrowseClicked(); // no dialog expected
    EXPECT_TRUE(window.exportNameEntry()->text().isEmpty());
}

// The lines under the heading say which way the data go.
TEST_F(TextExchangeTest, TheHeadingLinesSayWhetherTheWindowImportsOrExports)
{
    const struct {
        const char *mode;
        const char *first;
        const char *second;
    } cases[] = {{"import", "Importowanie wybranych danych do bieżącej firmy", "z pliku zewnętrznego"},
                 {"0", "Eksportowanie wybranych danych bieżącej firmy", "do pliku zewnętrznego"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        TextExchangeWindow window(QString::fromLatin1(c.mode), lusor1::windowServices());
        // The window gives no access to its heading labels, so the texts of all its labels are
        // gathered, and each heading line must equal one of them in full.
        QStringList texts;
        for (const QLabel *label : window.findChildren<QLabel *>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(u(c.first))) << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(texts.contains(u(c.second))) << texts.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(TextExchangeTest, TheImportPagesLeadThroughAStagedImportToItsResults)
{
    // This contractor has the NIP 1111111111, the same as the first line of the file, so that line
    // must update and not add. The second line has a NIP the firm does not know.
    contractor(11, "Alfa", "Alfa stara");
    const QString file = path(QStringLiteral("kontrah.txt"));
    put(file, platform::text::toWindows1250(u("PL;Alfa nowa;Alfa sp. z o.o.;1;0;1111111111;;1;11;;;;;\r\n"
                                               "PL;Delta;Delta;0;1;4444444444;;1;14;;;;;\r\n")));
    TextExchangeWindow window(QStringLiteral("import"), lusor1::windowServices());
    QStringList opened;
    // The opener only notes the context, which keeps the results window from opening during the
    // test.
    window.setResultsOpener([&opened](const QString &context) { opened << context; });
    EXPECT_EQ(window.page(), 2);
    EXPECT_EQ(window.windowTitle(), u("Import z plików tekstowych"));

    dialogs().expectMessage(u("Proszę wybrać plik importowy."));
    // Without a file name the window stays on page 2; the message is all that happens.
    window.nextClicked();
    EXPECT_EQ(window.page(), 2);

    window.setImportKind(TextExchangeWindow::ImportContractors);
    window.importNameEntry()->setText(file);
    window.nextClicked();
    ASSERT_EQ(window.page(), 3);
    // Page 3 offers the fields on which lines may be matched with contractors already in the firm.
    // NIP stands at row 1, which importContractors() relies on.
    ASSERT_EQ(window.availableFields()->count(), 3);
    EXPECT_EQ(window.availableFields()->item(1)->text(), u("NIP"));

    dialogs().expectMessage(u("Proszę wybrać co najmniej jedno pole"));
    // At least one match field is required, because without one there is nothing to tell an update
    // from a new contractor.
    window.nextClicked();
    EXPECT_EQ(window.page(), 3);
    window.availableFields()->setCurrentRow(1);
    window.moveRight();
    EXPECT_EQ(window.chosenFields()->count(), 1);
    EXPECT_EQ(window.availableFields()->currentRow(), 1); // the highlight stays where it was
    window.nextClicked();
    ASSERT_EQ(window.page(), 4);

    // Stage 3 runs in its window, driven by its timer, to the end.
    dialogs().expectMessage(u("Plik został zaimportowany."));
    window.nextClicked();
    EXPECT_EQ(opened, QStringList{QStringLiteral("import_txt_kontrah")});
    // After the run the window is back on its first import page with the file name and the chosen
    // fields cleared, ready for another file.
    EXPECT_EQ(window.page(), 2);
    EXPECT_TRUE(window.importNameEntry()->text().isEmpty());
    EXPECT_EQ(window.chosenFields()->count(), 0);
    // Matched on NIP alone: Alfa overwritten, Delta added.
    const auto rows = db().select(QStringLiteral("SELECT KOD_KONTRAHENTA, NAZWA FROM KONTRAHENT WHERE ID_FIRMY = ? ORDER BY KOD_KONTRAHENTA"), {kFirm});
    // Two rows and not three: the first line changed the existing contractor 11 and the second
    // added 14.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.value(0, 1).toString(), u("Alfa nowa"));
    EXPECT_EQ(rows.value(1, 0).toInt(), 14);
}

// A line without a single ";" holds no record: it is refused with its number
// and adds no contractor, the lines around it go in. The end says how many
// lines went in and how many were refused, the result window counts the
// refused line among the skipped ones and the report names it.
TEST_F(TextExchangeTest, AContractorLineWithoutAnySeparatorIsRefusedWithItsNumber)
{
    const QString file = path(QStringLiteral("kontrah.txt"));
    put(file, platform::text::toWindows1250(u("PL;Alfa;Alfa sp. z o.o.;1;0;1111111111;;1;11;;;;;\r\n"
                                               "CCCCCCCCCC\r\n"
                                               "PL;Delta;Delta;0;1;4444444444;;1;14;;;;;\r\n")));
    // The messages are scripted in the order they appear: the refusal while the file is being
    // read, the end after the run.
    dialogs().expectMessage(u("Linia nr 2 nie jest zgodna ze strukturą pliku"));
    dialogs().expectMessage(u("Plik został zaimportowany."));
    const Outcome outcome = importContractors(file);
    ASSERT_EQ(dialogs().shown().size(), 2);
    // In the expected texts "|" parts the lines of a message. The first line tells what failed,
    // the second gives the number of the line, and the reason follows.
    const platform::ui::MessageRequest &refused = dialogs().shown().first().message;
    EXPECT_TRUE(refused.text.startsWith(u("Próba dodania do bufora kontrahenta nie powiodła się.|Linia nr 2 nie jest zgodna ze strukturą pliku.")))
        << refused.text.toStdString();
    EXPECT_TRUE(refused.text.contains(u("nie zawiera rekordu")));
    EXPECT_FALSE(refused.text.contains(u("Raport z importu"))) << "a single refusal needs no note of the ones after it";
    const platform::ui::MessageRequest &end = dialogs().shown().last().message;
    // The word for lines changes with its number: 2 linie, 1 linię, and 0 linii in the second half
    // of this test. The sentence about the report appears only when something was refused.
    EXPECT_EQ(end.text, u("Plik został zaimportowany.|Zaimportowano 2 linie, odrzucono 1 linię.|"
                          "Odrzucone linie z przyczynami wymienia „Raport z importu”."));
    // The file was imported: an information, as without a refused line.
    EXPECT_EQ(end.kind, platform::ui::MessageKind::Information);
    EXPECT_EQ(end.caption, platform::ui::kCaptionInformation);
    // The refused line is counted with the skipped ones, so added, updated and skipped together
    // give the three lines of the file.
    EXPECT_EQ(outcome.results, (QStringList{u("Dodane 2"), u("Zaktualizowane 0"), u("Pominięte 1")}));
    EXPECT_EQ(outcome.remarks.value(0), u("Błędy 1"));
    EXPECT_EQ(outcome.refusedLines, QStringList{QStringLiteral("2")});
    const auto rows = db().select(QStringLiteral("SELECT NAZWA, NIP FROM KONTRAHENT WHERE ID_FIRMY = ? ORDER BY KOD_KONTRAHENTA"), {kFirm});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.value(0, 0).toString(), u("Alfa"));
    EXPECT_EQ(rows.value(1, 0).toString(), u("Delta"));

    // Without a refused line the end is an information with the count alone.
    put(file, platform::text::toWindows1250(u("PL;Gamma;Gamma;1;0;3333333333;;1;13;;;;;\r\n")));
    // The reset clears the messages shown so far, so the count of one below covers the second
    // import alone.
    dialogs().reset();
    dialogs().expectMessage(u("Plik został zaimportowany."));
    const Outcome clean = importContractors(file);
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().message.text, u("Plik został zaimportowany.|Zaimportowano 1 linię, odrzucono 0 linii."));
    EXPECT_EQ(dialogs().shown().first().message.kind, platform::ui::MessageKind::Information);
    EXPECT_EQ(clean.results.value(2), u("Pominięte 0"));
    // The first import left an error remark for the same user and context. An empty list here
    // shows that a new import does not mix its remarks with those of the last one.
    EXPECT_TRUE(clean.refusedLines.isEmpty());
}

// A contractor's code is read whole or its line is refused with the reason,
// as every reader reads a key: never a number made of the digits that happen
// to be there ("+12" was 12, "-7" no code, "1 3" was 1, nine digits were cut to eight).
// Blanks around the digits, and no code at all (the firm gives the next
// free one), are a contractor's code as before.
TEST_F(TextExchangeTest, AContractorCodeThatIsNoWholeNumberRefusesItsLine)
{
    const QString file = path(QStringLiteral("kontrah.txt"));
    put(file, platform::text::toWindows1250(u("PL;Alfa;Alfa;1;0;1111111111;;1; 11 ;;;;;\r\n"
                                               "PL;Beta;Beta;1;0;2222222222;;1;+12;;;;;\r\n"
                                               "PL;Gamma;Gamma;1;0;3333333333;;1;1 3;;;;;\r\n"
                                               "PL;Delta;Delta;1;0;4444444444;;1;123456789;;;;;\r\n"
                                               "PL;Zeta;Zeta;1;0;6666666666;;1;-7;;;;;\r\n"
                                               "PL;Epsilon;Epsilon;1;0;5555555555;;1;;;;;;\r\n")));
    for (const char *reason : {"Linia nr 2 nie jest zgodna ze strukturą pliku. Linia została pominięta.|"
                               "Pole 9 (KODKONTRAH): \"+12\" zawiera znaki inne niż cyfry.",
                               "Linia nr 3 nie jest zgodna ze strukturą pliku. Linia została pominięta.|"
                               "Pole 9 (KODKONTRAH): \"1 3\" zawiera znaki inne niż cyfry.",
                               "Linia nr 4 nie jest zgodna ze strukturą pliku. Linia została pominięta.|"
                               "Pole 9 (KODKONTRAH): liczba \"123456789\" jest za duża."})
        dialogs().expectMessage(u(reason));
    // The fourth refused line has no box of its own: the report names it.
    dialogs().expectMessage(u("Plik został zaimportowany.|Zaimportowano 2 linie, odrzucono 4 linie."));
    const Outcome outcome = importContractors(file);
    // Nothing may be left in the script: a box that failed to appear would otherwise go unnoticed.
    // The texts that were shown are printed to help find it.
    EXPECT_EQ(dialogs().pendingCount(), 0) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(outcome.refusedLines, (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")}));
    QStringList firm;
    for (const auto &row : db().select(QStringLiteral("SELECT NAZWA, KOD_KONTRAHENTA FROM KONTRAHENT WHERE ID_FIRMY = ? ORDER BY NAZWA"), {kFirm}).rows)
        firm << row[0].toString() + QLatin1Char(' ') + row[1].toString();
    // Epsilon came without a code and gets 12, the next one after Alfa's 11. It is free because
    // Beta's "+12" was refused and not read as 12.
    EXPECT_EQ(firm, (QStringList{u("Alfa 11"), u("Epsilon 12")}));
}

// A damaged file of many lines without a separator shows the boxes of its
// first few refused lines only, the last of them saying where the rest are;
// every refused line is counted at the end and named with its number in the
// report, and the good lines go in.
TEST_F(TextExchangeTest, AFileOfManyRefusedLinesShowsAFewBoxesAndListsEveryLine)
{
    // The number is far above the limit of boxes, so a box for each line, or a list in the report
    // cut short, would show at once.
    constexpr int kDamaged = 2000;
    QByteArray bytes = platform::text::toWindows1250(u("PL;Alfa;Alfa sp. z o.o.;1;0;1111111111;;1;11;;;;;\r\n"));
    for (int i = 0; i < kDamaged; ++i)
        bytes += "CCCCCCCCCC\r\n";
    bytes += platform::text::toWindows1250(u("PL;Delta;Delta;0;1;4444444444;;1;14;;;;;\r\n"));
    const QString file = path(QStringLiteral("kontrah.txt"));
    put(file, bytes);
    for (int i = 0; i < platform::ui::kLineFaultBoxes; ++i)
        dialogs().expectMessage(u("nie jest zgodna ze strukturą pliku"));
    dialogs().expectMessage(u("Plik został zaimportowany."));
    const Outcome outcome = importContractors(file);

    ASSERT_EQ(dialogs().shown().size(), platform::ui::kLineFaultBoxes + 1);
    for (int i = 0; i < platform::ui::kLineFaultBoxes; ++i) {
        const QString &text = dialogs().shown().at(i).message.text;
        EXPECT_TRUE(text.contains(QStringLiteral("Linia nr %1 nie jest").arg(i + 2))) << text.toStdString();
        // Comparing two truth values checks both directions: the last box must end with the note
        // that the rest is in the report, and the boxes before it must not.
        EXPECT_EQ(text.endsWith(u("Kolejne odrzucone linie nie będą pokazywane pojedynczo: wymienia je „Raport z importu”.")),
                  i + 1 == platform::ui::kLineFaultBoxes)
            << text.toStdString();
    }
    EXPECT_TRUE(dialogs().shown().last().message.text.startsWith(u("Plik został zaimportowany.|Zaimportowano 2 linie, odrzucono 2000 linii.")))
        << dialogs().shown().last().message.text.toStdString();
    EXPECT_EQ(outcome.results, (QStringList{u("Dodane 2"), u("Zaktualizowane 0"), u("Pominięte 2000")}));
    EXPECT_EQ(outcome.remarks.value(0), u("Błędy 2000"));
    QStringList expected;
    // The damaged lines are numbers 2 to 2001, between the good first line and the good last one.
    for (int line = 2; line <= kDamaged + 1; ++line)
        expected << QString::number(line);
    EXPECT_EQ(outcome.refusedLines, expected);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT WHERE ID_FIRMY = ?"), {kFirm}).toInt(), 2);
}

TEST_F(TextExchangeTest, AChartFileIsImportedFromThePageAndRefusedInAYearWithPostings)
{
    const QString file = path(QStringLiteral("plan.txt"));
    // The second line stops after four fields, which is enough for an analytic account; the fields
    // left out take their empty values.
    put(file, platform::text::toWindows1250(u("S;201;Rozrachunki z odbiorcami;;R;1;0;0;0;1;0;\r\nA;201-01-02;Odbiorca;KONTRAH;\r\n")));
    TextExchangeWindow window(QStringLiteral("import"), lusor1::windowServices());
    window.importNameEntry()->setText(file);
    dialogs().expectMessage(u("Plik został zaimportowany."));
    // No import kind was set, so the window imports a chart by default. A chart needs no match
    // fields, and a single click on page 2 runs the import.
    window.nextClicked();
    EXPECT_EQ(window.page(), 2);
    EXPECT_TRUE(window.importNameEntry()->text().isEmpty());
    // The level is the number of parts in the account number: 201, 01 and 02 make 3.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT POZIOM_ANAL FROM WARTOSCI_KONT WHERE NR_KONTA = '201-01-02' AND ID_FIRMY = ?"), {kFirm}).toInt(), 3);

    // The ledger is added only now, because its postings would already have refused the first
    // import.
    ledger(); // postings in the year
    window.importNameEntry()->setText(file);
    dialogs().expectMessage(u("Nie można wykonać importu ponieważ w bieżącym roku obrotowym istnieją zapisy."));
    window.nextClicked();
    // A refused import keeps the file name, unlike the finished one above.
    EXPECT_EQ(window.importNameEntry()->text(), file);
}

TEST_F(TextExchangeTest, StageThreeCountsEachRowAndAsksBeforeItStops)
{
    const QString file = path(QStringLiteral("majatek.txt"));
    put(file, platform::text::toWindows1250(u("ST/1;1;Budynek;;;\r\nST/2;1;Samochód;;;\r\nST/3;2;Komputer;;;\r\n")));
    // The rows are matched by their inventory number. load() fills the user's buffer table, and
    // the window then takes the rows from there one by one.
    lusor1::MasterDataImport import(db(), lusor1::MasterKind::Assets, {QStringLiteral("NRINWENT")}, true);
    ASSERT_TRUE(import.load(file));
    lusor1::MasterImportRunWindow window(import, lusor1::windowServices());
    // With the timer stopped, rows move only when the test calls tick(), so the counter can be
    // checked after exactly one of them.
    window.timer()->stop(); // the test ticks
    ASSERT_TRUE(window.tick());
    EXPECT_EQ(window.counter()->text(), u("Zaimportowano: 1 z 3"));
    // One row of three is 33 percent, with the fraction dropped.
    EXPECT_EQ(window.bar()->value(), 33);
    EXPECT_EQ(window.currentRow()->text(), u("Budynek"));

    // The timer must be running before the question is asked, since the check below is that
    // answering no lets the import go on.
    window.timer()->start();
    dialogs().expectMessage(u("Czy chcesz przerwać proces importu?"), 2);
    // Closing the window is taken as a wish to stop and leads to a question. Button 2 declines, so
    // the window is neither interrupted nor closed.
    window.reject();
    EXPECT_FALSE(window.interrupted());
    EXPECT_TRUE(window.timer()->isActive());
    const auto &asked = dialogs().shown().last().message;
    EXPECT_EQ(asked.caption, u("ZQ-Telvo:  Pytanie"));
    // The second button is the default, so a careless Enter continues the import instead of
    // breaking it off.
    EXPECT_EQ(asked.defaultButton, 2);

    // This time the user confirms with button 1. The message is matched by its beginning only.
    dialogs().expectMessage(u("Przerwanie procesu importu spowoduje"), 1);
    window.reject();
    EXPECT_TRUE(window.interrupted());
    // The rows not reached stay in the buffer, unprocessed.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM MAJATEK WHERE ID_FIRMY = ?"), {kFirm}).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_TXT_MAJATEK WHERE ID_UZYTKOWNIKA = ?"), {kUser}).toInt(), 3);
    // The buffer keeps its three rows, and only the one processed has status 1. That is how rows
    // done and rows not reached can be told apart.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_TXT_MAJATEK WHERE ID_UZYTKOWNIKA = ? AND STATUS = 1"), {kUser}).toInt(), 1);
}

TEST_F(TextExchangeTest, TheOutcomeWindowsCountAndFilterTheUsersRowsByCategory)
{
    // Status 1 means added, 2 updated and 0 skipped. The row of the other user also has status 1,
    // so a count that ignored the user would give "Dodane 2".
    const struct {
        int user, line, status;
        const char *name;
    } rows[] = {{kUser, 1, 1, "Kowalska"}, {kUser, 2, 2, "Nowak"}, {kUser, 3, 0, "Wiśniewski"}, {kUser, 4, 0, "Zając"}, {kUser + 1, 1, 1, "Obcy"}};
    for (const auto &r : rows)
        db().exec(QStringLiteral("INSERT INTO QJ_TXT_PRACOWNIK (ID_UZYTKOWNIKA, NR_LINII, STATUS, NAZWISKO) VALUES (?, ?, ?, ?)"),
                  {r.user, r.line, r.status, u(r.name)});
    using Window = lusor1::TextImportOutcomeWindow;
    Window results(Window::Kind::Results, QStringLiteral("import_txt_prac"), lusor1::windowServices());
    EXPECT_EQ(results.categoryBox(0)->text(), u("Dodane 1"));
    EXPECT_EQ(results.categoryBox(1)->text(), u("Zaktualizowane 1"));
    EXPECT_EQ(results.categoryBox(2)->text(), u("Pominięte 2"));
    auto *model = results.list()->model();
    // The boxes are checked when the window opens, so the user's four rows are listed before any
    // filter is set.
    EXPECT_EQ(model->rowCount(), 4);
    const struct {
        bool added, updated, skipped;
        int rows;
    } filters[] = {{false, false, false, 0}, {false, false, true, 2}, {true, false, true, 3}, {false, true, false, 1}};
    // The counts follow from the rows above: one added, one updated, two skipped. Added with
    // skipped gives 3, and no box at all gives an empty list, not the full one.
    for (const auto &f : filters) {
        results.categoryBox(0)->setChecked(f.added);
        results.categoryBox(1)->setChecked(f.updated);
        results.categoryBox(2)->setChecked(f.skipped);
        EXPECT_EQ(model->rowCount(), f.rows) << f.added << f.updated << f.skipped;
    }
    // The last filter left only the updated row, so row 0 must be Nowak.
    EXPECT_EQ(model->index(0, 1).data().toString().trimmed(), u("Nowak"));

    // The remarks of another context are not counted; a context without remarks shows zeros.
    for (const auto &[context, category] : {std::pair{"import_txt_prac", "Błąd"}, std::pair{"import_txt_prac", "Informacja"},
                                            std::pair{"import_txt_prac", "Informacja"}, std::pair{"import_txt_kontrah", "Błąd"}})
        db().exec(QStringLiteral("INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST1, TEKST2, TEKST3, TEKST6) VALUES (?, ?, '1', 'x', 'y', ?)"),
                  {kUser, u(context), u(category)});
    // Three of the four remarks belong to this context, one error and two of information; the
    // error of the contractors' import must not be counted.
    Window remarks(Window::Kind::Remarks, QStringLiteral("import_txt_prac"), lusor1::windowServices());
    EXPECT_EQ(remarks.categoryBox(0)->text(), u("Błędy 1"));
    EXPECT_EQ(remarks.categoryBox(1)->text(), u("Ostrzeżenia 0"));
    EXPECT_EQ(remarks.categoryBox(2)->text(), u("Informacje 2"));
    EXPECT_EQ(remarks.list()->model()->rowCount(), 3);
    // Taking away the information leaves the one error of the three rows.
    remarks.categoryBox(2)->setChecked(false);
    EXPECT_EQ(remarks.list()->model()->rowCount(), 1);
    Window none(Window::Kind::Remarks, QStringLiteral("import_txt_majatek"), lusor1::windowServices());
    EXPECT_EQ(none.categoryBox(0)->text(), u("Błędy 0"));
    EXPECT_EQ(none.list()->model()->rowCount(), 0);
}

// The demonstration firm's master data go out through the window's exports
// and come back through its imports into an empty firm.
class DemoRoundTripTest : public testsupport::DbTest, protected testsupport::ScratchFiles {
protected:
    // The demo tests set the documents answer themselves, so it has to be removed here as well.
    void TearDown() override
    {
        fanvor::setDocumentsAnswer({});
        DbTest::TearDown();
    }
    // The rows of a firm as text, in a fixed order.
    QStringList rows(const QString &sql, int firm, int year = 0)
    {
        QStringList result;
        const auto found = year ? db().select(sql, {firm, year}) : db().select(sql, {firm});
        for (const auto &row : found.rows) {
            QStringList values;
            for (const QVariant &value : row)
                values << value.toString().trimmed();
            result << values.join(QLatin1Char('|'));
        }
        return result;
    }
    // Each call expects the message of a finished export, so a failed write fails the test at this
    // step and not later during the import. A window may be used for several kinds in a row, as
    // the name is cleared after each.
    void exportKind(TextExchangeWindow &window, TextExchangeWindow::ExportKind kind, const QString &name)
    {
        window.setExportKind(kind);
        window.exportNameEntry()->setText(name);
        dialogs().expectMessage(QStringLiteral("Zakończono eksport danych."));
        window.nextClicked();
    }
    void importKind(TextExchangeWindow &window, TextExchangeWindow::ImportKind kind, const QString &name)
    {
        window.setImportKind(kind);
        window.importNameEntry()->setText(name);
        // A chart has no pages for match fields: its message must be scripted before the one and
        // only click.
        if (kind == TextExchangeWindow::ImportChart) {
            dialogs().expectMessage(QStringLiteral("Plik został zaimportowany."));
            window.nextClicked();
            return;
        }
        window.nextClicked();
        // The other kinds go over pages 3 and 4 and are matched on the first field offered. In the
        // empty target firm nothing can match, so which field is chosen makes no difference to the
        // outcome.
        window.availableFields()->setCurrentRow(0);
        window.moveRight();
        window.nextClicked();
        dialogs().expectMessage(QStringLiteral("Plik został zaimportowany."));
        window.nextClicked();
    }
};

TEST_F(DemoRoundTripTest, TheDemoFirmsMasterDataComeBackTheSameInAnEmptyFirm)
{
    useDemoFirm();
    // The target firm and year must have no rows of their own, or the comparison at the end would
    // count them as well.
    const int firm = vessa::DANE_ID_FIRMY, year = vessa::DANE_LATA_OBROTOWE, target = 90, targetYear = 90;
    // Marks every document of the demo firm's year, so that the document export has its
    // contractors to write.
    db().exec(QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU) "
                             "SELECT ?, 1, ID_NAG_DOK FROM NAG_DOK WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ?"),
              {vessa::DANE_ID_UZYTKOWNIKA_NR, firm, year});
    fanvor::setDocumentsAnswer([](const QString &) { return 1; });
    {
        TextExchangeWindow window(QStringLiteral("0"), lusor1::windowServices());
        // The name is given without an extension on purpose: the window adds it, and the import
        // below reads plan.txt.
        exportKind(window, TextExchangeWindow::ExportChart, path(QStringLiteral("plan")));
        exportKind(window, TextExchangeWindow::ExportContractors, path(QStringLiteral("kontrahenci.txt")));
        exportKind(window, TextExchangeWindow::ExportEmployees, path(QStringLiteral("pracownicy.txt")));
        exportKind(window, TextExchangeWindow::ExportAssets, path(QStringLiteral("srodki.txt")));
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("dok"))));
        exportKind(window, TextExchangeWindow::ExportDocuments, path(QStringLiteral("dok")));
    }
    // The documents' contractors are those of the firm, written the same way.
    const QStringList all = QString::fromLatin1(contents(path(QStringLiteral("kontrahenci.txt")))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList used = QString::fromLatin1(contents(path(QStringLiteral("dok/kontrah.txt")))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_FALSE(used.isEmpty());
    // A contractor's line must be the same in the export of contractors and in the export of
    // documents; a difference in a single field would fail here.
    for (const QString &line : used)
        EXPECT_TRUE(all.contains(line)) << qPrintable(line);

    // The globals are switched before the import window is built, so the files now go into the
    // empty firm.
    vessa::DANE_ID_FIRMY = target;
    vessa::DANE_LATA_OBROTOWE = targetYear;
    {
        TextExchangeWindow window(QStringLiteral("import"), lusor1::windowServices());
        // An opener that does nothing keeps the results windows from opening after each import.
        window.setResultsOpener([](const QString &) {});
        importKind(window, TextExchangeWindow::ImportChart, path(QStringLiteral("plan.txt")));
        importKind(window, TextExchangeWindow::ImportContractors, path(QStringLiteral("kontrahenci.txt")));
        importKind(window, TextExchangeWindow::ImportEmployees, path(QStringLiteral("pracownicy.txt")));
        importKind(window, TextExchangeWindow::ImportAssets, path(QStringLiteral("srodki.txt")));
    }

    // COALESCE treats NULL and an empty or zero value as equal, because a text file cannot tell
    // them apart. Ids given by the database are left out, as they differ between the firms. Each
    // query has a fixed order, without which equal rows could be compared in different places.
    const QString contractors = QStringLiteral(
        "SELECT KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, COALESCE(NIP, ''), COALESCE(REGON, ''), SYM_KRAJU, COALESCE(KOD_POCZTOWY, ''), "
        "COALESCE(MIEJSCOWOSC, ''), COALESCE(ULICA_LOKAL, ''), COALESCE(ADRES_WWW, ''), COALESCE(ODBIORCA, 0), COALESCE(DOSTAWCA, 0), "
        "COALESCE(PLATNIK_VAT, 0) FROM KONTRAHENT WHERE ID_FIRMY = ? ORDER BY KOD_KONTRAHENTA");
    const QString employees = QStringLiteral(
        "SELECT KOD_PRACOWNIKA, NAZWISKO, COALESCE(NAZWISKO_RODOWE, ''), IMIE_1, COALESCE(IMIE_2, ''), COALESCE(MIEJSCE_URODZ, ''), "
        "COALESCE(DATA_URODZENIA, 0), PLEC, COALESCE(PESEL, ''), COALESCE(NIP, ''), COALESCE(DOWOD, ''), COALESCE(DATA_WYDANIA, 0), "
        "COALESCE(NR_EWIDENCYJNY, '') FROM PRACOWNIK WHERE ID_FIRMY = ? ORDER BY KOD_PRACOWNIKA");
    const QString assets = QStringLiteral("SELECT NRINWENT, TYP, NAZWA, DPRZYJ, DZAKUP FROM MAJATEK WHERE ID_FIRMY = ? ORDER BY NRINWENT");
    const QString synthetic = QStringLiteral(
        "SELECT NR_KONTA_SYN, TYP_KONTA, CZY_ROZRACH, CZY_WIELOLETNIE, CZY_WALUTOWE, CZY_ZEROWE_SALDO, CZY_DWUSALDOWE, CZY_MPK "
        "FROM KONTA_SYNT WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? ORDER BY NR_KONTA_SYN");
    // A synthetic account's line carries no card symbol.
    const QString accounts = QStringLiteral(
        "SELECT NR_KONTA, NR_KONTA_SYN, POZIOM_ANAL, NAZWA_KONTA, CASE WHEN POZIOM_ANAL > 1 THEN COALESCE(SYMBOL_KARTOTEKI, '') ELSE '' END "
        "FROM WARTOSCI_KONT WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? ORDER BY NR_KONTA");
    for (const QString &sql : {contractors, employees, assets}) {
        const QStringList original = rows(sql, firm);
        // Two empty lists would be equal too, so the source must be shown to have rows before the
        // comparison means anything.
        EXPECT_FALSE(original.isEmpty()) << qPrintable(sql);
        EXPECT_EQ(rows(sql, target), original) << qPrintable(sql);
    }
    // Accounts belong to a firm and a year, so these queries take both, and the target is read
    // with its own year.
    for (const QString &sql : {synthetic, accounts}) {
        const QStringList original = rows(sql, firm, year);
        EXPECT_FALSE(original.isEmpty()) << qPrintable(sql);
        EXPECT_EQ(rows(sql, target, targetYear), original) << qPrintable(sql);
    }
}
