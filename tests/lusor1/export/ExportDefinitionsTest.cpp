/*
 * Runs export definitions stored in the database, both directly and through their windows, and
 * checks the written file, the messages and the history rows. A definition is looked up by code
 * and then carried out by a server procedure named after the code, by a built-in text export or by
 * the budget package window. A successful run adds a history row for the signed-in user and firm.
 * File and message answers must be scripted in the order the run asks for them, before it starts.
 */
#include "support/Fixtures.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/StepLocatorList.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/export/BudgetReportXml.h"
#include "lusor1/export/ExportDefinitions.h"
#include "lusor1/export/ExportLog.h"
#include "product/fanvor/Fanvor.h"
#include "product/vessa/Vessa.h"
#include "server/Procedures.h"

#include "platform/text/Codepage.h"
#include "platform/text/Date.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace {

using lusor1::ExportDefinition;
using testsupport::dialogs;

// Test data for this firm sits beside rows of firm 78, which must stay out of its exports and
// history.
constexpr int kFirm = 77;
constexpr int kUser = 5;

// Answers with the firm it was called for, so a test sees the procedure name
// the window built (the long code's, cut to 30 characters) and its argument.
const server::ProcedureRegistrar longNamed({QStringLiteral("pr_xml_Eksport_Bardzo_Dlugiej_"),
                                            {QStringLiteral("id_firmy")},
                                            [](server::ProcedureCall &call) {
                                                // One row of kind "element" becomes one XML element,
                                                // here <Firma>77</Firma>, so the firm number passed
                                                // to the procedure can be read in the file.
                                                server::Rows rows;
                                                rows.columns = {QStringLiteral("RODZAJ"), QStringLiteral("NAZWA"),
                                                                QStringLiteral("WARTOSC")};
                                                rows.rows << QVariantList{QStringLiteral("element"), QStringLiteral("Firma"),
                                                                          QString::number(call.integer(0))};
                                                return rows;
                                            }});

// A firm of its own with two contractors, a signed-in user "KASIA", and the
// definitions the database comes with plus a few of the firm's own.
class ExportDefinitionsTest : public testsupport::DbTest, protected testsupport::ScratchFiles {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Firm and user are taken from these globals; the export calls in the tests do not pass
        // them.
        vessa::DANE_ID_FIRMY = kFirm; // signed out again when the test ends
        vessa::DANE_ID_UZYTKOWNIKA_NR = kUser;
        fanvor::setDocumentsAnswer({});
        db().exec(QStringLiteral("INSERT INTO UZYTKOWNIK_XV (ID_UZYTKOWNIKA, IDENTYFIKATOR, NAZWA, CZY_AKTYWNY) VALUES (?, 'KASIA', 'Kasia', 1)"),
                  {kUser});
        // Code 2 is inserted before code 1, so an export that lists code 1 first has sorted the
        // rows. The ampersand in the name tests XML escaping.
        for (const auto &[code, name] : {std::pair{2, "Alfa & Syn"}, std::pair{1, "Beta"}})
            db().exec(QStringLiteral("INSERT INTO KONTRAHENT (ID_FIRMY, KOD_KONTRAHENTA, NAZWA) VALUES (?, ?, ?)"),
                      {kFirm, code, QString::fromUtf8(name)});
        // A contractor of another firm, which shows whether an export keeps to the signed-in one.
        db().exec(QStringLiteral("INSERT INTO KONTRAHENT (ID_FIRMY, KOD_KONTRAHENTA, NAZWA) VALUES (78, 3, 'Obca')"));
    }
    void TearDown() override
    {
        // The driver may be a lambda holding references to a test's local variables, so it must
        // not stay registered once that test is over.
        lusor1::setBudgetPackageDriver({});
        DbTest::TearDown();
    }
    // Adds a definition row. The list takes just rows with program code 1. The ownCode flag
    // separates exports built into the program from those that call a server procedure.
    void define(const QString &code, const QString &kind, int program, bool ownCode, const QString &file = QStringLiteral("plik.xml"))
    {
        db().exec(QStringLiteral("INSERT INTO XV_DEFINICJA_EKSPORTU (KOD_DEFINICJI, WERSJA, KOD_TYPU, NAZWA, PRGKOD, NAZWA_PLIKU, "
                                 "CZY_KOD_WLASNY) VALUES (?, '2.0', ?, ?, ?, ?, ?)"),
                  {code, kind, QStringLiteral("Eksport ") + code, program, file, ownCode ? 1 : 0});
    }
    // Reads the definitions anew, so one added by define() a moment ago is found, provided its
    // program code is 1. A missing code marks the test as failed but returns an empty definition,
    // and the test runs on.
    ExportDefinition definition(const QString &code)
    {
        for (const ExportDefinition &d : lusor1::exportDefinitions(db(), true, true))
            if (d.code == code)
                return d;
        ADD_FAILURE() << "no definition " << code.toStdString();
        return {};
    }
    // The history rows as "code|user|firm|file", oldest first.
    QStringList history()
    {
        QStringList rows;
        // The arg() call with four strings fills the markers in one pass, so a percent sign in a
        // file path is not taken for a marker.
        for (const QVariantList &row : db().select(QStringLiteral("SELECT KOD_DEFINICJI, UZYTKOWNIK, ID_FIRMY, PLIK FROM XV_LOG_EKSPORTU "
                                                                  "ORDER BY ID_LOG"))
                                           .rows)
            rows << QStringLiteral("%1|%2|%3|%4").arg(row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString());
        return rows;
    }
    // Exports are written in Windows-1250, as the XML header declares; read as UTF-8, the Polish
    // letters would not match.
    QString text(const QString &file) { return platform::text::fromWindows1250(contents(file)); }

};

