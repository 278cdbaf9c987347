/*
 * Drives the import wizard from the picked source to the staged rows, partly on the bare
 * ImportWizard and partly through its window with entries and buttons. A test puts its source id
 * in a global, builds a wizard or window, scripts the expected dialogs, runs execute, and then
 * reads the result back from the database. Staged data is checked in three layers: TRANSAKCJA for
 * the batch, QJ_NAG_DOK for its documents and QJ_POZ_DOK for their lines. Mode, source, schema,
 * definition and proposed name are shared through lusor1 globals, so these must be set before the
 * wizard is built. Dialog expectations likewise have to be queued before the call that opens the
 * dialog.
 */
#include "DosFolderFixture.h"
#include "ReaderFixtures.h"
#include "ReaderTestSupport.h"

#include "support/ScriptedDialogs.h"

#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/import/AssetExchangeImport.h"
#include "lusor1/import/ContractorReconciliation.h"
#include "lusor1/import/DemoExchangeFile.h"
#include "lusor1/import/ImportGlobals.h"
#include "lusor1/import/ImportLog.h"
#include "lusor1/import/ImportWizard.h"
#include "product/MarkingPicker.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/ExportTable.h"
#include "platform/ui/BrowseList.h"
#include "platform/settings/INIClass.h"
#include "platform/text/Date.h"
#include "platform/text/Decimal.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QFile>
#include <QTest>
#include <QTimeEdit>

using lusor1::ImportWizard;
using lusor1::WizardInput;
using platform::text::Date;
using platform::text::Decimal;
using testsupport::dialogs;

// The demonstration firm with sources of every kind the wizard reads.
class ImportWizardTest : public ReaderTest {
protected:
    // The globals live as long as the process, so a mode, schema or definition left by an earlier
    // test would change what the next wizard lists and preselects. The source id is not cleared
    // here: tests set it themselves, through wizardOn or directly, or pick a source by its index
    // in the list.
    void SetUp() override
    {
        ReaderTest::SetUp();
        lusor1::GLO_TRYB_UPROSZCZONY = 0;
        lusor1::GLO_ID_SCHEMATU = 0;
        lusor1::GLO_ID_DEFINICJI_PRZELEWOW = 0;
    }
    // Adds a source for firm 1 and returns its key. The type id is looked up by short code in the
    // same statement, so a kind that QJ_TYP_ZRDANYCH lacks selects no row and inserts nothing. The
    // simplified, default and active-views flags start at 0; a test that needs another value
    // updates the row afterwards.
    qint64 source(const char *kind, bool posted, bool shared, const QString &name = QStringLiteral("Test"))
    {
        // The values are bound from left to right: the name, the posted flag and the shared flag
        // fill the select list, and the kind comes last, in the WHERE clause. A column added to
        // the list has to keep this order.
        return db().insertReturningId(QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, OPIS, CZY_ZADEKRETOWANE, "
                                                     "CZY_WSPOLNA_BAZA, CZY_UPROSZCZONY_IMPORT, DOMYSLNE, AKTYWNY_VIEWS) SELECT ID_TYPU_QJ_ZRDANYCH, 1, ?, "
                                                     "'opis', ?, ?, 0, 0, 0 FROM QJ_TYP_ZRDANYCH WHERE SKROT = ? RETURNING ID_QJ_ZRDANYCH"),
                                      {name, posted ? 1 : 0, shared ? 1 : 0, QString::fromLatin1(kind)});
    }
    // A wizard on that source, as the user picked it.
    ImportWizard wizardOn(qint64 id)
    {
        // The current source is taken from this global, so it has to hold the id before the wizard
        // is built and filled. The cast narrows a 64-bit key, which therefore has to fit an int.
        lusor1::GLO_ID_ZRODLA = int(id);
        ImportWizard wizard;
        wizard.fillSources();
        wizard.fillSchemas();
        wizard.fillDefinitions();
        return wizard;
    }
    // Date and time are fixed so that a direct run does not depend on the clock. Left without an
    // argument, the file is empty, which is how the refusal cases say that nothing was chosen.
    WizardInput input(const QString &file = {})
    {
        WizardInput in;
        in.file = file;
        in.date = 81600;
        in.time = 1;
        return in;
    }
    // Counts the batches of every source together. Tests therefore expect 0 while nothing has been
    // staged, or compare the count from before a run with the one after it.
    qint64 batches() { return count(QStringLiteral("TRANSAKCJA")); }
};

// The checks of "Wykonaj" refuse and leave the window open, in their order.
TEST_F(ImportWizardTest, SourcesThatCannotBeImportedAreRefused)
{
    // Each of the four sources meets a different refusal: a text source not posted, a payroll not
    // posted on the shared database, a trade source posted on the shared database, and an unposted
    // trade source that passes those checks but has no schema to post by.
    const qint64 unpostedText = source("TX", false, false);
    const qint64 unpostedPayroll = source("PW", false, true);
    const qint64 postedShared = source("NW", true, true);
    const qint64 trade = source("TW", false, true);
    // With the default flag cleared on every source, the case with id 0 does not hang on a default
    // source of the database.
    db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET DOMYSLNE = 0"));
    // The texts are matched as fragments of the message shown, so a case gives just the part that
    // tells its refusal from the others. The bar inside a text separates the lines of the message
    // box.
    const struct {
        qint64 source;
        const char *message;
    } cases[] = {
        {0, "Proszę wybrać źródło danych!"},
        {unpostedText, "możliwy tylko z ZQ-Noxa dla Windows|lub z pliku XML!"},
        {unpostedPayroll, "możliwy tylko z ZQ-Noxa dla Windows|lub ZQ-Telvoa dla Windows!"},
        {postedShared, "na wspólnej bazie wykonywany jest automatycznie!"},
        {trade, "Proszę wybrać schemat księgowania"},
    };
    for (const auto &c : cases) {
        // A new wizard is needed for each case, because the current source comes from the global
        // at the time the wizard is built and filled.
        ImportWizard wizard = wizardOn(c.source);
        dialogs().expectMessage(QString::fromUtf8(c.message));
        EXPECT_EQ(wizard.execute(input()), ImportWizard::Refused) << c.message;
    }
    // Counted once after the loop, so a batch left behind by any of the five refused runs fails
    // here.
    EXPECT_EQ(batches(), 0);
}

// An unposted trade source is not read here: the caller opens the buffer
// browser (basic) or the quick posting (simplified); its views are rebuilt
// first and every other source of the firm must rebuild its own.
TEST_F(ImportWizardTest, UnpostedTradeSourcesHandOverToTheirWindowsAfterTheViews)
{
    // This source comes with the database, not from the helper. MIN takes the first row should
    // several carry the name, and the next check stops the test if there is none, as toLongLong
    // would then give 0.
    const qint64 shared = db().scalar(QStringLiteral("SELECT MIN(ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH WHERE NAZWA = 'ZQ-NOX'")).toLongLong();
    ASSERT_GT(shared, 0);
    // Any second source will do: it stands for the rest, whose views must be marked as out of date
    // once the first source's views are built.
    const qint64 other = db().scalar(QStringLiteral("SELECT MIN(ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH <> ?"), {shared}).toLongLong();
    // Both flags start opposite to what is expected at the end. The picked source goes from 0 to 1
    // and the other from 1 to 0, so neither check can pass on a value that was there from the
    // start.
    db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET AKTYWNY_VIEWS = 1"));
    db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET AKTYWNY_VIEWS = 0 WHERE ID_QJ_ZRDANYCH = ?"), {shared});

    // The same source is run in both modes, and the returned value alone tells the caller which
    // window to open. Mode 0 gives the buffer browser and mode 1 the quick posting.
    for (const auto &[mode, expected] : {std::pair{0, ImportWizard::OpenBuffer}, std::pair{1, ImportWizard::OpenQuickPosting}}) {
        // The mode has to be set before wizardOn, since the list of sources filled there depends
        // on it.
        lusor1::GLO_TRYB_UPROSZCZONY = mode;
        ImportWizard wizard = wizardOn(shared);
        ASSERT_EQ(wizard.current().id, shared) << "mode " << mode;
        // SetUp cleared this global, so on the first pass a positive id must come from filling the
        // wizard.
        EXPECT_GT(lusor1::GLO_ID_SCHEMATU, 0) << "the source's schema is preselected";
        EXPECT_EQ(wizard.execute(input()), expected) << "mode " << mode;
    }
    // Read after both passes, so the second run must also leave the picked source active and the
    // other one inactive.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT AKTYWNY_VIEWS FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"), {shared}).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT AKTYWNY_VIEWS FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"), {other}).toInt(), 0);
    EXPECT_EQ(batches(), 0);

    // A posted XML source reads nothing and closes with 0.
    lusor1::GLO_TRYB_UPROSZCZONY = 0;
    // Mode 0 was restored just above because the simplified mode lists unposted sources on the
    // shared database, and this one is posted on a database of its own.
    const qint64 xml = source("XML", true, false);
    EXPECT_EQ(wizardOn(xml).execute(input()), ImportWizard::Nothing);
}

// The simplified mode lists only the firm's unposted trade sources on the
// shared database; picking the blank entry keeps the source.
TEST_F(ImportWizardTest, SourceListFollowsTheModeAndTheBlankEntryKeepsTheSource)
{
    // Posted and on a separate database, so the basic mode lists it while the simplified mode must
    // not; both halves of the test use the same row.
    const qint64 payroll = source("PW", true, false, QStringLiteral("Płace 2"));
    ImportWizard basic = wizardOn(payroll);
    // The list starts with a blank entry of id 0, so real sources begin at index 1. Code that
    // turns an index into a source has to count it.
    EXPECT_EQ(basic.sources().first().id, 0);
    EXPECT_EQ(basic.current().id, payroll);
    // The argument is a position in the list, not a source id. Picking the blank entry must change
    // neither the current source nor the global behind it.
    basic.pickSource(0);
    EXPECT_EQ(basic.current().id, payroll);
    EXPECT_EQ(lusor1::GLO_ID_ZRODLA, payroll);

    // This row is unposted and on the shared database, just as the simplified mode wants, but it
    // belongs to firm 2. The firm is what must keep it out of the list.
    db().exec(QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, CZY_ZADEKRETOWANE, CZY_WSPOLNA_BAZA) "
                             "VALUES (1, 2, 'Obca firma', 0, 1)"));
    lusor1::GLO_TRYB_UPROSZCZONY = 1;
    // The global still names the posted payroll, which this mode leaves out. The wizard must then
    // have no current source, shown by id 0, and not fall back on one that is not in its list.
    ImportWizard simplified = wizardOn(payroll);
    EXPECT_EQ(simplified.current().id, 0) << "a source the mode does not list is not current";
    // At least one entry besides the blank one is needed, or the loop below would check nothing
    // and still pass.
    ASSERT_GE(simplified.sources().size(), 2);
    // mid(1) skips the blank entry, which has no kind or flags to check.
    for (const auto &s : simplified.sources().mid(1)) {
        EXPECT_EQ(s.kind, QStringLiteral("NW"));
        EXPECT_TRUE(s.shared && !s.posted);
        // The name has exactly ten characters, so comparing the first ten finds it whatever text
        // follows the name in the list entry.
        EXPECT_NE(s.text.left(10), QStringLiteral("Obca firma"));
    }
}