// Keeps the order of the list, so comparing the result also checks the sorting.
QStringList codes(const QList<ExportDefinition> &definitions)
{
    QStringList result;
    for (const ExportDefinition &d : definitions)
        result << d.code;
    return result;
}

TEST_F(ExportDefinitionsTest, TheProcedureNameIsTheCodeOnlyWhenItIsAnIdentifier)
{
    // An empty procedure name means the code is refused. Trailing blanks are dropped first, while
    // a blank inside, a dot, a quote or a letter outside ASCII rules the code out.
    const struct {
        const char *code;
        const char *procedure;
    } cases[] = {
        {"xml_Kontrahenci_1_0", "pr_xml_Kontrahenci_1_0"},
        {"Abc_123   ", "pr_Abc_123"},
        {"xml_Eksport_Bardzo_Dlugiej_Nazwy_1_0", "pr_xml_Eksport_Bardzo_Dlugiej_"}, // 27 characters of the code
        {"x'); DELETE FROM FIRMA; --", ""},
        {"xml Kontrahenci", ""},
        {"xml_Zażółć", ""},
        {"dbo.pr_x", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        // Names the code in the failure message, since the cases share one assertion.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(lusor1::exportProcedureName(QString::fromUtf8(c.code)), QString::fromLatin1(c.procedure));
    }
    // The limit of 30 covers the prefix: 3 characters of "pr_" and 27 of the code.
    EXPECT_EQ(lusor1::exportProcedureName(QStringLiteral("xml_Eksport_Bardzo_Dlugiej_Nazwy_1_0")).size(), 30);
}

// The switches admit program code 1 of the kinds switched on; typing steps
// through the codes that begin with the letter typed.
TEST_F(ExportDefinitionsTest, TheListShowsTheKindsSwitchedOnAndTypingStepsThroughTheCodes)
{
    // These two have kinds that are switched on but program codes other than 1, so they must not
    // add to the six rows expected below.
    define(QStringLiteral("xml_Obcy_1_0"), QStringLiteral("XML"), 2, false);
    define(QStringLiteral("txt_Obcy_1_0"), QStringLiteral("TXT"), 3, false);
    // The text definitions the database comes with, in the order the list shows them. The package
    // follows, which puts it in row 5.
    const QStringList own{"txt_ExpDokumentyXV_1_0", "txt_ExpKontrah_1_0", "txt_ExpMajatek_1_0", "txt_ExpPlanKont_1_0", "txt_ExpPrac_1_0"};
    const QString package = QStringLiteral("xml_PaczkaSprBudzet_1_0");

    lusor1::ExportDefinitionsWindow window(db(), lusor1::windowServices());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("ZQ-Telvo - Eksporty"));
    EXPECT_EQ(window.list()->rowCount(), 6);
    EXPECT_EQ(window.list()->item(5, 0)->text(), QStringLiteral("XML"));
    EXPECT_EQ(window.list()->item(5, 2)->text(), QStringLiteral("Paczka sprawozdań budżetowych"));

    // The search goes on from the current row and wraps round: X reaches row 5, the next T returns
    // to row 0, and another T moves to row 1.
    QTest::keyClick(window.list(), Qt::Key_X);
    EXPECT_EQ(window.current()->code, package);
    QTest::keyClick(window.list(), Qt::Key_T);
    EXPECT_EQ(window.current()->code, own[0]) << "round to the top";
    QTest::keyClick(window.list(), Qt::Key_T);
    EXPECT_EQ(window.current()->code, own[1]);

    window.textSwitch()->setChecked(false);
    // The first switch argument stands for XML and the second for text.
    EXPECT_EQ(codes(lusor1::exportDefinitions(db(), true, false)), QStringList{package});
    EXPECT_EQ(window.list()->rowCount(), 1);
    window.xmlSwitch()->setChecked(false);
    EXPECT_EQ(window.list()->rowCount(), 0);
    // With both kinds off there is no current definition; callers must expect a null pointer, and
    // running returns false without a dialog.
    EXPECT_EQ(window.current(), nullptr);
    EXPECT_FALSE(window.runCurrent());
    window.textSwitch()->setChecked(true);
    EXPECT_EQ(codes(lusor1::exportDefinitions(db(), false, true)), own);
    EXPECT_EQ(window.list()->rowCount(), 5);
}