// Each posted kind on a separate database checks its input, then its reader
// stages a batch; the result is 1.
TEST_F(ImportWizardTest, PostedSourcesCheckTheirInputAndRunTheirReader)
{
    // Text folder: ver.txt asks for rozrach.txt.
    const qint64 text = source("TX", true, false);
    // The first field is the document's identifier and the seventh its payment date. The line in
    // poz_dok.txt below refers to this document by the same identifier, 1.
    writeLines(QStringLiteral("nag_dok.txt"), {QStringLiteral("1;1;FV/1;05-03-2013;05-03-2013;05-03-2013;19-03-2013;Opis;;0;FS;SPR;05-03-2013")});
    writeLines(QStringLiteral("poz_dok.txt"), {QStringLiteral("1;700;201-1;100.00;100.00;0;0;PLN;PLN;Sprzedaż;1;")});
    // Files without a line are enough here: the folder still imports, with 0 contractors and 0
    // employees in the closing message.
    for (const char *name : {"vat.txt", "kontrah.txt", "prac.txt"})
        writeLines(QString::fromLatin1(name), {});
    // With this version file in the folder, rozrach.txt is asked for as well. Removing it further
    // down lifts that demand, so the same folder is first refused and then imported.
    writeLines(QStringLiteral("ver.txt"), {QStringLiteral("2;")});
    ImportWizard wizard = wizardOn(text);
    dialogs().expectMessage(QStringLiteral("Proszę wybrać katalog plików tekstowych."));
    // The same wizard object is used for three runs. A refusal must leave it able to run again
    // with another input.
    EXPECT_EQ(wizard.execute(input()), ImportWizard::Refused);
    dialogs().expectMessage(QStringLiteral("Podany katalog plików nie zawiera pliku rozrach.txt"));
    EXPECT_EQ(wizard.execute(input(dir.path())), ImportWizard::Refused);
    // After a refusal over the folder the wizard reports that it wants a file. The window can use
    // this to put the user back in the file field.
    EXPECT_TRUE(wizard.fileWanted());
    QFile::remove(path(QStringLiteral("ver.txt")));
    dialogs().expectMessage(QStringLiteral("Zaimportowano 1 dokument, 0 kontrahentów i 0 pracowników."));
    EXPECT_EQ(wizard.execute(input(dir.path())), ImportWizard::Imported);
    // Counting by source id shows that the batch is tied to the picked source and not merely that
    // some batch exists.
    EXPECT_EQ(count(QStringLiteral("TRANSAKCJA"), QStringLiteral("ID_QJ_ZRDANYCH = ?"), {text}), 1);

    // Payroll: either file is enough; neither is refused.
    const qint64 payroll = source("PW", true, false);
    ImportWizard payrollWizard = wizardOn(payroll);
    dialogs().expectMessage(QStringLiteral("Proszę wybrać plik importu listy płac lub(i) umów."));
    EXPECT_EQ(payrollWizard.execute(input()), ImportWizard::Refused);
    const auto files = fixtures::writePayroll(dir.path(), {4, 2, 1, 5});
    // The list's path stays empty here, so the contracts file alone has to get past the check that
    // has just refused an input with neither.
    WizardInput contractsOnly = input();
    contractsOnly.payroll.contractPostings = files.contractPostings;
    dialogs().expectMessage(QStringLiteral("Zaimportowano 1 dokument z dniem "));
    EXPECT_EQ(payrollWizard.execute(contractsOnly), ImportWizard::Imported);
    // Payroll batches carry context 10. The text batch staged earlier in this test is therefore
    // not counted, and the result is 1 although two batches exist.
    EXPECT_EQ(count(QStringLiteral("TRANSAKCJA"), QStringLiteral("KONTEKST = 10")), 1);

    // Folder of the DOS-era program: each of its four tables must be there.
    const qint64 dos = source("ND", true, false);
    ImportWizard dosWizard = wizardOn(dos);
    dialogs().expectMessage(QStringLiteral("Proszę wybrać katalog plików."));
    EXPECT_EQ(dosWizard.execute(input()), ImportWizard::Refused);
    dialogs().expectMessage(QStringLiteral("Podany katalog plików nie zawiera pliku K_KONTR.DBF"));
    // The folder exists but lacks all four tables, and the message names the first one missing.
    // The tables are looked for in the order K_KONTR, NAG_XV, POZ_XV, REJ_XV.
    EXPECT_EQ(dosWizard.execute(input(dir.path())), ImportWizard::Refused);
    // The first name is written in lower case. If names were compared exactly, the next refusal
    // would name K_KONTR.DBF again; as it names REJ_XV.DBF, the first three were found. Their
    // content does not matter yet, because a missing table refuses the folder before any is read.
    for (const char *name : {"k_kontr.dbf", "NAG_XV.DBF", "POZ_XV.DBF"})
        put(path(QString::fromLatin1(name)), "x");
    dialogs().expectMessage(QStringLiteral("Podany katalog plików nie zawiera pliku REJ_XV.DBF"));
    EXPECT_EQ(dosWizard.execute(input(dir.path())), ImportWizard::Refused) << "names match in any case";
}