// A server export: the file proposed from the default name each time, the
// rows of "pr_" + code for the firm, one history row per written file, none
// after a cancelled dialog or a failed call.
TEST_F(ExportDefinitionsTest, AServerXmlExportWritesTheProceduresRowsAndAHistoryRowPerFile)
{
    // The definition carries a full path as its default name, which the file dialog is later
    // expected to propose.
    define(QStringLiteral("xml_Kontrahenci_1_0"), QStringLiteral("XML"), 1, false, path(QStringLiteral("kontrahenci.xml")));
    const ExportDefinition contractors = definition(QStringLiteral("xml_Kontrahenci_1_0"));
    const QString chosen = path(QStringLiteral("wybrany.xml"));

    // The firm's two contractors, not the 19 elements that describe them.
    const QString written = QStringLiteral("Zapisano 2 elementy „Kontrahent” do pliku „%1”.").arg(chosen);
    dialogs().expectFile(chosen);
    dialogs().expectMessage(written);
    EXPECT_TRUE(lusor1::runExportDefinition(contractors));
    // A scripted message also matches on a part of the text, as later tests rely on, so the full
    // wording is compared separately.
    EXPECT_EQ(dialogs().shown().last().message.text, written);
    const QString xml = text(chosen);
    // Checks the encoding header, the CRLF line ends and the order by contractor code, which
    // differs from the order of insertion.
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<Kontrahenci>\r\n<Kontrahent>\r\n<Kod>1</Kod>")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<Nazwa>Alfa &amp; Syn</Nazwa>")));
    EXPECT_FALSE(xml.contains(QStringLiteral("Obca"))) << "another firm's contractor";

    // An empty file name plays a cancelled dialog: the run returns false and shows no message.
    dialogs().expectFile(QString());
    EXPECT_FALSE(lusor1::runExportDefinition(contractors));
    dialogs().expectFile(chosen);
    dialogs().expectMessage(written);
    EXPECT_TRUE(lusor1::runExportDefinition(contractors));
    // Two dialogs for each of the two written files and one for the cancelled run.
    ASSERT_EQ(dialogs().shown().size(), 5);
    for (const auto &shown : dialogs().shown()) {
        if (!shown.isFile)
            continue;
        EXPECT_EQ(shown.file.caption, QStringLiteral("Zapisz plik"));
        // The earlier choice of another file must not become the next proposal.
        EXPECT_EQ(shown.file.path, path(QStringLiteral("kontrahenci.xml"))) << "the default name every time";
    }
    const QString row = QStringLiteral("xml_Kontrahenci_1_0|KASIA|77|") + chosen;
    // Three runs leave two rows, because the cancelled one records nothing. Writing the same file
    // again still adds a row of its own.
    EXPECT_EQ(history(), (QStringList{row, row}));

    // A code too long for a procedure name calls the name cut to 30 characters, with the firm.
    define(QStringLiteral("xml_Eksport_Bardzo_Dlugiej_Nazwy_1_0"), QStringLiteral("XML"), 1, false);
    dialogs().expectFile(path(QStringLiteral("dlugi.xml")));
    dialogs().expectMessage(QStringLiteral(" XML do pliku „%1”.").arg(path(QStringLiteral("dlugi.xml"))));
    EXPECT_TRUE(lusor1::runExportDefinition(definition(QStringLiteral("xml_Eksport_Bardzo_Dlugiej_Nazwy_1_0"))));
    // The value is the firm id handed to the procedure registered at the top, which proves both
    // the shortened name and the argument.
    EXPECT_TRUE(text(path(QStringLiteral("dlugi.xml"))).contains(QStringLiteral("<Firma>77</Firma>")));

    // A procedure the server does not have: the writer says so, no file, no history row.
    define(QStringLiteral("xml_Brak_1_0"), QStringLiteral("XML"), 1, false);
    // The file is asked for before the server is called, so the missing procedure comes to light
    // when a path has already been chosen.
    dialogs().expectFile(path(QStringLiteral("brak.xml")));
    dialogs().expectMessage(QStringLiteral("pr_xml_Brak_1_0"));
    EXPECT_FALSE(lusor1::runExportDefinition(definition(QStringLiteral("xml_Brak_1_0"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("brak.xml"))));
    // Two contractor exports and the long-named one; the failed call added nothing.
    EXPECT_EQ(history().size(), 3);
}