// The payroll list is the file entry, typed as well as chosen with "…"; its
// documents go to the demonstration firm's payroll journal, dated on the last
// day of the month the bookkeeper works in, and the import says what it staged.
TEST_F(ImportWizardTest, APayrollTypedIntoTheEntryIsReadIntoItsMonth)
{
    const qint64 payroll = source("PW", true, false);
    const auto files = fixtures::writePayroll(dir.path(), {4, 2, 1, 5});
    // The two months have different last days: February 2013 gives 28 and December 31. A fixed day
    // or a plain step of 30 days from the first would fail in at least one case.
    const struct {
        const char *name;
        int month;
        bool contracts;
        const char *sentence;
        int date;
    } cases[] = {
        {"the list typed", 2, false, "Zaimportowano 1 dokument z dniem 28-02-2013 i 4 pracowników.", Date::fromYmd(2013, 2, 28)},
        {"the list typed and the contracts chosen", 12, true, "Zaimportowano 2 dokumenty z dniem 31-12-2013 i 5 pracowników.",
         Date::fromYmd(2013, 12, 31)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The working month is held as its first day. The reader has to turn 01-02-2013 into
        // 28-02-2013 for the documents, whatever the wizard's own date field says.
        vessa::DANE_DATA_OKRESU = Date::fromYmd(2013, c.month, 1);
        ImportWizard wizard = wizardOn(payroll);
        // The blanks around the path imitate careless typing. They must be cut off before the file
        // is opened, since the path with them names no file.
        WizardInput typed = input(QStringLiteral("  ") + files.listPostings + QStringLiteral(" "));
        if (c.contracts)
            typed.payroll.contractPostings = files.contractPostings;
        // The second case runs after the first has staged its batch, so the count is compared with
        // its value before this run and not with 0.
        const qint64 before = batches();
        dialogs().expectMessage(QString::fromUtf8(c.sentence));
        EXPECT_EQ(wizard.execute(typed), ImportWizard::Imported);
        // The list and the contracts make two documents but go into a single batch, so the count
        // rises by 1 in both cases.
        ASSERT_EQ(batches(), before + 1);
        // The highest transaction id belongs to the batch just staged. Ordering by document id
        // keeps the rows in the order they were staged, on which the check of the last row relies.
        const auto documents = db().select(QStringLiteral("SELECT N.DATA_DOK_ORG, N.DATA_BIEZACA, N.KOD_PACZKI, N.KOD_TYPU_DOK FROM QJ_NAG_DOK N "
                                                          "WHERE N.ID_TRANSAKCJI = (SELECT MAX(ID_TRANSAKCJI) FROM TRANSAKCJA) ORDER BY N.ID_NAG_DOK"));
        ASSERT_EQ(documents.size(), c.contracts ? 2 : 1);
        // Both the original and the current document date must be the month's last day, and each
        // document must go to the same journal. The codes are trimmed so that blanks padding a
        // column do not spoil the comparison.
        for (const auto &row : documents.rows) {
            EXPECT_EQ(row[0].toInt(), c.date);
            EXPECT_EQ(row[1].toInt(), c.date);
            EXPECT_EQ(row[2].toString().trimmed(), QStringLiteral("PLA"));
        }
        EXPECT_EQ(documents.rows.last()[3].toString().trimmed(), QStringLiteral("LP"));
    }
}

// The bank statement goes through the settlements library's import by the
// chosen definition ("Elixir" comes with the database); a faulty line stages nothing.
TEST_F(ImportWizardTest, BankStatementIsReadByTheChosenDefinition)
{
    const qint64 statement = source("EP", true, false);
    ImportWizard wizard = wizardOn(statement);
    // An assertion and not an expectation, because first() on an empty list must not be reached.
    ASSERT_FALSE(wizard.definitions().isEmpty());
    EXPECT_EQ(wizard.definitions().first().name, QStringLiteral("Elixir"));
    dialogs().expectMessage(QStringLiteral("Proszę wybrać plik importu przelewów elektronicznych."));
    EXPECT_EQ(wizard.execute(input()), ImportWizard::Refused);

    // The first line is good and the second writes its date with hyphens, where the form is eight
    // digits as in 20130305. One bad line has to keep the good one from being staged too.
    const QString bad = writeLines(QStringLiteral("wyciag_zly.txt"), {QStringLiteral("20130305,12345,\"Hurtownia Wisła\",\"Zapłata FS/1\""),
                                                                       QStringLiteral("2013-03-06,100,Ktoś,Tytuł")});
    WizardInput in = input(bad);
    // The definition travels in the input. The wizard proposes one, but a caller that runs execute
    // directly has to copy it over itself.
    in.definition = wizard.chosenDefinition();
    dialogs().expectMessage(QStringLiteral("wiersz 2: błędna data"));
    // Imported comes back although the file was refused, so this value says that the reader ran,
    // not that anything was staged. The batch count on the next line is what shows the outcome.
    EXPECT_EQ(wizard.execute(in), ImportWizard::Imported);
    EXPECT_EQ(batches(), 0);

    // Amounts are whole grosze: 12345 stands for 123.45 paid in, and -5000 for 50.00 paid out. The
    // first title holds a comma, the separator of this definition, inside quotes.
    in.file = writeLines(QStringLiteral("wyciag.txt"), {QStringLiteral("20130305,12345,\"Hurtownia Wisła\",\"Zapłata FS/1, FS/2\""),
                                                        QStringLiteral("20130306,-5000,Urząd Skarbowy,VAT-7 02/2013")});
    dialogs().expectMessage(QStringLiteral("Zaimportowano operacji z wyciągu: 2, odrzucono: 0."));
    EXPECT_EQ(wizard.execute(in), ImportWizard::Imported);
    // The definition used is kept in the global, which SetUp had set to 0, so that a later wizard
    // can start from it.
    EXPECT_EQ(lusor1::GLO_ID_DEFINICJI_PRZELEWOW, in.definition);
    EXPECT_EQ(count(QStringLiteral("TRANSAKCJA"), QStringLiteral("ID_QJ_ZRDANYCH = ?"), {statement}), 1);
    // Each operation becomes a document with one line. Ordering by the document number gives the
    // rows in the order of the statement's lines, and the checks below rely on that.
    const auto lines = db().select(QStringLiteral("SELECT P.KONTO_WN, P.KONTO_MA, P.KWOTA_WN, P.KWOTA_MA, P.TRESC_POZ_DOK FROM QJ_POZ_DOK P "
                                                  "JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK ORDER BY N.NR_DOK_ORG"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.value(0, 0).toString(), QStringLiteral("130"));
    EXPECT_EQ(lines.value(0, 1).toString(), QStringLiteral("201"));
    // The column holds a decimal amount while the file gives grosze, so 12345 units with 2 places
    // is compared as 123.45.
    EXPECT_EQ(platform::text::Decimal::fromVariant(lines.value(0, 2)), platform::text::Decimal::fromUnits(12345, 2));
    EXPECT_EQ(lines.value(0, 4).toString(), QStringLiteral("Zapłata FS/1, FS/2")) << "a separator inside quotes stays in the title";
    EXPECT_EQ(lines.value(1, 0).toString(), QStringLiteral("201")) << "a payment out is credited to the bank";
    // The amount is stored without its sign. That money went out is told by the accounts, which
    // have changed sides: 201 is debited and the bank's 130 credited.
    EXPECT_EQ(platform::text::Decimal::fromVariant(lines.value(1, 3)), platform::text::Decimal::fromUnits(5000, 2));
}

// A statement's amount is its grosze read whole: a sign and digits within the
// ledger's NUMERIC(15,2). Anything else refuses the whole file, each faulty
// line told by its number, and stages nothing.
TEST_F(ImportWizardTest, StatementAmountsAreReadWholeOrTheFileIsRefused)
{
    const qint64 statement = source("EP", true, false);
    // A second definition with the same accounts as the first but a semicolon between fields. It
    // lets a comma reach the amount field without being taken for a separator.
    const qint64 semicolons = db().insertReturningId(
        QStringLiteral("INSERT INTO MC_IMPORT_DEF_NAG (NAZWA, SEPARATOR, KONTO_BANKU, KONTO_PRZECIWSTAWNE, KOD_TYPU_DOK, KOD_PACZKI) "
                       "VALUES ('Średniki', ';', '130', '201', 'WB', 'BAN') RETURNING ID_MC_IMPORT_DEF_NAG"));
    const qint64 commas = db().scalar(QStringLiteral("SELECT ID_MC_IMPORT_DEF_NAG FROM MC_IMPORT_DEF_NAG WHERE NAZWA = 'Elixir'")).toLongLong();
    // Writes the lines to the same file name each time, since the expected messages name
    // wyciag.txt, and runs a new wizard on it. Refused files return Imported as well, so the one
    // check here holds for good and bad input; callers check the message and the rows.
    const auto import = [&](qint64 definition, const QStringList &lines) {
        ImportWizard wizard = wizardOn(statement);
        WizardInput in = input(writeLines(QStringLiteral("wyciag.txt"), lines));
        in.definition = definition;
        EXPECT_EQ(wizard.execute(in), ImportWizard::Imported);
    };

    // The fault stands in the second line each time. The first value is the smallest 64-bit
    // integer, whose negation no longer fits in 64 bits, so the range must be checked without
    // simply changing the sign. NUMERIC(15,2) holds 15 digits in all, so 1000000000000000 grosze,
    // with 16 digits, is the first whole amount too large. The value of 33 digits is quoted back
    // cut to 30 and an ellipsis.
    const struct {
        const char *amount;
        const char *told;
    } refused[] = {
        {"-9223372036854775808", "wiersz 2: kwota „-9223372036854775808” jest za duża"},
        {"1000000000000000", "wiersz 2: kwota „1000000000000000” jest za duża"},
        {"-1000000000000000", "wiersz 2: kwota „-1000000000000000” jest za duża"},
        {"123456789012345678901234567890123", "wiersz 2: kwota „123456789012345678901234567890…” jest za duża"},
        {"1e5", "wiersz 2: błędna kwota „1e5” (kwota w groszach"},
        {"123.45", "wiersz 2: błędna kwota „123.45”"},
        {"12 345", "wiersz 2: błędna kwota „12 345”"},
        {"--5", "wiersz 2: błędna kwota „--5”"},
        {"5-", "wiersz 2: błędna kwota „5-”"},
        {"sto", "wiersz 2: błędna kwota „sto”"},
        {"", "wiersz 2: brak kwoty"},
        {"0", "wiersz 2: kwota „0” jest równa zeru"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.amount);
        // Queued before the run because the dialog opens while execute is working. A dialog the
        // script did not foresee would have no answer ready.
        dialogs().expectMessage(QString::fromUtf8(c.told));
        import(commas, {QStringLiteral("20130305,100,Ktoś,Pierwsza"), QStringLiteral("20130306,%1,Ktoś,Druga").arg(QString::fromUtf8(c.amount))});
        // Checked on every pass: the first line, with its good 100, must not be staged when the
        // second is refused.
        expectNothingStaged();
    }
    // With another separator a comma is no decimal point either; every faulty line is told.
    dialogs().expectMessage(QStringLiteral("Plik wyciag.txt, wiersz 1: błędna kwota „12,345” (kwota w groszach: cyfry, przed nimi może stać "
                                           "znak).|Plik wyciag.txt, wiersz 3: błędna data „20130231”.|Wyciąg nie został zaimportowany."));
    import(semicolons, {QStringLiteral("20130305;12,345;Ktoś;Tytuł"), QStringLiteral("20130305;100;Ktoś;Tytuł"),
                        QStringLiteral("20130231;100;Ktoś;Tytuł")});
    // The second of the three lines was good and is not named in the message, yet it is not staged
    // either. The date in the third has the right form but names 31 February, so the calendar is
    // checked as well as the digits.
    expectNothingStaged();

    // The accepted counterparts: the greatest amount of 15 digits with either sign, a leading
    // plus, leading zeros that do not change the value, and a quoted amount whose quotes are
    // removed before it is read.
    const struct {
        const char *amount;
        qint64 grosze; // above 0: debited to the bank account
    } read[] = {
        {"999999999999999", 999999999999999},
        {"-999999999999999", -999999999999999},
        {"+100", 100},
        {"007", 7},
        {"\"-2550\"", -2550},
    };
    QStringList lines;
    // The number in the title is taken from the list's length before the line is appended, so the
    // operations are numbered 1 to 5.
    for (const auto &c : read)
        lines << QStringLiteral("20130305,%1,Ktoś,Operacja %2").arg(QString::fromUtf8(c.amount)).arg(lines.size() + 1);
    dialogs().expectMessage(QStringLiteral("Zaimportowano operacji z wyciągu: 5, odrzucono: 0."));
    import(commas, lines);
    // Ordered by document id and not by number or date, since all five lines share one date. The
    // rows then follow the file, and row i can be compared with read[i].
    const auto staged = db().select(QStringLiteral("SELECT P.KONTO_WN, P.KONTO_MA, P.KWOTA_WN, P.KWOTA_MA FROM QJ_POZ_DOK P "
                                                   "JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK ORDER BY N.ID_NAG_DOK"));
    // Equal sizes are asserted first because the loop uses one index for both the rows and the
    // table.
    ASSERT_EQ(staged.size(), qsizetype(std::size(read)));
    for (qsizetype i = 0; i < staged.size(); ++i) {
        SCOPED_TRACE(read[i].amount);
        // The expected amount is the value without its sign. For -2550 the row must hold 25.50 on
        // both sides, with the sign visible in the accounts alone.
        const Decimal amount = Decimal::fromUnits(read[i].grosze < 0 ? -read[i].grosze : read[i].grosze, 2);
        // A positive amount debits the bank account 130 and credits 201; a negative one swaps the
        // two.
        EXPECT_EQ(staged.value(i, 0).toString(), QString::fromLatin1(read[i].grosze > 0 ? "130" : "201"));
        EXPECT_EQ(staged.value(i, 1).toString(), QString::fromLatin1(read[i].grosze > 0 ? "201" : "130"));
        EXPECT_EQ(Decimal::fromVariant(staged.value(i, 2)), amount);
        EXPECT_EQ(Decimal::fromVariant(staged.value(i, 3)), amount);
    }
}

// The shapes of an amount that is none, in the readers' own files: each
// refuses its line, told with the file, the line and the field, and nothing
// of the file is staged; a separator inside quotes stays in its field.
struct AmountShape {
    // Put into the trace of a failing check, so that the shape at fault can be told apart from the
    // others in its table.
    const char *name;
    const char *line; // the second line of the file
    const char *told;  // nullptr: the line is read

    // Runs the wizard: a told shape shows its place and fault (after `where`)
    // and stages nothing; true when the line was read and `read` was shown.
    bool run(ImportWizard &wizard, const WizardInput &in, const QString &where, const QString &read) const
    {
        // The place is put before the fault only for a refused shape. A readable one gets the
        // whole closing message from the caller, so both kinds go through the same steps.
        dialogs().expectMessage(told ? where + QString::fromUtf8(told) : read);
        EXPECT_EQ(wizard.execute(in), ImportWizard::Imported);
        // An expectation still waiting would mean that its message was not shown. This check is
        // therefore what proves that the user was told.
        EXPECT_EQ(dialogs().pendingCount(), 0);
        return !told;
    }
};

// Runs each shape as the second line of the payroll list, after a good first line. A refused shape
// must leave nothing staged, which also means that the one readable shape at the end of the table
// finds the line table empty.
TEST_F(ImportWizardTest, APayrollAmountThatIsNoAmountRefusesThePayroll)
{
    const qint64 payroll = source("PW", true, false);
    // The fixture supplies the whole set of payroll files. The list itself is written anew for
    // every shape below, while its path stays the same.
    const auto files = fixtures::writePayroll(dir.path(), {1, 0, 0, 5});
    // A line is debit account, debit amount, credit account, credit amount and text, and the
    // separator that closes it does not count as a further field. So 4200;50 without quotes turns
    // five fields into six, while in quotes it stays in field 2 and fails there as an amount. The
    // large value has 14 digits before the point, and the column has room for 13.
    const AmountShape shapes[] = {
        {"letters", "231-1;abc;229-1;1.00;ZUS;", "Pole 2 (kwota Wn): błędna kwota „abc” (cyfry, przed nimi może stać znak, najwyżej 2 miejsca po kropce)."},
        {"a third decimal", "231-1;4200.505;229-1;4200.51;ZUS;", "Pole 2 (kwota Wn): błędna kwota „4200.505”"},
        {"an exponent", "231-1;1e3;229-1;1000.00;ZUS;", "Pole 2 (kwota Wn): błędna kwota „1e3”"},
        {"a decimal comma", "231-1;1.00;229-1;4200,50;ZUS;", "Pole 4 (kwota Ma): błędna kwota „4200,50”"},
        {"blank beside its account", "231-1;;229-1;1.00;ZUS;", "Pole 2 (kwota Wn): brak kwoty."},
        {"an unquoted separator", "231-1;4200;50;229-1;4200.50;ZUS;", "za dużo pól (6 zamiast 5"},
        {"a quoted separator", "231-1;\"4200;50\";229-1;4200.50;ZUS;", "Pole 2 (kwota Wn): błędna kwota „4200;50”"},
        {"too large", "231-1;10000000000000.00;229-1;1.00;ZUS;", "Pole 2 (kwota Wn): kwota „10000000000000.00” jest za duża"},
        {"a quoted separator in the text", "231-1;4200.50;229-1;4200.50;\"ZUS; marzec\";", nullptr},
    };
    for (const auto &c : shapes) {
        SCOPED_TRACE(c.name);
        writeLines(QStringLiteral("zqpeltli.trw"), {QStringLiteral("404;4200.50;231-1;4200.50;Wynagrodzenie;"), QString::fromUtf8(c.line)}, true);
        ImportWizard wizard = wizardOn(payroll);
        if (!c.run(wizard, input(files.listPostings),
                   QStringLiteral("Nie zaimportowano plików programu ZQ-PELT: błędy w plikach.|Plik \"zqpeltli.trw\" - błąd w linii nr: 2: "),
                   QStringLiteral("Zaimportowano 1 dokument z dniem "))) {
            expectNothingStaged();
            continue;
        }
        // No restriction to a batch is needed: the refused shapes left no rows, so the two found
        // are those of the file just read.
        const auto lines = db().select(QStringLiteral("SELECT KWOTA_WN, KWOTA_MA, TRESC_POZ_DOK FROM QJ_POZ_DOK ORDER BY ID_POZ_DOK"));
        ASSERT_EQ(lines.size(), 2);
        // Row 1 is the second line of the file, the one under test. 420050 units with 2 places are
        // 4200.50.
        EXPECT_EQ(Decimal::fromVariant(lines.value(1, 0)), Decimal::fromUnits(420050, 2));
        EXPECT_EQ(lines.value(1, 2).toString(), QStringLiteral("ZUS; marzec"));
    }
}

// "Elixir" separates fields with a comma: an amount cut by an unquoted comma
// was read as grosze with the rest taken for the counterparty.
TEST_F(ImportWizardTest, AStatementLineOfNoAmountOrOtherFieldsRefusesTheStatement)
{
    const qint64 statement = source("EP", true, false);
    // The definition wants four fields: date, amount, counterparty and title. An unquoted 12,345
    // makes five and a missing title three, and both are refused by the count before the amount
    // could be misread. The last line ends with a comma, which does not count as a fifth field.
    const AmountShape shapes[] = {
        {"letters", "20130320,abc,\"Delta\",\"Zapłata\"", "błędna kwota „abc” (kwota w groszach: cyfry, przed nimi może stać znak)."},
        {"a decimal point", "20130320,4200.505,\"Delta\",\"Zapłata\"", "błędna kwota „4200.505”"},
        {"an exponent", "20130320,1e3,\"Delta\",\"Zapłata\"", "błędna kwota „1e3”"},
        {"blank", "20130320,,\"Delta\",\"Zapłata\"", "brak kwoty."},
        {"an unquoted separator", "20130320,12,345,\"Delta\",\"Zapłata\"", "za dużo pól (5 zamiast 4"},
        {"a quoted separator", "20130320,\"12,345\",\"Delta\",\"Zapłata\"", "błędna kwota „12,345”"},
        {"too few fields", "20130320,12345,\"Delta\"", "za mało pól (3 zamiast 4"},
        {"a quoted separator in the counterparty", "20130320,12345,\"Kowalski, Jan\",\"Zapłata FV/1\",", nullptr},
    };
    for (const auto &c : shapes) {
        SCOPED_TRACE(c.name);
        ImportWizard wizard = wizardOn(statement);
        WizardInput in = input(writeLines(QStringLiteral("wyciag.txt"), {QStringLiteral("20130319,100,Ktoś,Pierwsza"), QString::fromUtf8(c.line)}));
        // Elixir is the definition proposed when no other was added, and the comma it uses is what
        // the shapes above are built on.
        in.definition = wizard.chosenDefinition();
        if (!c.run(wizard, in, QStringLiteral("Plik wyciag.txt, wiersz 2: "), QStringLiteral("Zaimportowano operacji z wyciągu: 2, odrzucono: 0."))) {
            // The fault stands at the start of the message, so its end is checked separately: it
            // must also say that the whole statement was not imported.
            EXPECT_TRUE(dialogs().shown().last().message.text.endsWith(QStringLiteral("Wyciąg nie został zaimportowany.")));
            expectNothingStaged();
            continue;
        }
        // The two lines are dated a day apart, so ordering by the operation's date puts the shape
        // under test in row 1.
        const auto staged = db().select(QStringLiteral("SELECT N.OPIS, P.KWOTA_WN, P.TRESC_POZ_DOK FROM QJ_NAG_DOK N "
                                                       "JOIN QJ_POZ_DOK P ON P.ID_NAG_DOK = N.ID_NAG_DOK ORDER BY N.DATA_OPER_GOSP"));
        ASSERT_EQ(staged.size(), 2);
        // The document's description joins the counterparty and the title with a colon, while the
        // line below it carries the title alone. The comma in the counterparty must survive in it.
        EXPECT_EQ(staged.value(1, 0).toString(), QStringLiteral("Kowalski, Jan: Zapłata FV/1"));
        EXPECT_EQ(Decimal::fromVariant(staged.value(1, 1)), Decimal::fromUnits(12345, 2));
        EXPECT_EQ(staged.value(1, 2).toString(), QStringLiteral("Zapłata FV/1"));
    }
}

// A text folder's faulty line is told with its file, line and field and
// offers to go on without it; its document is then refused whole, so no
// amount of it is staged, while "Przerwij" keeps nothing of the folder.
TEST_F(ImportWizardTest, ATextFolderAmountThatIsNoAmountLeavesItsDocumentOut)
{
    const qint64 text = source("TX", true, false);
    // Both headers are good. Document 1 also keeps a good line throughout, so whatever happens to
    // document 2 must not touch it.
    writeLines(QStringLiteral("nag_dok.txt"), {QStringLiteral("1;1;FV/1;05-03-2013;05-03-2013;05-03-2013;19-03-2013;Opis;;0;FS;SPR;05-03-2013"),
                                               QStringLiteral("2;1;FV/2;06-03-2013;06-03-2013;06-03-2013;20-03-2013;Opis;;0;FS;SPR;06-03-2013")});
    for (const char *name : {"vat.txt", "kontrah.txt", "prac.txt"})
        writeLines(QString::fromLatin1(name), {});
    // In this file field 4 is the credit amount and field 5 the debit amount. An ordinary line
    // here holds 11 fields and 12 are allowed, so the unquoted separator alone would make just 12.
    // The extra separator at that line's end brings it to 13, and the count is then refused.
    const AmountShape shapes[] = {
        {"letters", "2;700;201-1;abc;100.00;0;0;PLN;PLN;Sprzedaż;2;", "Pole 4 (KWOTA_MA): błędna kwota „abc” (cyfry, przed nimi może stać znak, najwyżej 2 miejsca po kropce)."},
        {"a third decimal", "2;700;201-1;4200.505;4200.51;0;0;PLN;PLN;Sprzedaż;2;", "Pole 4 (KWOTA_MA): błędna kwota „4200.505”"},
        {"an exponent", "2;700;201-1;1e3;1000.00;0;0;PLN;PLN;Sprzedaż;2;", "Pole 4 (KWOTA_MA): błędna kwota „1e3”"},
        {"a decimal comma", "2;700;201-1;100.00;100,00;0;0;PLN;PLN;Sprzedaż;2;", "Pole 5 (KWOTA_WN): błędna kwota „100,00”"},
        {"blank beside its account", "2;700;201-1;;100.00;0;0;PLN;PLN;Sprzedaż;2;", "Pole 4 (KWOTA_MA): brak kwoty."},
        {"an unquoted separator", "2;700;201-1;100;00;100.00;0;0;PLN;PLN;Sprzedaż;2;;", "za dużo pól (13 zamiast 12"},
        {"a quoted separator", "2;700;201-1;\"100;00\";100.00;0;0;PLN;PLN;Sprzedaż;2;", "Pole 4 (KWOTA_MA): błędna kwota „100;00”"},
        {"a quoted separator in the text", "2;700;201-1;100.00;100.00;0;0;PLN;PLN;\"Sprzedaż; marzec\";2;", nullptr},
    };
    for (const auto &c : shapes) {
        // Each faulty shape is run twice, once for either button of the question: 1 goes on
        // without the line, 2 breaks the import off.
        for (const int answer : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + (answer == 1 ? " Kontynuuj" : " Przerwij"));
            // Batches pile up over the passes, because every run that goes on leaves one. The
            // count must be taken anew before each.
            const qint64 before = batches();
            writeLines(QStringLiteral("poz_dok.txt"), {QStringLiteral("1;700;201-1;100.00;100.00;0;0;PLN;PLN;Sprzedaż;1;"), QString::fromUtf8(c.line)});
            ImportWizard wizard = wizardOn(text);
            if (c.told) {
                // The second argument is the button the script presses when the message appears.
                dialogs().expectMessage(QString::fromUtf8(c.told), answer);
                // The closing summary comes only when the import goes on. After a break nothing
                // more is shown, and an expectation queued for it would stay pending.
                if (answer == 1)
                    dialogs().expectMessage(QStringLiteral("Zaimportowano 1 dokument, 0 kontrahentów i 0 pracowników.|Odrzucono 1 dokument"));
            } else {
                dialogs().expectMessage(QStringLiteral("Zaimportowano 2 dokumenty"));
            }
            // Breaking the import off returns Imported too, so the answer given cannot be read
            // from the result.
            EXPECT_EQ(wizard.execute(input(dir.path())), ImportWizard::Imported);
            EXPECT_EQ(dialogs().pendingCount(), 0);
            // The first message shown is the question about the line. It has to end with the file
            // and line number, after the field and fault matched above.
            if (c.told)
                EXPECT_TRUE(dialogs().shown().first().message.text.endsWith(QStringLiteral("|Plik \"poz_dok.txt\" - błąd w linii nr: 2")));
            QStringList staged;
            // Restricted to the newest batch, as earlier passes have left their own. Each row is
            // flattened to number, amount and text, so one list comparison covers documents,
            // amounts and order.
            for (const auto &row : db().select(QStringLiteral("SELECT N.NR_DOK_ORG, P.KWOTA_MA, P.TRESC_POZ_DOK FROM QJ_NAG_DOK N "
                                                              "JOIN QJ_POZ_DOK P ON P.ID_NAG_DOK = N.ID_NAG_DOK WHERE N.ID_TRANSAKCJI = "
                                                              "(SELECT MAX(ID_TRANSAKCJI) FROM TRANSAKCJA) ORDER BY N.NR_DOK_ORG"))
                                       .rows)
                staged << row[0].toString() + QLatin1Char(' ') + Decimal::fromVariant(row[1]).toString(2) + QLatin1Char(' ') + row[2].toString();
            // Three outcomes: a readable shape stages both documents, going on stages document 1
            // alone, and breaking off adds no batch. In the last case the query above found an
            // older batch, so the count is compared and not the rows.
            if (!c.told)
                EXPECT_EQ(staged, (QStringList{QStringLiteral("FV/1 100.00 Sprzedaż"), QStringLiteral("FV/2 100.00 Sprzedaż; marzec")}));
            else if (answer == 1)
                EXPECT_EQ(staged, QStringList{QStringLiteral("FV/1 100.00 Sprzedaż")});
            else
                EXPECT_EQ(batches(), before);
            // Clears the messages shown so far. Without it, first() on the next pass would still
            // be the question of this one.
            dialogs().reset();
            // A readable line raises no question, so a second pass with the other answer would
            // repeat the first.
            if (!c.told)
                break;
        }
    }
}

// The accounting product's own documents: the source's old buffer goes, the
// picked documents are copied into one batch and posted at once.
TEST_F(ImportWizardTest, OwnDocumentsAreCopiedAndPostedAtOnce)
{
    const qint64 own = db().scalar(QStringLiteral("SELECT MIN(ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH WHERE NAZWA = 'ZQ-NOX'")).toLongLong();
    // Turns the demonstration source into one of the product's own documents; the check of the
    // kind further down shows TW for type 9. Its views are marked inactive, so they have to be
    // built during the run.
    db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET ID_TYPU_QJ_ZRDANYCH = 9, AKTYWNY_VIEWS = 0 WHERE ID_QJ_ZRDANYCH = ?"), {own});
    // A leftover buffer of this source that was not yet imported. The run has to delete it, which
    // is checked by its id afterwards.
    const qint64 stale = db().insertReturningId(QStringLiteral("INSERT INTO IMP_TRANSAKCJA (ID_QJ_ZRDANYCH, ZAIMPORTOWANY) VALUES (?, 0) "
                                                               "RETURNING ID_TRANSAKCJI"),
                                                {own});
    // Two documents not yet posted, in a fixed order, so that the same two can be marked now and
    // looked up after the run.
    const auto unposted = db().select(QStringLiteral("SELECT ID_DOKUMENTU_HANDLOWEGO FROM DOKUMENT_HANDLOWY WHERE DOK_ZAKSIEGOWANY = 0 "
                                                     "ORDER BY ID_DOKUMENTU_HANDLOWEGO LIMIT 2"));
    ASSERT_EQ(unposted.size(), 2);
    // The user's picks are rows of marks for user 1 and browser 140. They are written straight to
    // the table here, as the document picker itself is not opened in this test.
    for (const auto &row : unposted.rows)
        db().exec(QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU) VALUES (1, 140, ?)"), {row[0]});

    ImportWizard wizard = wizardOn(own);
    ASSERT_EQ(wizard.current().kind, QStringLiteral("TW"));
    ASSERT_GT(lusor1::GLO_ID_SCHEMATU, 0);
    // With no window there is no name field, so the batch takes its name from this global. The
    // query below finds the transaction by that name.
    lusor1::GLO_NAZWA_TRANSAKCJI = QStringLiteral("Własne dokumenty");
    WizardInput in = input();
    // Asks for the source documents to be flagged as posted. The check on DOK_ZAKSIEGOWANY further
    // down depends on it.
    in.setPosted = true;
    dialogs().expectMessage(QStringLiteral("Proces dekretacji dokumentów zakończył się!"));
    EXPECT_EQ(wizard.execute(in), ImportWizard::Imported);
    EXPECT_EQ(count(QStringLiteral("IMP_TRANSAKCJA"), QStringLiteral("ID_TRANSAKCJI = ?"), {stale}), 0);
    const qint64 transaction = db().scalar(QStringLiteral("SELECT MAX(ID_TRANSAKCJI) FROM TRANSAKCJA WHERE NAZWA = 'Własne dokumenty'")).toLongLong();
    ASSERT_GT(transaction, 0);
    // Exactly the two marked documents are copied, although the source may hold more that are
    // unposted.
    EXPECT_EQ(count(QStringLiteral("QJ_NAG_DOK"), QStringLiteral("ID_TRANSAKCJI = ?"), {transaction}), 2);
    // Looks at the trade documents themselves and not their copies: both picked ones must now
    // carry the posted flag, which was 0 when they were selected.
    EXPECT_EQ(count(QStringLiteral("DOKUMENT_HANDLOWY"), QStringLiteral("DOK_ZAKSIEGOWANY = 1 AND ID_DOKUMENTU_HANDLOWEGO IN (?, ?)"),
                    {unposted.rows[0][0], unposted.rows[1][0]}),
              2);

    // Nothing picked: nothing to post and no transaction left behind.
    db().exec(QStringLiteral("DELETE FROM ZAZNACZENIE"));
    // The count now includes the batch just posted, so the empty run is compared with this value
    // and not with 0.
    const qint64 before = batches();
    dialogs().expectMessage(QStringLiteral("Brak dokumentów do zadekretowania!"));
    // A new wizard on the same source with the same input; the missing marks are the one
    // difference. The result is still Imported, with the message and the unchanged count showing
    // that nothing was posted.
    EXPECT_EQ(wizardOn(own).execute(in), ImportWizard::Imported);
    EXPECT_EQ(batches(), before);
}

// The window shows the controls of the picked source's kind.
TEST_F(ImportWizardTest, TheWindowFollowsThePickedSourcesKind)
{
    const qint64 statement = source("EP", true, false, QStringLiteral("Wyciągi"));
    const qint64 payroll = source("PD", true, false, QStringLiteral("Płace DOS"));
    const qint64 text = source("TX", true, false, QStringLiteral("Teksty"));
    const qint64 assets = source("VW", true, false, QStringLiteral("Majątek"));
    // Set before the window is built, because it opens on the source named here.
    lusor1::GLO_ID_ZRODLA = int(statement);
    lusor1::ImportWizardWindow window(lusor1::windowServices());
    // Turns a source id into its position in the list, which is what sourcePicked takes. The blank
    // entry at the start is counted, and -1 means that the source is not listed.
    const auto indexOf = [&](qint64 id) {
        for (int i = 0; i < window.wizard().sources().size(); ++i)
            if (window.wizard().sources()[i].id == id)
                return i;
        return -1;
    };
    EXPECT_EQ(window.wizard().current().id, statement);
    EXPECT_EQ(window.secondLabel()->text(), QStringLiteral("Schemat importu"));
    // The window has not been shown, so isVisible would be false for every control. isVisibleTo
    // asks instead whether the control would appear if the window did.
    EXPECT_TRUE(window.definitionList()->isVisibleTo(&window));
    EXPECT_FALSE(window.contractsFile()->isVisibleTo(&window));
    // The statement's import names its batch itself; the source's proposal waits for the buffer.
    EXPECT_EQ(window.nameEntry()->text(), QStringLiteral("Wyciąg (Elixir)"));
    EXPECT_TRUE(window.nameEntry()->isReadOnly());
    // Field and global differ here on purpose of the rule above: the field shows the name the
    // statement's batch will get, while the global keeps the source's own proposal.
    EXPECT_EQ(lusor1::GLO_NAZWA_TRANSAKCJI, QStringLiteral("Import ze źródła „Wyciągi”"));

    // The buffer's posting asks the date of an unposted source's batch: the date takes no typing here.
    const int unposted =
        indexOf(db().scalar(QStringLiteral("SELECT MIN(ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH WHERE NAZWA = 'ZQ-NOX'")).toLongLong());
    // Checked before use, since the lookup gives -1 for a source that is not in the list.
    ASSERT_GE(unposted, 0);
    window.sourcePicked(unposted);
    EXPECT_TRUE(window.dateEntry()->isReadOnly());
    EXPECT_EQ(window.dateEntry()->toolTip(), QStringLiteral("Datę transakcji podaje się przy dekretacji dokumentów z bufora importu."));

    window.sourcePicked(indexOf(payroll));
    // The date was locked by the source picked just before. Changing the source has to unlock it
    // again, so the state must follow each pick and not just the first.
    EXPECT_FALSE(window.dateEntry()->isReadOnly());
    EXPECT_EQ(window.nameEntry()->text(), QStringLiteral("Import ze źródła „Płace DOS”"));
    EXPECT_FALSE(window.nameEntry()->isReadOnly());
    // The same label serves several kinds: it named the import schema for the statement, names the
    // contracts file here, and is hidden for the fixed assets below.
    EXPECT_EQ(window.secondLabel()->text(), QStringLiteral("Plik importu (umowy):"));
    EXPECT_EQ(window.fileLabel()->text(), QStringLiteral("Plik importu (lista płac):"));
    EXPECT_TRUE(window.contractsFile()->isVisibleTo(&window));
    EXPECT_FALSE(window.definitionList()->isVisibleTo(&window));
    // The schema list, the definition list and the contracts file take turns in the second row.
    // For a payroll just the contracts file may be left visible.
    EXPECT_FALSE(window.schemaList()->isVisibleTo(&window));
    EXPECT_EQ(window.kindDisplay()->text(), QStringLiteral("ZQ-PELT (DOS) - PD"));

    window.sourcePicked(indexOf(text));
    EXPECT_EQ(window.fileLabel()->text(), QStringLiteral("Katalog plików"));
    window.sourcePicked(indexOf(assets));
    EXPECT_EQ(window.fileLabel()->text(), QStringLiteral("Plik importu:"));
    EXPECT_FALSE(window.secondLabel()->isVisibleTo(&window));
    EXPECT_TRUE(window.fileGroup()->isVisibleTo(&window));
    EXPECT_FALSE(window.documentsGroup()->isVisibleTo(&window));

    // The payroll file button fills the entry with the list file.
    window.sourcePicked(indexOf(payroll));
    // Queues the path that the file dialog will return. The file need not exist, as the button
    // merely takes over the choice.
    dialogs().expectFile(path(QStringLiteral("zqpeltli.trw")));
    window.fileButtonClicked();
    // The choice must reach both the payroll input and the visible entry. If the two drifted
    // apart, the user would see one file and import another.
    EXPECT_EQ(window.payrollFiles().listPostings, path(QStringLiteral("zqpeltli.trw")));
    EXPECT_EQ(window.fileEntry()->text(), path(QStringLiteral("zqpeltli.trw")));

    // A refused "Wykonaj" leaves the window open with result 0; "Anuluj" keeps 0.
    window.payrollFiles() = {};
    // The stored path and the entry have to be emptied together, since either one would still give
    // the import a list file and the refusal would not come.
    window.fileEntry()->clear();
    dialogs().expectMessage(QStringLiteral("Proszę wybrać plik importu listy płac"));
    window.executeClicked();
    EXPECT_EQ(window.result(), 0);
    // Takes a picture of the window when ZQ_SHOTS names a folder. An ordinary run leaves the
    // variable unset and skips this.
    if (const QString shots = qEnvironmentVariable("ZQ_SHOTS"); !shots.isEmpty()) {
        window.sourcePicked(indexOf(statement));
        window.show();
        window.grab().save(QDir(shots).filePath(QStringLiteral("import_transakcji.png")));
    }
    window.cancelClicked();
    EXPECT_EQ(window.result(), 0);
}

// A path in the file field that names no exchange file, or a file that is
// none or is damaged, is told in a warning that offers no end of the program
// (a damaged file in Polish alone, without the engine's English findings);
// the wizard stays open with the field to correct, nothing is staged, and the
// right file then imports. So for the trade product's files and the fixed
// assets' alike.
TEST_F(ImportWizardTest, AnExchangeFileThatCannotBeReadIsAWarningAndTheWizardStaysOpen)
{
    const qint64 exchange = db().scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE NAZWA = 'Plik wymiany'")).toLongLong();
    ASSERT_GT(exchange, 0);
    const qint64 assets = source("VW", true, false, QStringLiteral("Majątek"));
    const QString good = path(lusor1::demoExchangeFileName());
    // The file is written with the password held in the global, the same one used wherever these
    // tests write an exchange file.
    ASSERT_TRUE(lusor1::writeDemoExchangeFile(good, lusor1::GLO_HASLO_PLIKU_WYMIANY));
    // It has the extension of an exchange file but plain text inside, so the refusal has to come
    // from the content and not from the name.
    const QString notExchange = path(QStringLiteral("notatki.exv"));
    {
        // The inner block closes the file at its end. The text is then on disk before the wizard
        // tries to read it.
        QFile file(notExchange);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Zwykły tekst, nie plik wymiany.\n");
    }
    // A path that is not created anywhere in the test, standing for a mistyped name.
    const QString missing = path(QStringLiteral("marzc.exv"));
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    // The whole good file is kept in memory, and the damaged copies are made from these bytes. The
    // good file itself stays whole for the import at the end of the first case.
    const QByteArray bytes = goodFile.readAll();
    goodFile.close();
    // Writes a copy under the given name and returns its full path. The file object is local, so
    // the content is flushed and closed on return.
    const auto damaged = [&](const char *name, const QByteArray &content) {
        QFile file(path(QString::fromUtf8(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    };
    // Cut in half, the engine cannot even check it; with the head of its
    // second page spoilt, the check finds the page.
    const QString cut = damaged("ucięty.exv", bytes.left(bytes.size() / 2));
    // The page size stands in bytes 16 and 17, high byte first: 0x10 and 0x00 would give 16 * 256
    // = 4096. The casts to uchar matter, as a byte above 127 in a signed char would otherwise turn
    // negative and spoil the sum.
    const int pageSize = (uchar(bytes.at(16)) << 8) | uchar(bytes.at(17));
    QByteArray spoilt = bytes;
    // Pages follow one another from offset 0, so the second begins at pageSize. Eight bytes are
    // overwritten in place and the length stays the same, which leaves the damage inside a file of
    // the right size.
    spoilt.replace(pageSize, 8, QByteArray(8, '\xff'));
    const QString badPage = damaged("strona.exv", spoilt);
    // Builds the expected text with the separators of the platform, as the message shows the path
    // that way.
    const auto isDamaged = [](const QString &file) {
        return QStringLiteral("Plik wymiany „%1” jest uszkodzony.").arg(QDir::toNativeSeparators(file));
    };
    // Four faults go through the trade product's reader and two through that of the fixed assets.
    // The first case is also the one that goes on to import the good file.
    const struct {
        qint64 source;
        QString file;
        QString told; // the end of the message
    } cases[] = {
        {exchange, missing, QStringLiteral("Nie ma pliku wymiany „%1”.").arg(QDir::toNativeSeparators(missing))},
        {exchange, notExchange, QStringLiteral("nie jest plikiem wymiany.")},
        {exchange, cut, isDamaged(cut)},
        {exchange, badPage, isDamaged(badPage)},
        {assets, missing, QStringLiteral("Nie ma pliku wymiany „%1”.").arg(QDir::toNativeSeparators(missing))},
        {assets, cut, isDamaged(cut)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        lusor1::GLO_ID_ZRODLA = int(c.source);
        lusor1::ImportWizardWindow window(lusor1::windowServices());
        // The window is really shown in this test, because the checks below ask whether it is
        // still visible and which of its controls has the focus.
        window.show();
        ASSERT_EQ(window.wizard().current().id, c.source);
        const qint64 before = batches();
        window.fileEntry()->setText(c.file);
        // Clears what earlier cases have shown, so that exactly one message can be demanded after
        // this run.
        dialogs().reset();
        dialogs().expectMessage(c.told);
        window.executeClicked();
        ASSERT_EQ(dialogs().shown().size(), 1) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(dialogs().shown().first().message.kind, platform::ui::MessageKind::Warning);
        // Stricter than the match made by the script: the text must end here. Findings of the
        // engine added after the sentence would fail this check.
        EXPECT_TRUE(dialogs().shown().first().message.text.endsWith(c.told)) << dialogs().shown().first().message.text.toStdString();
        EXPECT_TRUE(window.isVisible());
        // Result 0 together with the visible window means that the dialog was not closed by the
        // failed run.
        EXPECT_EQ(window.result(), 0);
        // The cursor has to be back in the file entry, so that the path can be corrected at once.
        EXPECT_EQ(window.focusWidget(), window.fileEntry());
        EXPECT_EQ(batches(), before);
        // True for the first case alone, as it compares addresses within the table. There the same
        // window, after its warning, is given the good file and must import it.
        if (&c == cases) {
            window.fileEntry()->setText(good);
            dialogs().expectMessage(QStringLiteral("Zaimportowano 5 dokumentów, odrzucono 0."));
            window.executeClicked();
            EXPECT_EQ(window.result(), ImportWizard::Imported);
            EXPECT_EQ(batches(), before + 1);
        }
        window.cancelClicked();
    }
}

// The proposed transaction is named after the source the user picked, not
// after the program that writes files of its kind.
TEST_F(ImportWizardTest, TheProposedTransactionIsNamedAfterThePickedSource)
{
    const qint64 exchange = db().scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE NAZWA = 'Plik wymiany'")).toLongLong();
    ASSERT_GT(exchange, 0);
    const qint64 dos = source("ND", true, false, QStringLiteral("Księgi DOS"));
    // Set before the window is built, so that the proposal is made for this source from the start.
    lusor1::GLO_ID_ZRODLA = int(exchange);
    lusor1::ImportWizardWindow window(lusor1::windowServices());
    ASSERT_EQ(window.wizard().current().kind, QStringLiteral("NW"));
    EXPECT_EQ(window.nameEntry()->text(), QStringLiteral("Import ze źródła „Plik wymiany”"));
    // The proposal goes both to the field and to the global that names the next transaction, and
    // the two must agree.
    EXPECT_EQ(lusor1::GLO_NAZWA_TRANSAKCJI, QStringLiteral("Import ze źródła „Plik wymiany”"));

    int dosIndex = -1;
    // Finds the position of the DOS source in the list. The proposal has to change when another
    // source is picked in the open window, not just when the window is built.
    for (int i = 0; i < window.wizard().sources().size(); ++i)
        if (window.wizard().sources()[i].id == dos)
            dosIndex = i;
    window.sourcePicked(dosIndex);
    EXPECT_EQ(window.nameEntry()->text(), QStringLiteral("Import ze źródła „Księgi DOS”"));
    window.cancelClicked();
}

// The demonstration exchange file, imported from its source of the
// demonstration firm, brings contractors of every reconciliation status.
TEST_F(ImportWizardTest, TheDemonstrationExchangeFileReconcilesInEveryWay)
{
    const qint64 exchange = db().scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE NAZWA = 'Plik wymiany'")).toLongLong();
    ASSERT_GT(exchange, 0);
    const QString file = path(lusor1::demoExchangeFileName());
    QString error;
    // The error text is passed along to the assertion, so a file that cannot be written tells its
    // reason in the test's output.
    ASSERT_TRUE(lusor1::writeDemoExchangeFile(file, lusor1::GLO_HASLO_PLIKU_WYMIANY, &error)) << error.toStdString();
    ImportWizard wizard = wizardOn(exchange);
    ASSERT_EQ(wizard.current().kind, QStringLiteral("NW"));
    dialogs().expectMessage(QStringLiteral("Proszę wybrać plik importu ZQ-NOX."));
    // The same wizard is refused without a file first and then imports, so the refusal must leave
    // no state behind that would hinder the second run.
    EXPECT_EQ(wizard.execute(input()), ImportWizard::Refused);
    dialogs().expectMessage(QStringLiteral("Zaimportowano 5 dokumentów, odrzucono 0."));
    EXPECT_EQ(wizard.execute(input(file)), ImportWizard::Imported);

    // Takes the newest batch of this source in context 1. The ids below all hang on it.
    const qint64 transaction = db().scalar(QStringLiteral("SELECT MAX(ID_TRANSAKCJI) FROM TRANSAKCJA WHERE ID_QJ_ZRDANYCH = ? AND KONTEKST = 1"),
                                           {exchange})
                                   .toLongLong();
    ASSERT_GT(transaction, 0);
    EXPECT_EQ(count(QStringLiteral("QJ_NAG_DOK"), QStringLiteral("ID_TRANSAKCJI = ?"), {transaction}), 5);
    // Counts the documents whose debit and credit totals differ. An expected 0 means that no
    // document of the batch is out of balance.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK H WHERE H.ID_TRANSAKCJI = ? AND (SELECT SUM(P.KWOTA_WN) - SUM(P.KWOTA_MA) "
                                         "FROM QJ_POZ_DOK P WHERE P.ID_NAG_DOK = H.ID_NAG_DOK) <> 0"),
                          {transaction})
                  .toInt(),
              0);
    // Runs the reconciliation for this batch and source. The next query reads its result, so the
    // call has to come first.
    db().call(QStringLiteral("QJ_UZG"), {transaction, 1, exchange});
    const auto statuses = db().select(QStringLiteral("SELECT K.KOD_KONTRAHENTA, U.STATUS FROM QJ_UZG_KH U JOIN QJ_KONTRAHENT K "
                                                     "ON K.ID_KONTRAHENTA = U.ID_NOX WHERE U.ID_TRANSAKCJI = ? ORDER BY K.KOD_KONTRAHENTA"),
                                      {transaction});
    // Each contractor is written as code and status, such as 11:1. One list comparison then shows
    // at once that the five contractors have five different statuses.
    QStringList seen;
    for (const auto &row : statuses.rows)
        seen << QStringLiteral("%1:%2").arg(row[0].toInt()).arg(row[1].toInt());
    EXPECT_EQ(seen, (QStringList{"11:1", "12:2", "13:3", "14:4", "15:5"}));
    // The same five contractors seen through the summary: 1 new, 1 consistent and 3 inconsistent,
    // which together make up all five statuses above.
    const auto counts = lusor1::ContractorReconciliation::counts(transaction);
    EXPECT_EQ(counts.fresh, 1);
    EXPECT_EQ(counts.consistent, 1);
    EXPECT_EQ(counts.inconsistent, 3);
}

// The readers of the sibling parts get what was chosen: the fixed-asset file
// reader the file (its refusal is its own, and the wizard asks for another
// file), the DOS-era folder reader the folder.
TEST_F(ImportWizardTest, SiblingReadersGetTheChosenFileOrFolder)
{
    const qint64 assets = source("VW", true, false);
    ImportWizard wizard = wizardOn(assets);
    dialogs().expectMessage(QStringLiteral("Proszę wybrać plik importu ZQ-vASP."));
    EXPECT_EQ(wizard.execute(input()), ImportWizard::Refused);
    const QString missing = path(QStringLiteral("brak.exv"));
    // The file's name is enough to match, since the wording of this refusal belongs to the reader.
    dialogs().expectMessage(QStringLiteral("brak.exv"));
    // Here a reader's failure comes back as Refused and not as Imported, so the window stays open
    // and can ask for another file.
    EXPECT_EQ(wizard.execute(input(missing)), ImportWizard::Refused);
    EXPECT_TRUE(wizard.fileWanted());
    EXPECT_EQ(batches(), 0);

    const qint64 dos = source("ND", true, false);
    // All four tables are present this time, so the check of the folder is passed and the reader
    // gets to open them. The single byte inside is no valid table.
    for (const char *name : {"K_KONTR.DBF", "NAG_XV.DBF", "POZ_XV.DBF", "REJ_XV.DBF"})
        put(path(QString::fromLatin1(name)), "x");
    ImportWizard dosWizard = wizardOn(dos);
    // The folder reaches the reader, whose refusal of a file that is no DBF file is its own.
    dialogs().expectMessage(QStringLiteral("nie jest plikiem DBF"));
    dosWizard.execute(input(dir.path()));
    // The result of the run is not looked at. That the reader's message was shown is what proves
    // that the folder reached it.
    EXPECT_EQ(dialogs().pendingCount(), 0);
    EXPECT_EQ(batches(), 0);
}

// The documents group of the own documents: the pickers' marks of an earlier
// time go when the window opens; a pick counts the marks, a cancelled pick and
// the clear button bring the starting text back.
TEST_F(ImportWizardTest, OwnDocumentPickersCountTheirMarks)
{
    const qint64 own = source("TW", false, true);
    // Two old marks belong to user 1, in two different browsers, and one to user 2. Opening the
    // window must clear the first two and leave the third.
    db().exec(QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU) VALUES (1, 140, 999), (1, 39, 998), (2, 140, 997)"));
    lusor1::GLO_ID_ZRODLA = int(own);
    lusor1::ImportWizardWindow window(lusor1::windowServices());
    // Covers all three browsers of the documents group, although marks were put in just two of
    // them.
    EXPECT_EQ(count(QStringLiteral("ZAZNACZENIE"), QStringLiteral("ID_UZYTKOWNIKA = 1 AND ID_BROWSERA IN (39, 140, 141)")), 0);
    EXPECT_EQ(count(QStringLiteral("ZAZNACZENIE"), QStringLiteral("ID_UZYTKOWNIKA = 2")), 1) << "another user's marks stay";
    EXPECT_TRUE(window.documentsGroup()->isVisibleTo(&window));
    EXPECT_FALSE(window.fileGroup()->isVisibleTo(&window));

    const qint64 invoice = db().scalar(QStringLiteral("SELECT MIN(ID_DOKUMENTU_HANDLOWEGO) FROM DOKUMENT_HANDLOWY WHERE ID_FIRMY = 1")).toLongLong();
    // The answer is kept outside the callback, which captures it by reference. Changing this
    // variable later changes what the next pick returns without installing a new callback.
    qint64 answer = invoice;
    product::setMarkingAnswer([&](const product::MarkingPickerSpec &picker) {
        // Group 0 has to open the picker of browser 140, the same number under which the marks are
        // stored and later cleared.
        EXPECT_EQ(picker.browser, 140);
        return answer;
    });
    window.pickDocuments(0);
    EXPECT_EQ(window.documentsInfo(0)->text(), QStringLiteral("Ilość wybranych dokumentów handlowych: 1"));
    // An answer of 0 stands for a picker that was cancelled. The text must go back to the starting
    // one and not keep the count of the earlier pick.
    answer = 0;
    window.pickDocuments(0);
    EXPECT_EQ(window.documentsInfo(0)->text(), QStringLiteral("Nie wybrano żadnego dokumentu handlowego"));
    // The callback refers to local variables of this test, so it has to be removed before they go
    // out of scope.
    product::setMarkingAnswer({});
    window.clearDocuments(0);
    EXPECT_EQ(count(QStringLiteral("ZAZNACZENIE"), QStringLiteral("ID_UZYTKOWNIKA = 1 AND ID_BROWSERA = 140")), 0);
    // Group 2 was not touched and shows its own starting text, about reports and not trade
    // documents.
    EXPECT_EQ(window.documentsInfo(2)->text(), QStringLiteral("Nie wybrano żadnego raportu"));
    if (const QString shots = qEnvironmentVariable("ZQ_SHOTS"); !shots.isEmpty()) {
        window.show();
        window.grab().save(QDir(shots).filePath(QStringLiteral("import_transakcji_tw.png")));
    }
}

// The "…" buttons open their file dialog on the source's own files: the first
// filter, as Qt reads it, shows them and nothing else; the last shows every file.
TEST_F(ImportWizardTest, EachFileButtonShowsTheSourcesFilesFirst)
{
    // Each case pairs a file the first filter must show with one it must hide. The two payroll
    // cases mirror each other: the list's button shows zqpeltli.trw and hides zqpeltum.trw, and
    // the contracts' button does the reverse.
    const struct {
        const char *kind;
        bool contracts; // the payroll's second button
        const char *shown;
        const char *hidden;
    } cases[] = {
        {"NW", false, "demo-wymiana.exv", "demo-wymiana.txt"}, {"VW", false, "majatek.exv", "majatek.dbf"},
        {"EP", false, "wyciag.txt", "wyciag.pdf"},            {"PW", false, "zqpeltli.trw", "zqpeltum.trw"},
        {"PD", true, "zqpeltum.trw", "zqpeltli.trw"},
    };
    // Filled in the order of the table, so that position n holds the id of case n.
    QList<qint64> ids;
    for (const auto &c : cases)
        ids << source(c.kind, true, false, QString::fromLatin1(c.kind));
    // Built after the sources were added, because the list has to contain them. One window then
    // serves all cases by picking each source in turn.
    lusor1::ImportWizardWindow window(lusor1::windowServices());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        // The difference of the addresses is the index of the case, which picks the matching id.
        const qint64 id = ids[&c - cases];
        int index = -1;
        for (int i = 0; i < window.wizard().sources().size(); ++i)
            if (window.wizard().sources()[i].id == id)
                index = i;
        ASSERT_GE(index, 0);
        window.sourcePicked(index);
        dialogs().reset();
        // An empty path stands for a cancelled dialog. Only the filter it was opened with is of
        // interest here.
        dialogs().expectFile(QString());
        if (c.contracts)
            window.contractsButtonClicked();
        else
            window.fileButtonClicked();
        ASSERT_EQ(dialogs().shown().size(), 1);
        // Splits the filter text into pairs, the name in first and the patterns in second, the way
        // Qt's dialog reads it. A filter written in a form that Qt does not understand would thus
        // fail.
        const auto entries = testsupport::qtFilterEntries(dialogs().shown().first().file.filter);
        // At least two entries are needed for the first and the last to be different filters.
        ASSERT_GE(entries.size(), 2);
        EXPECT_TRUE(QDir::match(entries.first().second, QString::fromLatin1(c.shown))) << entries.first().first.toStdString();
        EXPECT_FALSE(QDir::match(entries.first().second, QString::fromLatin1(c.hidden))) << entries.first().first.toStdString();
        // README has no dot in its name, so a pattern such as *.* would not match it. The last
        // filter has to accept names without an extension as well.
        EXPECT_TRUE(QDir::match(entries.last().second, QStringLiteral("README"))) << entries.last().first.toStdString();
    }
}

// Each mode of the wizard keeps its own place; the height is always what the
// source shows, whatever was remembered.
TEST_F(ImportWizardTest, TheWizardIsAsTallAsItsSourceShowsWhateverWasRemembered)
{
    // The settings go to a file in the test's own folder, so the sizes stored below come from this
    // test and nowhere else.
    platform::settings::INIClass ini;
    ini.init(path(QStringLiteral("okna.ini")));
    // The two keys belong to the two modes: the longer one is used by the simplified window. Both
    // get the same values, so either mode finds a remembered size.
    for (const char *key : {"Laduj_plik_txt", "Laduj_plik_txt_Uproszczony"}) {
        for (const char *name : {"XPos", "YPos"})
            ini.update(QString::fromLatin1(key), QString::fromLatin1(name), QStringLiteral("10"));
        ini.update(QString::fromLatin1(key), QStringLiteral("Width"), QStringLiteral("900"));
        ini.update(QString::fromLatin1(key), QStringLiteral("Height"), QStringLiteral("740"));
    }
    platform::ui::Window::Services services = lusor1::windowServices();
    // The services keep a pointer to the local settings object, which therefore has to outlive
    // every window built with them. It is declared first and so destroyed last.
    services.settings = &ini;
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        lusor1::GLO_TRYB_UPROSZCZONY = mode;
        lusor1::ImportWizardWindow window(services);
        window.show();
        // The remembered width is taken over, which shows that the settings were read at all.
        // Without this, the check of the height would prove little.
        EXPECT_EQ(window.width(), 900);
        EXPECT_EQ(window.height(), window.sizeHint().height());
        // The stored height of 740 is larger than what the window needs. If the two were equal, a
        // window that wrongly restored its height could pass unnoticed.
        EXPECT_LT(window.height(), 740);
        window.cancelClicked();
    }
    lusor1::GLO_TRYB_UPROSZCZONY = 0;
}

// The "…" button opens its dialog where the source's files are: the
// demonstration file's folder at first, then the folder last chosen for that
// source, each source its own; a file or folder in the entry goes first.
TEST_F(ImportWizardTest, FileDialogsStartWhereTheSourcesFilesAre)
{
    platform::settings::INIClass ini;
    // One settings file serves all steps, since the folder last chosen has to be remembered from
    // one window to the next.
    ini.init(path(QStringLiteral("ustawienia.ini")));
    platform::ui::Window::Services services = lusor1::windowServices();
    services.settings = &ini;
    const QString data = path(QStringLiteral("dane"));
    const QString elsewhere = path(QStringLiteral("inne"));
    ASSERT_TRUE(QDir().mkpath(data) && QDir().mkpath(elsewhere));
    ASSERT_TRUE(lusor1::writeDemoExchangeFile(QDir(data).filePath(lusor1::demoExchangeFileName()), lusor1::GLO_HASLO_PLIKU_WYMIANY));
    // Names the folder that a dialog proposes while nothing has been chosen for a source yet. It
    // applies to both sources in the first two steps.
    lusor1::setDemoExchangeFolder(data);
    const qint64 exchange = db().scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE NAZWA = 'Plik wymiany'")).toLongLong();
    const qint64 dos = source("ND", true, false, QStringLiteral("DOS"));
    // The steps depend on their order. The first two choose something in the other folder, and the
    // next two must open there. An empty choice is a cancelled dialog, so steps three to five
    // change nothing that is remembered. In the first step a file is chosen, and its folder is
    // what has to be kept.
    const struct {
        const char *name;
        qint64 source;
        QString chosen;  // what the user picks in the dialog
        QString entry;   // typed into the file entry before the dialog opens
        QString opensIn; // the dialog's proposed place
    } steps[] = {
        {"the exchange file at first", exchange, QDir(elsewhere).filePath(QStringLiteral("marzec.exv")), {}, data},
        {"the DOS folder at first", dos, elsewhere, {}, data},
        {"the exchange file's folder last chosen", exchange, {}, {}, elsewhere},
        {"the DOS folder last chosen", dos, {}, {}, elsewhere},
        {"the file in the entry", exchange, {}, QDir(data).filePath(lusor1::demoExchangeFileName()),
         QDir(data).filePath(lusor1::demoExchangeFileName())},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        lusor1::GLO_ID_ZRODLA = int(step.source);
        // A new window for each step, so the folder last chosen cannot simply linger in the window
        // object.
        lusor1::ImportWizardWindow window(services);
        ASSERT_EQ(window.wizard().current().id, step.source);
        // Set even when empty. A path in the entry would go before the remembered folder, so the
        // steps that test the latter need a blank entry.
        window.fileEntry()->setText(step.entry);
        dialogs().reset();
        dialogs().expectFile(step.chosen);
        window.fileButtonClicked();
        ASSERT_EQ(dialogs().shown().size(), 1);
        // In the last step the proposed place is the whole path of the file and not just its
        // folder, although the remembered folder is still the other one.
        EXPECT_EQ(dialogs().shown().first().file.path, step.opensIn);
        if (!step.chosen.isEmpty()) {
            EXPECT_EQ(window.fileEntry()->text(), step.chosen);
        }
    }
    // This folder is a setting outside the window, so it is emptied again for the tests that
    // follow.
    lusor1::setDemoExchangeFolder({});
}