TEST_F(ExportDefinitionsTest, ACodeThatIsNoIdentifierIsRefusedBeforeTheFileIsAsked)
{
    const QString code = QStringLiteral("x'); DELETE FROM FIRMA; --");
    define(code, QStringLiteral("XML"), 1, false);
    // Gives the table named in the code one row, so the count below would show if that text had
    // ever been run as SQL.
    db().exec(QStringLiteral("INSERT INTO FIRMA (ID_FIRMY, NAZWA) VALUES (?, 'Firma')"), {kFirm});
    // No file answer is scripted, because the refusal has to come before the file dialog.
    dialogs().expectMessage(QStringLiteral("nie może być nazwą procedury eksportu"));
    EXPECT_FALSE(lusor1::runExportDefinition(definition(code)));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM FIRMA")).toInt(), 1);
    EXPECT_TRUE(history().isEmpty());
}

// Own text exports run the built-in export; what the program does not carry
// out says so and records nothing.
TEST_F(ExportDefinitionsTest, TextAndUnknownDefinitionsRunTheBuiltInExportOrNothing)
{
    const QString file = path(QStringLiteral("kontrahenci.txt"));
    dialogs().expectFile(file);
    dialogs().expectMessage(QStringLiteral("Zapisano 2 kontrahentów do pliku „%1”.").arg(file));
    EXPECT_TRUE(lusor1::runExportDefinition(definition(QStringLiteral("txt_ExpKontrah_1_0"))));
    // The built-in definition proposes a bare file name without a folder.
    EXPECT_EQ(dialogs().shown().at(0).file.path, QStringLiteral("kontrahenci.txt"));
    EXPECT_TRUE(text(file).contains(QStringLiteral("Beta")));
    EXPECT_EQ(history(), QStringList{QStringLiteral("txt_ExpKontrah_1_0|KASIA|77|") + file});

    // Three ways to be left without an export: a text definition that is not the program's own,
    // and own definitions of either kind whose code the program does not know.
    define(QStringLiteral("txt_Obroty_1_0"), QStringLiteral("TXT"), 1, false);
    define(QStringLiteral("xml_Nieznany_1_0"), QStringLiteral("XML"), 1, true);
    define(QStringLiteral("txt_Nieznany_1_0"), QStringLiteral("TXT"), 1, true);
    for (const char *code : {"txt_Obroty_1_0", "xml_Nieznany_1_0", "txt_Nieznany_1_0"}) {
        SCOPED_TRACE(code);
        // The refusal is the one dialog expected; no file is asked for.
        dialogs().expectMessage(QStringLiteral("nie jest wykonywany przez program"));
        EXPECT_FALSE(lusor1::runExportDefinition(definition(QString::fromLatin1(code))));
    }
    // Still the single row from the successful export above.
    EXPECT_EQ(history().size(), 1);
}