// The ledger's own text export writes "0" as the payment date of a document
// without a settlement; its folder, read back, stages that document without a
// date, while a date the reader cannot read still makes a faulty line.
TEST_F(ImportWizardTest, AFolderOfTheLedgersTextExportIsReadBackWithItsPaymentDates)
{
    const qint64 text = source("TX", true, false, QStringLiteral("Teksty"));
    // Both "0" and an empty field mean no payment date and are staged as 0. A text that is no date
    // makes a faulty line, and with its only header gone the document is not staged.
    const struct {
        const char *due;
        int staged;            // documents staged, -1 for none
        const char *faulty;    // the faulty line's box, empty when none
    } cases[] = {
        {"0", 0, ""},
        {"", 0, ""},
        {"19-03-2013", Date::fromYmd(2013, 3, 19), ""},
        {"brak", -1, "Pole 7: \"brak\" nie jest datą (DD-MM-RRRR)."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.due);
        // The date under test goes into the seventh field, the one the fault names. The line
        // closes with a separator here, unlike the header lines of the earlier tests.
        writeLines(QStringLiteral("nag_dok.txt"),
                   {QStringLiteral("1;1;FV/1;05-03-2013;05-03-2013;05-03-2013;%1;Opis;;0;FS;SPR;05-03-2013;").arg(QLatin1String(c.due))});
        writeLines(QStringLiteral("poz_dok.txt"), {QStringLiteral("1;700;201-1;100.00;100.00;0.00;0.00;;;Sprzedaż;1;")});
        for (const char *name : {"vat.txt", "kontrah.txt", "prac.txt"})
            writeLines(QString::fromLatin1(name), {});
        // COALESCE gives 0 while the table is empty. The later query asks for greater ids, so it
        // sees just the batch of this pass and not those before it.
        const qint64 before = db().scalar(QStringLiteral("SELECT COALESCE(MAX(ID_TRANSAKCJI), 0) FROM TRANSAKCJA")).toLongLong();
        lusor1::GLO_ID_ZRODLA = int(text);
        lusor1::ImportWizardWindow window(lusor1::windowServices());
        window.fileEntry()->setText(dir.path());
        // The question about the faulty line comes first and the closing message second, so they
        // are queued in that order. No answer is given, and the import goes on all the same.
        if (*c.faulty)
            dialogs().expectMessage(QString::fromUtf8(c.faulty));
        dialogs().expectMessage(QStringLiteral("Zaimportowano"));
        window.executeClicked();
        EXPECT_EQ(dialogs().pendingCount(), 0) << dialogs().shownTexts().join(QStringLiteral(" / ")).toStdString();
        // Limited to this source, the batches of this run and the one document number, so that the
        // result is either a single date or nothing.
        const QList<QVariantList> due = db().select(QStringLiteral("SELECT N.TERMIN_PLATNOSCI FROM QJ_NAG_DOK N JOIN TRANSAKCJA T "
                                                                   "ON T.ID_TRANSAKCJI = N.ID_TRANSAKCJI WHERE T.ID_QJ_ZRDANYCH = ? "
                                                                   "AND T.ID_TRANSAKCJI > ? AND N.NR_DOK_ORG = 'FV/1'"),
                                                    {text, before})
                                              .rows;
        if (c.staged < 0) {
            EXPECT_TRUE(due.isEmpty());
        } else {
            ASSERT_EQ(due.size(), 1);
            EXPECT_EQ(due.first().value(0).toInt(), c.staged);
        }
        // The next pass starts without the messages of this one.
        dialogs().reset();
    }
}

// The lines of a document whose nag_dok.txt line was left out as faulty are
// left out naming that line, not taken for lines of a document the file
// lacks; a document that a faulty line and a good one both name keeps its lines.
TEST_F(ImportWizardTest, LinesOfADocumentWhoseHeaderLineWasLeftOutSaySo)
{
    const qint64 text = source("TX", true, false, QStringLiteral("Teksty"));
    // Builds a header line in which the identifier appears twice, as the document's key and in its
    // number, so key 67 gives FV/67. The payment date in field 7 decides whether the line is good.
    const auto header = [](int id, const char *due) {
        return QStringLiteral("%1;1;FV/%1;05-03-2013;05-03-2013;05-03-2013;%2;Opis;;0;FS;SPR;05-03-2013;").arg(id).arg(QLatin1String(due));
    };
    const auto posting = [](int id) { return QStringLiteral("%1;700;201-1;100.00;100.00;0.00;0.00;;;Sprzedaż;1;").arg(id); };
    // Document 67 has a faulty header only, while document 3 has a faulty line and then a good
    // one. They must be treated differently although both are named in a faulty line.
    writeLines(QStringLiteral("nag_dok.txt"), {header(1, "19-03-2013"), header(67, "brak"), header(3, "brak"), header(3, "19-03-2013")});
    writeLines(QStringLiteral("poz_dok.txt"), {posting(1), posting(67), posting(3)});
    // The second field ties this VAT line to document 67, so it has to be left out along with that
    // document's posting.
    writeLines(QStringLiteral("vat.txt"), {QStringLiteral("23%;67;S;;1;Nazwa;Adres;NIP;100.00;123.00;23.00;3;2013;0;0;0;;;;;;;;;;;;")});
    for (const char *name : {"kontrah.txt", "prac.txt"})
        writeLines(QString::fromLatin1(name), {});
    lusor1::GLO_ID_ZRODLA = int(text);
    lusor1::ImportWizardWindow window(lusor1::windowServices());
    window.fileEntry()->setText(dir.path());
    dialogs().expectMessage(QStringLiteral("Pole 7: \"brak\" nie jest datą (DD-MM-RRRR)."));
    dialogs().expectMessage(QStringLiteral("Pole 7: \"brak\" nie jest datą (DD-MM-RRRR)."));
    // The sums follow from the files: documents 1 and 3 are staged, two header lines are faulty,
    // and the two lines left out for their document are the posting and the VAT line of 67.
    dialogs().expectMessage(QStringLiteral("Zaimportowano 2 dokumenty, 0 kontrahentów i 0 pracowników.|"
                                           "Pominięto 2 wiersze z błędami.|"
                                           "Pominięto 2 wiersze plików poz_dok.txt, vat.txt i rozrach.txt dokumentów z błędem w pliku nag_dok.txt.|"
                                           "Szczegóły w oknie „Informacje z procesu importu”."));
    window.executeClicked();
    EXPECT_EQ(dialogs().pendingCount(), 0) << dialogs().shownTexts().join(QStringLiteral(" / ")).toStdString();

    // Opened after the import, as it shows what that run has logged.
    lusor1::ImportLogWindow log(lusor1::windowServices());
    QStringList shown;
    // The text is read from column 1 of the list's model, the same data the user sees. Joining the
    // rows lets a single comparison check number, wording and order.
    const QAbstractItemModel *rows = log.logList()->model();
    for (int row = 0; row < rows->rowCount(); ++row)
        shown << rows->index(row, 1).data().toString().trimmed();
    EXPECT_EQ(shown.join(QLatin1Char('\n')).toStdString(),
              "nag_dok.txt, linia 2: pominięto linię z błędem – Pole 7: \"brak\" nie jest datą (DD-MM-RRRR).\n"
              "nag_dok.txt, linia 3: pominięto linię z błędem – Pole 7: \"brak\" nie jest datą (DD-MM-RRRR).\n"
              "poz_dok.txt, linia 2: pominięto wiersz – dokument o identyfikatorze 67 pominięto z powodu błędu w pliku nag_dok.txt, "
              "linia 2.\n"
              "vat.txt, linia 1: pominięto wiersz – dokument o identyfikatorze 67 pominięto z powodu błędu w pliku nag_dok.txt, linia 2.");
    // The good header for document 3 wins over the faulty one, so its posting is staged and is not
    // named in the log.
    EXPECT_EQ(count(QStringLiteral("QJ_POZ_DOK P JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK"), QStringLiteral("N.NR_DOK_ORG = 'FV/3'")), 1);
}