// A history row that cannot be written is reported; the file stays.
TEST_F(ExportDefinitionsTest, AFailedHistoryRowWarnsAndKeepsTheFile)
{
    // Without the table the history insert fails after the file has been written.
    db().exec(QStringLiteral("DROP TABLE XV_LOG_EKSPORTU"));
    const QString file = path(QStringLiteral("kontrahenci.txt"));
    dialogs().expectFile(file);
    dialogs().expectMessage(QStringLiteral("Zapisano 2 kontrahentów"));
    // PostgreSQL folds unquoted table names to lower case, so its error text spells the table
    // differently.
    dialogs().expectMessage(onPostgres() ? QStringLiteral("xv_log_eksportu") : QStringLiteral("XV_LOG_EKSPORTU"));
    // The export counts as done although its history row failed; the return value speaks for the
    // file.
    EXPECT_TRUE(lusor1::runExportDefinition(definition(QStringLiteral("txt_ExpKontrah_1_0"))));
    EXPECT_TRUE(QFile::exists(file));
}

// The package definition asks for the file, then the package window decides.
TEST_F(ExportDefinitionsTest, ThePackageDefinitionRecordsOnlyAWrittenPackage)
{
    db().exec(QStringLiteral("INSERT INTO FIRMA (ID_FIRMY, NAZWA) VALUES (?, 'Firma')"), {kFirm});
    using platform::text::Date;
    db().exec(QStringLiteral("INSERT INTO LATA_OBROTOWE (ID_LATA_OBROT, ID_FIRMY, ROK_OBROTOWY, POCZATEK_ROKU, KONIEC_ROKU) "
                             "VALUES (9, ?, '2026', ?, ?)"),
              {kFirm, Date::fromYmd(2026, 1, 1), Date::fromYmd(2026, 12, 31)});
    // Year id 9 links the period to the fiscal year inserted above, and through it to the firm.
    db().exec(QStringLiteral("INSERT INTO OKRESY_OBROTOWE (ID_LATA_OBROT, NR_OKRESU, DATA_OKRESU) VALUES (9, 12, ?)"),
              {Date::fromYmd(2026, 12, 1)});
    const ExportDefinition package = definition(QStringLiteral("xml_PaczkaSprBudzet_1_0"));
    const QString file = path(QStringLiteral("paczka.xml"));

    bool confirm = false;
    int opened = 0;
    // Stands in for the user in the package window. The variables are captured by reference, so
    // changing confirm between runs changes the button pressed.
    lusor1::setBudgetPackageDriver([&](lusor1::BudgetPackageWindow &window) {
        ++opened;
        confirm ? window.confirmButton()->click() : window.cancelButton()->click();
    });
    dialogs().expectFile(QString());
    EXPECT_FALSE(lusor1::runExportDefinition(package));
    EXPECT_EQ(opened, 0) << "a cancelled file dialog ends the run";
    dialogs().expectFile(file);
    // Cancelling in the package window, after a file was chosen, leaves neither a file nor a
    // history row.
    EXPECT_FALSE(lusor1::runExportDefinition(package));
    EXPECT_FALSE(QFile::exists(file));
    confirm = true;
    dialogs().expectFile(file);
    dialogs().expectMessage(QStringLiteral(" XML do pliku „%1”.").arg(file));
    EXPECT_TRUE(lusor1::runExportDefinition(package));
    // Three runs but two windows, since the first run ended at the file dialog.
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(text(file).contains(QStringLiteral("<PaczkaSprawozdan>")));
    EXPECT_EQ(history(), QStringList{QStringLiteral("xml_PaczkaSprBudzet_1_0|KASIA|77|") + file});
}