// A text-file folder and a payroll end saying what they staged; the payroll
// names the employees whose code the firm gives to someone else (the
// demonstration firm's 1 is Marek Zieliński, 2 Ewa Wójcik).
TEST_F(ImportWizardTest, TextAndPayrollImportsEndSayingWhatTheyStaged)
{
    const qint64 text = source("TX", true, false, QStringLiteral("Teksty"));
    // The text files get a folder of their own, apart from the payroll files, which this test
    // writes to the folder above.
    const QString folder = path(QStringLiteral("teksty"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto write = [&](const char *name, const QStringList &lines) { writeLines(QStringLiteral("teksty/") + QLatin1String(name), lines); };
    write("nag_dok.txt", {QStringLiteral("1;1;FV/1;05-03-2013;05-03-2013;05-03-2013;19-03-2013;Opis;;0;FS;SPR;05-03-2013")});
    write("poz_dok.txt", {QStringLiteral("1;700;201-1;100.00;100.00;0;0;PLN;PLN;Sprzedaż;1;")});
    write("vat.txt", {});
    write("kontrah.txt", {QStringLiteral(";Firma;;1;0;0;;1;5;;;;"), QStringLiteral("DE;Firma;;1;0;DE-123/45;;1;6;;;;")});
    write("prac.txt", {QStringLiteral("1;Nowak;;Jan;;;;;;1;;;;;;")});
    const qint64 payroll = source("PW", true, false, QStringLiteral("Płace"));
    // One line carries just the debit and the other just the credit, 1000.00 each. A blank amount
    // is fine here because its account is blank too; beside a filled account it would be a fault.
    writeLines(QStringLiteral("zqpeltli.trw"), {QStringLiteral("231-1;1000.00;;;Wynagrodzenie;"), QStringLiteral(";;231-1;1000.00;Wynagrodzenie;")},
               true);
    // Code 1 differs from the firm's employee in name and number and has to be reported. Code 2
    // differs from the firm's just in the case of the letters and must not be. Code 3 is not
    // reported either, so the message names one employee out of three.
    writeLines(QStringLiteral("Zqpeltpl.trw"),
               {QStringLiteral("1;1;Nowak;Nowak;Jan;;;;;01-01-1980;;;80010112345;;;"),
                QStringLiteral("2;0;WÓJCIK;;ewa;;;;;07-11-1982;;;82110723456;;;"),
                QStringLiteral("3;0;Lis;;Ola;;;;;01-01-1990;;;90010112345;;;")},
               true);
    // The order matters: the payroll comes last, and the checks after the loop read its message as
    // the last one shown. The text folder ends with plain information, the payroll with a warning
    // because of the differing employee.
    const struct {
        qint64 source;
        QString entry;
        const char *told;
        platform::ui::MessageKind kind;
    } cases[] = {
        {text, folder, "Zaimportowano 1 dokument, 2 kontrahentów i 1 pracownika.", platform::ui::MessageKind::Information},
        {payroll, path(QStringLiteral("zqpeltli.trw")), "Zaimportowano 1 dokument z dniem ", platform::ui::MessageKind::Warning},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.told);
        lusor1::GLO_ID_ZRODLA = int(c.source);
        lusor1::ImportWizardWindow window(lusor1::windowServices());
        window.fileEntry()->setText(c.entry);
        dialogs().expectMessage(QString::fromUtf8(c.told));
        window.executeClicked();
        EXPECT_EQ(window.result(), 1);
        // Guards the call of last() on the next line, which needs at least one message.
        ASSERT_FALSE(dialogs().shown().isEmpty());
        EXPECT_EQ(dialogs().shown().last().message.kind, c.kind);
    }
    const auto &told = dialogs().shown().last().message;
    // The bar separates the lines of the message. Four are expected: the summary, the heading, one
    // line for the single employee that differs, and the closing advice.
    const QStringList lines = told.text.split(QLatin1Char('|'));
    ASSERT_EQ(lines.size(), 4) << told.text.toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" i 3 pracowników."))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("Pracownicy z pliku mają inne nazwiska, imiona lub numery PESEL niż pracownicy firmy o tych samych kodach:"));
    EXPECT_EQ(lines[2], QStringLiteral("kod 1: w pliku Nowak Jan, PESEL 80010112345, w firmie Zieliński Marek, PESEL 75031512345"));
    EXPECT_EQ(lines[3], QStringLiteral("Sprawdź przed przeniesieniem do księgi, czy pliki pochodzą z listy płac tej firmy."));
    // Staged all the same, as the file has it.
    EXPECT_EQ(count(QStringLiteral("QJ_PRACOWNIK"), QStringLiteral("KOD_PRACOWNIKA = 1 AND NAZWISKO = 'Nowak' AND ID_TRANSAKCJI IN "
                                                                   "(SELECT ID_TRANSAKCJI FROM TRANSAKCJA WHERE KONTEKST = 10)")),
              1);
}