// The history of one code in the signed-in firm, oldest first, in the Polish
// short forms; a code with trailing blanks finds the same rows.
TEST_F(ExportDefinitionsTest, TheHistoryListsTheFirmsRowsOfTheCode)
{
    // The later export is inserted first, so the right order must come from the date. The other
    // two rows differ in firm or in code and have to be filtered out.
    const struct {
        int firm;
        const char *code;
        const char *at;
        const char *file;
    } rows[] = {
        {kFirm, "txt_ExpPrac_1_0", "2026-03-05 14:07:09", "/dane/b.txt"},
        {kFirm, "txt_ExpPrac_1_0", "2026-01-31 08:05:00", "/dane/a.txt"},
        {78, "txt_ExpPrac_1_0", "2026-02-01 10:00:00", "/obca/c.txt"},
        {kFirm, "txt_ExpKontrah_1_0", "2026-02-02 10:00:00", "/dane/k.txt"},
    };
    for (const auto &r : rows)
        db().exec(QStringLiteral("INSERT INTO XV_LOG_EKSPORTU (ID_FIRMY, KOD_DEFINICJI, UZYTKOWNIK, DATA_EKSPORTU, PLIK) "
                                 "VALUES (?, ?, 'KASIA', ?, ?)"),
                  {r.firm, QString::fromLatin1(r.code), QString::fromLatin1(r.at), QString::fromLatin1(r.file)});

    // The trailing blanks must not keep the stored rows, which have none, from being found.
    lusor1::ExportLogWindow window(db(), QStringLiteral("txt_ExpPrac_1_0   "), lusor1::windowServices());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("ZQ-Telvo - Historia eksportów"));
    ASSERT_EQ(window.list()->rowCount(), 2);
    // Day comes first and seconds are dropped: 2026-03-05 14:07:09 shows as 05-03-2026 and 14:07.
    const QStringList expected[] = {{"31-01-2026", "08:05", "KASIA", "/dane/a.txt"}, {"05-03-2026", "14:07", "KASIA", "/dane/b.txt"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(window.list()->item(r, c)->text(), expected[r][c]) << r << "," << c;
    // Of the two dates just 05-03-2026 starts with 0, so the key leads to row 1.
    QTest::keyClick(window.list(), Qt::Key_0);
    EXPECT_EQ(window.list()->currentRow(), 1) << "the locator steps on the date";
    EXPECT_TRUE(lusor1::exportLog(db(), QStringLiteral("txt_ExpMajatek_1_0")).isEmpty());

    // The server's own row: the date and time of the export, the user's identifier.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(lusor1::addExportHistory(db(), QStringLiteral("txt_ExpMajatek_1_0"), QStringLiteral("/dane/m.txt")));
    const auto added = lusor1::exportLog(db(), QStringLiteral("txt_ExpMajatek_1_0"));
    ASSERT_EQ(added.size(), 1);
    // The call passes no user; the identifier belongs to the signed-in user number 5.
    EXPECT_EQ(added[0].user, QStringLiteral("KASIA"));
    EXPECT_GE(added[0].at, before);
    EXPECT_LE(added[0].at, QDateTime::currentDateTime().addSecs(1));
}

} // namespace