// A reader's batch is named as the wizard's "Transakcja" field says: the
// source's proposal left as it stands, or a name the user typed over it; it
// is dated as the date and time fields say, the exchange files' batches too,
// instead of the file's own date. The bank statement's import names and dates
// its batch itself: the fields show that name and today and take no typing,
// and the name stays out of the next buffer posting.
TEST_F(ImportWizardTest, TheReadersBatchIsNamedAndDatedAsTheFieldsSay)
{
    const QString texts = path(QStringLiteral("teksty"));
    ASSERT_TRUE(QDir().mkpath(texts));
    fixtures::writeTextFolder(texts, {3, 2, 5});
    const QString payroll = path(QStringLiteral("place"));
    ASSERT_TRUE(QDir().mkpath(payroll));
    const auto payrollFiles = fixtures::writePayroll(payroll, {2, 0, 0, 5});
    const QString exchangeFile = path(lusor1::demoExchangeFileName());
    QString error;
    ASSERT_TRUE(lusor1::writeDemoExchangeFile(exchangeFile, lusor1::GLO_HASLO_PLIKU_WYMIANY, &error)) << error.toStdString();
    const QString dosFolder = path(QStringLiteral("dos"));
    ASSERT_TRUE(QDir().mkpath(dosFolder));
    {
        // The inner block keeps the folder's builder to these few lines; just the files it writes
        // are used later. The number returned for the header ties the posting line to it.
        testsupport::DosFolder dos;
        dos.contractor({.code = QStringLiteral("12"), .shortName = QStringLiteral("Hurt"), .fullName = QStringLiteral("Hurtownia")});
        const int sale = dos.header(QStringLiteral("FS"), QStringLiteral("FV 1"), "20130305", QStringLiteral("12"));
        dos.line(sale, 1, QStringLiteral("201"), "100.00", QStringLiteral("730"), "100.00", QStringLiteral("Sprzedaż"));
        dos.write(dosFolder);
    }
    // Two transactions: each of the file's batches takes the name.
    const QString assetFile = path(QStringLiteral("srodki.exv"));
    {
        // The block also ends the writer's life, so the file is finished before the wizard opens
        // it.
        auto writer = lusor1::assetfile::newFile(assetFile, lusor1::GLO_HASLO_PLIKU_WYMIANY);
        // The two records have different ids and names of their own. Their names must be replaced
        // by the one in the field, which is why the batches are compared with it below.
        for (qint64 t : {7, 9}) {
            platform::files::ExchangeRecord r(lusor1::assetfile::transakcja());
            r.set("ID_TRANSAKCJI", t);
            r.set("NAZWA", QStringLiteral("Amortyzacja %1").arg(t));
            writer->append(r);
        }
        writer->commit();
    }
    // The file name is long so that the name made from it does not fit the field. The statement's
    // batch name has to be cut, as the last row of the table expects.
    const QString statement =
        writeLines(QStringLiteral("wyciag_rachunku_firmowego_za_marzec_2013.txt"), {QStringLiteral("20130305,12345,Hurtownia,Zapłata FS/1")});
    // One row for each kind of reader. A name in readersName marks a reader that names and dates
    // its batch itself, and the checks in the loop branch on it.
    const struct {
        const char *kind;
        qint64 source;
        QString entry;
        const char *told; // nullptr: the reader ends without a word
        int batches;
        const char *readersName; // nullptr: the field's name
    } sources[] = {
        {"TX", source("TX", true, false, QStringLiteral("Teksty")), texts, "Zaimportowano 3 dokumenty", 1, nullptr},
        {"NW", db().scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE NAZWA = 'Plik wymiany'")).toLongLong(), exchangeFile,
         "Zaimportowano 5 dokumentów, odrzucono 0.", 1, nullptr},
        {"PW", source("PW", true, false, QStringLiteral("Płace")), payrollFiles.listPostings, "Zaimportowano 1 dokument z dniem ", 1, nullptr},
        {"ND", source("ND", true, false, QStringLiteral("Księgi DOS")), dosFolder, "Zaimportowano 1 dokument, pominięto 0", 1, nullptr},
        {"VW", source("VW", true, false, QStringLiteral("Majątek")), assetFile, "Zaimportowano 0 dokumentów i 0 środków trwałych.", 2, nullptr},
        // Cut to the field's 49 characters.
        {"EP", source("EP", true, false, QStringLiteral("Wyciągi")), statement, "Zaimportowano operacji z wyciągu: 1, odrzucono: 0.", 1,
         "Wyciąg wyciag_rachunku_firmowego_za_marzec_2013.t"},
    };
    for (const auto &s : sources) {
        // Each source is imported twice: first with the proposal left alone, then with a name
        // typed over it.
        for (const QString &typed : {QString(), QStringLiteral("Sprzedaż marzec 2013")}) {
            SCOPED_TRACE(std::string(s.kind) + " " + typed.toStdString());
            lusor1::GLO_ID_ZRODLA = int(s.source);
            lusor1::ImportWizardWindow window(lusor1::windowServices());
            ASSERT_EQ(window.wizard().current().kind, QString::fromLatin1(s.kind));
            // Read before anything is typed, since it is the expected name of the first pass.
            const QString proposed = window.nameEntry()->text();
            EXPECT_EQ(window.nameEntry()->isReadOnly(), s.readersName != nullptr);
            if (!s.readersName) {
                EXPECT_TRUE(proposed.startsWith(QStringLiteral("Import ze źródła „"))) << proposed.toStdString();
            }
            if (!typed.isEmpty()) {
                // With everything selected, the typed text replaces the proposal and is not
                // appended to it.
                window.nameEntry()->selectAll();
                // Sends the text as a key press, so the entry treats it as the user's typing.
                // Unlike setText, this has no effect on a read-only entry, so the statement's name
                // must come through unchanged.
                QTest::sendKeyEvent(QTest::Click, window.nameEntry(), Qt::Key_unknown, typed, Qt::NoModifier);
            }
            // Set after the typing, because the statement's name depends on the chosen file and
            // has to follow it.
            window.fileEntry()->setText(s.entry);
            // The statement's import dates its batch itself: the fields show today and take no typing.
            EXPECT_EQ(window.dateEntry()->isReadOnly(), s.readersName != nullptr);
            EXPECT_EQ(window.timeEntry()->isReadOnly(), s.readersName != nullptr);
            EXPECT_EQ(window.dateEntry()->toolTip().isEmpty(), s.readersName == nullptr);
            // Programmatic calls would change even a read-only field, so the date and time are
            // left alone where the user could not set them.
            if (!s.readersName) {
                window.dateEntry()->setDate(QDate(2013, 3, 15));
                window.timeEntry()->setTime(QTime(10, 30));
            }
            const int dated = s.readersName ? Date::today() : Date::fromYmd(2013, 3, 15);
            // The reader's own name goes first, then the typed one, then the proposal. The field
            // must show this name already before the import runs.
            const QString named = s.readersName ? QString::fromUtf8(s.readersName) : typed.isEmpty() ? proposed : typed;
            EXPECT_EQ(window.nameEntry()->text(), named);
            if (s.told)
                dialogs().expectMessage(QString::fromUtf8(s.told));
            // Batches of earlier sources may still be there, so those of this run are found by
            // their greater ids.
            const qint64 before = db().scalar(QStringLiteral("SELECT COALESCE(MAX(ID_TRANSAKCJI), 0) FROM TRANSAKCJA")).toLongLong();
            window.executeClicked();
            EXPECT_EQ(window.result(), 1);
            EXPECT_EQ(dialogs().pendingCount(), 0);
            const auto batches = db().select(QStringLiteral("SELECT ID_TRANSAKCJI, NAZWA, DATA, CZAS FROM TRANSAKCJA WHERE ID_TRANSAKCJI > ? "
                                                            "AND ID_QJ_ZRDANYCH = ? ORDER BY ID_TRANSAKCJI"),
                                             {before, s.source});
            // The file of the fixed assets brings two transactions and so two batches; the other
            // sources bring one each.
            ASSERT_EQ(batches.size(), s.batches);
            for (const auto &batch : batches.rows) {
                EXPECT_EQ(batch[1].toString(), named);
                EXPECT_EQ(batch[2].toInt(), dated);
                // The time is compared just for the readers that take it from the field. The
                // statement's own time depends on the clock.
                if (!s.readersName)
                    EXPECT_EQ(batch[3].toInt(), platform::text::Time::fromQTime(QTime(10, 30)));
                // The next import of the same files is not asked about as a repeated one.
                db().exec(QStringLiteral("DELETE FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {batch[0]});
            }
            // The name the statement gave its batch must not have replaced the proposal in the
            // global, or the next posting from the buffer would take it over.
            if (s.readersName) {
                EXPECT_TRUE(ImportWizard::isProposedName(lusor1::GLO_NAZWA_TRANSAKCJI)) << lusor1::GLO_NAZWA_TRANSAKCJI.toStdString();
            }
        }
    }

    // The statement's name follows the file and the definition as they are chosen.
    db().exec(QStringLiteral("INSERT INTO MC_IMPORT_DEF_NAG (NAZWA, SEPARATOR) VALUES ('Bank Spółdzielczy', ';')"));
    // Row 5 of the table is the bank statement.
    lusor1::GLO_ID_ZRODLA = int(sources[5].source);
    // The imports above have left their definition in this global. Without the reset the window
    // would start on that one and not on the first in the list.
    lusor1::GLO_ID_DEFINICJI_PRZELEWOW = 0;
    lusor1::ImportWizardWindow window(lusor1::windowServices());
    // The definition just added stands before Elixir in the list and is therefore index 0, with
    // Elixir at 1.
    ASSERT_EQ(window.definitionList()->itemText(0), QStringLiteral("Bank Spółdzielczy"));
    EXPECT_EQ(window.nameEntry()->text(), QStringLiteral("Wyciąg (Bank Spółdzielczy)"));
    window.fileEntry()->setText(path(QStringLiteral("marzec.txt")));
    // The name is made again when the entry changes, with the file placed between the first word
    // and the definition.
    EXPECT_EQ(window.nameEntry()->text(), QStringLiteral("Wyciąg marzec.txt (Bank Spółdzielczy)"));
    window.definitionList()->setCurrentIndex(1);
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user. It is emitted by hand so that the window reacts as to a click.
    emit window.definitionList()->activated(1);
    EXPECT_EQ(window.nameEntry()->text(), QStringLiteral("Wyciąg marzec.txt (Elixir)"));
    window.cancelClicked();
}
