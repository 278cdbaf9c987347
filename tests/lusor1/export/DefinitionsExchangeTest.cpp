/*
 * Checks how a firm's dictionaries, such as its chart of accounts, document types and report sets,
 * travel to another firm through an exchange file. The tests export from the demonstration firm,
 * sign in to a fresh one and import there, either through the window with its dialogs announced
 * beforehand or directly through DictionaryExchange. The vessa globals say which firm, year and
 * user an exchange works for, so the sign-in has to come before it. definitions() turns a firm's
 * dictionaries into text for comparing two firms. Further tests cover refused files, the choices
 * offered, the closing counts and the stored window sizes.
 */
#include "support/Fixtures.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/WindowServices.h"
#include "lusor1/export/DefinitionsExchangeWindow.h"
#include "lusor1/export/DefinitionsFile.h"
#include "lusor1/export/DictionaryExchange.h"
#include "lusor1/common/CountTexts.h"
#include "lusor1/import/ImportGlobals.h"
#include "product/vessa/Vessa.h"

#include "platform/settings/INIClass.h"
#include "server/demo/Demo.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>

namespace {

using lusor1::DefinitionsExchangeWindow;
using lusor1::DictionaryExchange;
using platform::files::ExchangeFile;
using testsupport::dialogs;
namespace df = lusor1::definitionsfile;
using W = DefinitionsExchangeWindow;

TEST(DefinitionsFileTest, LayoutsHaveTheRecordSizesOfTheFile)
{
    const struct {
        const platform::files::ExchangeLayout &layout;
        const char *table;
        const char *prefix;
        // The size of one record in the file; a field added to a layout or resized shows up here
        // as a different number.
        int bytes;
    } cases[] = {
        {df::lataObrotowe(), "Lata_obrotowe", "LAT_EX", 80},
        {df::kontaSyntetyczne(), "Konta_syntetyczne", "KOS_EX", 18},
        {df::kontaSyntetyczneTelvo(), "Konta_syntetyczne_telvo", "KOSF_EX", 19},
        {df::wartosciKont(), "Wartosci_kont", "WAK_EX", 183},
        {df::typyDokumentow(), "Typy_dokumentow", "TYP_EX", 148},
        {df::paczka(), "Paczka", "PAC_EX", 133},
        {df::vatStawki(), "VAT_Stawki", "VST_EX", 73},
        {df::vatGrupy(), "VAT_Grupy", "VGR_EX", 216},
        {df::automatyVatNag(), "Automaty_VAT_nag", "VAN_EX", 242},
        {df::automatyVatPoz(), "Automaty_VAT_poz", "VAP_EX", 247},
        {df::zestawNag(), "Zestaw_nag_ei", "ZEN_EX", 1403},
        {df::zestawPoz(), "Zestaw_poz_ei", "ZEP_EX", 526},
        {df::zestawPozFormula(), "Zestaw_poz_formula_ei", "ZEF_EX", 4013},
    };
    // Compares the number of tables too, so a layout added to allTables() without a row above
    // fails here.
    EXPECT_EQ(df::allTables().size(), std::size(cases));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(c.layout.table(), QString::fromLatin1(c.table));
        EXPECT_EQ(c.layout.prefix(), QString::fromLatin1(c.prefix));
        EXPECT_EQ(c.layout.recordSize(), c.bytes);
        EXPECT_NE(c.layout.key({}), nullptr);
    }
}

TEST(DefinitionsFileTest, DefaultNameTakesTenCharactersOfTheFirmName)
{
    // A name shorter than ten characters is taken as it is, without padding. The longer one below
    // is cut after the tenth, the space counted, which leaves "Kowalski H".
    EXPECT_EQ(df::defaultExportName(QStringLiteral("/home/k"), QStringLiteral("Abc"), 4711), QStringLiteral("/home/k/slow_Abc_4711.exv"));
    EXPECT_EQ(df::defaultExportName(QStringLiteral("/home/k"), QStringLiteral("Kowalski Handel"), 1),
              QStringLiteral("/home/k/slow_Kowalski H_1.exv"));
}

// The dictionaries of a firm and year as text rows, without the ids and
// users that belong to one database, for comparing two firms.
std::string definitions(platform::sql::Database &db, int firm, int year)
{
    // The twenty numbered label and flag columns are listed by the loop; label 0 is written out in
    // the query itself.
    QStringList labels, flags;
    for (int i = 1; i <= 20; ++i) {
        labels << QStringLiteral("n.ETYKIETA_%1").arg(i);
        flags << QStringLiteral("n.CZY_BO_%1").arg(i);
    }
    // The import turns a set type other than BT and WK into UZ. The query folds the type the same
    // way, so a source set of type AB and its imported copy give equal rows.
    const QString sets = QStringLiteral("SELECT n.NAZWA, n.OPIS, CASE WHEN n.TYP IN ('BT','WK') THEN n.TYP ELSE 'UZ' END, "
                                        "n.SEKWENCJA_OKRESOW, n.ILOSC_KOLUMN, n.CZY_ROZNE_DEFINICJE, n.METODA_WYLICZANIA, n.DATA_OD, "
                                        "n.DATA_DO, n.DATA_DO_P, n.DATA_OD_P, n.ETYKIETA_0, %1, %2 FROM ZESTAW_NAG n "
                                        "WHERE n.ID_FIRMY = ? ORDER BY n.NAZWA")
                             .arg(labels.join(QLatin1Char(',')), flags.join(QLatin1Char(',')));
    // The queries sort by names, numbers or codes, not by the ids of the main rows, so two firms
    // list their entries in the same order. Lines of a VAT automaton are sorted by their own id
    // within the name, so their order has to survive the import. COALESCE makes NULL and an empty
    // text equal.
    const struct {
        const char *name;
        QString sql;
        // Says whether the statement has a second placeholder for the year. It must agree with the
        // SQL, because it decides how many values are bound.
        bool byYear;
    } queries[] = {
        {"KONTA_SYNT",
         QStringLiteral("SELECT NR_KONTA_SYN, TYP_KONTA, CZY_ROZRACH, CZY_WIELOLETNIE, CZY_WALUTOWE, CZY_ZEROWE_SALDO, CZY_DWUSALDOWE, "
                        "CZY_MPK, CZY_BLOKADA FROM KONTA_SYNT WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? ORDER BY NR_KONTA_SYN"),
         true},
        {"WARTOSCI_KONT",
         QStringLiteral("SELECT NR_KONTA, NR_KONTA_SYN, POZIOM_ANAL, NAZWA_KONTA, COALESCE(SYMBOL_KARTOTEKI, ''), ID_KARTOTEKI, "
                        "CZY_KONIEC, CZY_AKTYWNE FROM WARTOSCI_KONT WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? ORDER BY NR_KONTA"),
         true},
        {"TYP_DOK",
         QStringLiteral("SELECT NAZ_TYP_DOK_UZ, SYM_TYP_DOK, SYM_TYP_DOK_UZ, CZY_AKTYWNY, CZY_KOREKTA, CZY_ZLOZONY, "
                        "COALESCE(ID_RODZAJE_ROZRACH, ''), COALESCE(DOMYSLNY_OPIS, ''), COALESCE(DOMYSLNY_SLOWNIK, '') FROM TYP_DOK "
                        "WHERE ID_FIRMY = ? ORDER BY NAZ_TYP_DOK_UZ"),
         false},
        {"PACZKA",
         QStringLiteral("SELECT KOD_PACZKI, OPIS_PACZKI, CZY_AKTYWNA, DATA FROM PACZKA WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? "
                        "ORDER BY KOD_PACZKI"),
         true},
        {"VAT_AUT",
         QStringLiteral("SELECT n.NAZWA, n.OPIS, n.KONTO, n.KWOTA, n.TYP, n.CZY_GLOBALNY, n.CZY_OPTYMAL, n.CZY_AKTYWNY, p.CECHA1, "
                        "p.CECHA2, p.KONTO_WN, p.KONTO_MA, p.OPIS_POZYCJI, p.ID_GRUPY, p.ID_STAWKI, p.ID_RODZ_KWOT "
                        "FROM VAT_AUT_NAG n INNER JOIN VAT_AUT_POZ p ON p.ID_AUT_NAG = n.ID_AUT_NAG "
                        "WHERE n.ID_FIRMY = ? AND n.ID_LATA_OBROT = ? ORDER BY n.NAZWA, p.ID_AUT_POZ"),
         true},
        {"ZESTAW_NAG", sets, false},
        {"ZESTAW_POZ",
         QStringLiteral("SELECT n.NAZWA, p.LP, p.NAZWA, p.SYMBOL, p.POZIOM, p.IKONA, p.TYP, f.NR_KOLUMNY, f.FORMULA "
                        "FROM ZESTAW_POZ p INNER JOIN ZESTAW_NAG n ON n.ID_ZESTAW_NAG = p.ID_ZESTAW_NAG "
                        "LEFT JOIN ZESTAW_POZ_FORMULA f ON f.ID_ZESTAW_POZ = p.ID_ZESTAW_POZ "
                        "WHERE n.ID_FIRMY = ? ORDER BY n.NAZWA, p.LP, f.NR_KOLUMNY"),
         false},
    };
    QStringList rows;
    for (const auto &q : queries) {
        const auto result = db.select(q.sql, q.byYear ? QVariantList{firm, year} : QVariantList{firm});
        for (const QVariantList &row : result.rows) {
            QStringList cells;
            for (const QVariant &cell : row)
                cells << cell.toString();
            // The name in front tells the reader of a failed comparison which table a differing
            // row comes from.
            rows << QString::fromLatin1(q.name) + QLatin1Char('|') + cells.join(QLatin1Char('|'));
        }
    }
    // One std::string with a row on each line lets GoogleTest print a line-by-line difference when
    // two firms disagree.
    return rows.join(QLatin1Char('\n')).toStdString();
}

class DefinitionsExchangeTest : public testsupport::DbTest, public testsupport::ScratchFiles {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        // exchange() and the readers in the tests take the password from this global, so it has to
        // be set before a file is written or opened.
        lusor1::GLO_HASLO_PLIKU_WYMIANY = platform::files::defaultExchangePassword();
    }

    // A new firm with a fiscal year and nothing else; signed in when asked.
    std::pair<int, int> newFirm(bool signIn = true)
    {
        const int firm = int(db().insertReturningId(
            QStringLiteral("INSERT INTO FIRMA (NAZWA, NAZWA_PELNA) VALUES ('Nowa firma', 'Nowa firma') RETURNING ID_FIRMY")));
        const int year = int(db().insertReturningId(
            QStringLiteral("INSERT INTO LATA_OBROTOWE (ID_FIRMY, ROK_OBROTOWY, POCZATEK_ROKU, KONIEC_ROKU, DATA_ZAMKNIECIA, "
                           "ZAMKNIETY_OKRES, ZAMKNIETE_BO, STATUS) VALUES (?, '2014', 78000, 78364, 0, 0, 0, 'O') "
                           "RETURNING ID_LATA_OBROT"),
            {firm}));
        // Signing in changes the vessa globals, and with them the target of the exchanges and
        // windows made afterwards.
        if (signIn)
            vessa::signIn(db(), {server::demo::kDemoUser, firm, year});
        return {firm, year};
    }

    // Reads the globals at each call, so the result works on the firm signed in at that moment.
    // Tests call it again after switching firms.
    DictionaryExchange exchange()
    {
        return DictionaryExchange(db(), {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, vessa::DANE_ID_UZYT,
                                         lusor1::GLO_HASLO_PLIKU_WYMIANY});
    }

    // Exports the current firm through the window for the recipient, every
    // dictionary that recipient takes.
    void exportThroughWindow(const QString &file, int recipient)
    {
        W window(db(), false, lusor1::windowServices());
        // No box is ticked by hand, because choosing a recipient ticks the dictionaries it takes.
        // 0 is the trade product with its own tables, 1 the recipient whose file the import can
        // read back in full.
        window.setRecipient(recipient);
        window.setFileName(file);
        // The dialogs are announced in the order they appear: first the question, answered with 1
        // to go on, then the closing message.
        dialogs().expectMessage(QStringLiteral("Czy chcesz wykonać eksport definicji do pliku: ") + file + QStringLiteral(" ?"), 1);
        dialogs().expectMessage(QStringLiteral("Zakończono eksport słowników."));
        window.execute();
        EXPECT_EQ(window.progressBar()->value(), 100);
    }

    void importThroughWindow(const QString &file, QList<W::Dictionary> chosen)
    {
        W window(db(), true, lusor1::windowServices());
        // The import window opens with nothing ticked, so the wanted dictionaries are ticked one
        // by one.
        for (W::Dictionary d : chosen)
            window.choice(d)->setChecked(true);
        window.setFileName(file);
        dialogs().expectMessage(QStringLiteral("Czy chcesz wykonać importu wybranych słowników"), 1);
        // The count follows the choice: five dictionaries give "5 słowników". Nothing may be
        // skipped or rejected, so this helper suits imports that succeed in full; other outcomes
        // need their own dialogs.
        dialogs().expectMessage(QStringLiteral("Zaimportowano %1, pominięto 0, odrzucono 0.|")
                                    .arg(lusor1::countedNoun(chosen.size(), "słownik", "słowniki", "słowników")));
        window.execute();
        // isHidden() tells whether the tick itself was hidden. isVisible() would not do, because
        // it is false for a child of a window that is not shown.
        for (W::Dictionary d : chosen)
            EXPECT_FALSE(window.tick(d)->isHidden()) << d;
    }

    // The table name is put into the text because a placeholder can stand for a value but not for
    // a name. Rows of all the firm's years are counted.
    int count(const QString &table, int firm)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_FIRMY = ?").arg(table), {firm}).toInt();
    }

    // Year and Vat are left out because the import window hides them.
    const QList<W::Dictionary> kAllImported{W::Chart, W::DocumentTypes, W::Journals, W::VatAutomata, W::ReportSets};
};

TEST_F(DefinitionsExchangeTest, RoundTripIntoAnEmptyFirmKeepsEveryDefinition)
{
    // Noted now, because newFirm() changes these globals further down.
    const int demoFirm = vessa::DANE_ID_FIRMY, demoYear = vessa::DANE_LATA_OBROTOWE;
    // Apostrophes where a statement built from text would break, and a set of a kind the import folds.
    db().exec(QStringLiteral("INSERT INTO TYP_DOK (ID_FIRMY, SYM_TYP_DOK, SYM_TYP_DOK_UZ, NAZ_TYP_DOK_UZ, ID_RODZAJE_ROZRACH, "
                             "DOMYSLNY_OPIS) VALUES (?, 'NOT', 'NOT', 'Nota ''korygująca''', 'N', 'O''Brien')"),
              {demoFirm});
    db().exec(QStringLiteral("UPDATE WARTOSCI_KONT SET NAZWA_KONTA = 'Kasa ''główna''' WHERE ID_FIRMY = ? AND NR_KONTA = '100'"), {demoFirm});
    db().exec(QStringLiteral("INSERT INTO ZESTAW_NAG (ID_FIRMY, NAZWA, TYP, ILOSC_KOLUMN, DATA_OD, DATA_DO, DATA_DO_P, DATA_OD_P) VALUES (?, 'Inny zestaw', 'AB', 1, 0, 0, 0, 0)"), {demoFirm});
    const std::string before = definitions(db(), demoFirm, demoYear);
    // Makes sure the demonstration data has texts over 255 characters. Without them the round trip
    // could not show that long names and labels arrive uncut.
    ASSERT_GT(db().scalar(QStringLiteral("SELECT MAX(LENGTH(NAZWA)) FROM ZESTAW_POZ")).toInt(), 255);
    ASSERT_GT(db().scalar(QStringLiteral("SELECT MAX(LENGTH(ETYKIETA_0)) FROM ZESTAW_NAG")).toInt(), 255);

    const QString file = path(QStringLiteral("definicje.exv"));
    exportThroughWindow(file, 1);
    const ExchangeFile written(file, df::family(), lusor1::GLO_HASLO_PLIKU_WYMIANY);
    // For recipient 1 the synthetic accounts go into Konta_syntetyczne_telvo. The years, VAT rates
    // and VAT groups are missing, since this recipient is not offered them.
    EXPECT_EQ(written.tables(), (QStringList{"Automaty_VAT_nag", "Automaty_VAT_poz", "Konta_syntetyczne_telvo", "Paczka",
                                            "Typy_dokumentow", "Wartosci_kont", "Zestaw_nag_ei", "Zestaw_poz_ei",
                                            "Zestaw_poz_formula_ei"}));

    const auto [firm, year] = newFirm();
    importThroughWindow(file, kAllImported);
    // Equal text means that the compared columns survived, the apostrophes and long texts
    // included. The stored type is checked apart below, since definitions() hides the difference
    // between AB and UZ.
    EXPECT_EQ(definitions(db(), firm, year), before);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT TYP FROM ZESTAW_NAG WHERE ID_FIRMY = ? AND NAZWA = 'Inny zestaw'"), {firm}).toString(),
              QStringLiteral("UZ"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MIN(ID_UZYT) FROM TYP_DOK WHERE ID_FIRMY = ?"), {firm}).toString(), vessa::DANE_ID_UZYT);

    // Everything exists now: a second import adds nothing.
    DictionaryExchange again = exchange();
    // The chart is not in this list, because an existing chart is kept or replaced as a whole,
    // which ChartIsReplacedOnlyInAYearWithoutPostings covers. One object runs the four imports,
    // and its counters are read after each.
    for (auto import : {&DictionaryExchange::importDocumentTypes, &DictionaryExchange::importJournals,
                        &DictionaryExchange::importVatAutomata, &DictionaryExchange::importReportSets}) {
        EXPECT_TRUE((again.*import)(file));
        EXPECT_EQ(again.inserted(), 0);
        EXPECT_GT(again.skipped(), 0);
    }
    EXPECT_EQ(definitions(db(), firm, year), before);
}

TEST_F(DefinitionsExchangeTest, ExportForTheTradeProductWritesItsOwnTablesAndCutsLongTexts)
{
    // Ten characters for a field that holds five in the file; the end of the test finds ABCDE.
    db().exec(QStringLiteral("UPDATE VAT_AUT_POZ SET CECHA2 = 'ABCDEFGHIJ'"));
    const QString file = path(QStringLiteral("nox.exv"));
    exportThroughWindow(file, 0);
    {
        // The enclosing block closes this reader before the same file is written again further
        // down.
        const ExchangeFile written(file, df::family(), lusor1::GLO_HASLO_PLIKU_WYMIANY);
        // Recipient 0 gets Konta_syntetyczne in place of the telvo table, and the years, VAT rates
        // and groups besides, but neither automata nor report sets.
        EXPECT_EQ(written.tables(), (QStringList{"Konta_syntetyczne", "Lata_obrotowe", "Paczka", "Typy_dokumentow", "VAT_Grupy",
                                                "VAT_Stawki", "Wartosci_kont"}));
        // The rates are exported whole, with no filter on the firm.
        EXPECT_EQ(written.count(QStringLiteral("VAT_Stawki")), db().scalar(QStringLiteral("SELECT COUNT(*) FROM VAT_STAWKI")).toInt());
        auto years = written.reader(df::lataObrotowe());
        platform::files::ExchangeRecord y(df::lataObrotowe());
        ASSERT_TRUE(years.next(y));
        EXPECT_EQ(y.text(QStringLiteral("ROK_OBROTOWY")), QStringLiteral("2013"));
        // The record carries 0 here and not the id of the exporting firm.
        EXPECT_EQ(y.integer(QStringLiteral("ID_FIRMY")), 0);
    }

    // The file holds no chart for this product: importing the chart says so and adds nothing.
    const auto [firm, year] = newFirm();
    dialogs().expectMessage(QStringLiteral("W wybranym pliku brakuje definicji planu kont."));
    // The chart import needs Konta_syntetyczne_telvo. This file has Konta_syntetyczne and
    // Wartosci_kont, and the two do not count as a chart.
    EXPECT_FALSE(exchange().importChart(file));
    EXPECT_EQ(count(QStringLiteral("KONTA_SYNT"), firm), 0);

    // A second export for this product into the same file adds its tables and keeps the others.
    vessa::signIn(db(), {server::demo::kDemoUser, server::demo::kDemoFirm, server::demo::kDemoYear});
    // With false as the second argument the synthetic accounts go into Konta_syntetyczne_telvo, so
    // they stand beside the Konta_syntetyczne written earlier and do not replace it.
    EXPECT_TRUE(exchange().exportChart(file, false));
    EXPECT_TRUE(exchange().exportVatAutomata(file));
    const ExchangeFile both(file, df::family(), lusor1::GLO_HASLO_PLIKU_WYMIANY);
    EXPECT_TRUE(both.hasTable(QStringLiteral("Konta_syntetyczne")));
    EXPECT_TRUE(both.hasTable(QStringLiteral("Konta_syntetyczne_telvo")));
    EXPECT_TRUE(both.hasTable(QStringLiteral("Lata_obrotowe")));
    auto lines = both.reader(df::automatyVatPoz());
    platform::files::ExchangeRecord l(df::automatyVatPoz());
    ASSERT_TRUE(lines.next(l));
    EXPECT_EQ(l.text(QStringLiteral("CECHA2")), QStringLiteral("ABCDE"));
}

TEST_F(DefinitionsExchangeTest, ChartIsReplacedOnlyInAYearWithoutPostings)
{
    const QString file = path(QStringLiteral("plan.exv"));
    ASSERT_TRUE(exchange().exportChart(file, false));
    // Serves twice: the refused import must leave this number as it was, and the new firm must
    // reach it in the end.
    const int accounts = count(QStringLiteral("WARTOSCI_KONT"), server::demo::kDemoFirm);

    // The demonstration year has postings: the chart stays.
    {
        W window(db(), true, lusor1::windowServices());
        window.choice(W::Chart)->setChecked(true);
        window.setFileName(file);
        dialogs().expectMessage(QStringLiteral("Czy chcesz wykonać importu"), 1);
        // Answering this dialog with 1 is not enough, as the deletion is still refused. The chart
        // then counts as rejected, not as skipped, and its tick stays hidden.
        dialogs().expectMessage(QStringLiteral("W planie kont bieżącego roku obrotowego istnieją zapisy."), 1);
        dialogs().expectMessage(QStringLiteral("Nie można usunąć planu kont. W bieżącym roku obrotowym istnieją pozycje dokumentów"));
        dialogs().expectMessage(QStringLiteral("Zaimportowano 0 słowników, pominięto 0, odrzucono 1.|"
                                               "Plan kont: nie zaimportowano z powodu błędu."));
        window.execute();
        EXPECT_TRUE(window.tick(W::Chart)->isHidden());
    }
    EXPECT_EQ(count(QStringLiteral("WARTOSCI_KONT"), server::demo::kDemoFirm), accounts);

    // A year with a chart of its own but no postings: "Usuń" puts the file's chart in its place.
    const auto [firm, year] = newFirm();
    // Account 999 marks the firm's own chart. The file has no such account, so its presence tells
    // whether the chart was kept.
    db().exec(QStringLiteral("INSERT INTO KONTA_SYNT (ID_FIRMY, ID_LATA_OBROT, NR_KONTA_SYN, TYP_KONTA) VALUES (?, ?, 999, 'A')"), {firm, year});
    db().exec(QStringLiteral("INSERT INTO WARTOSCI_KONT (ID_FIRMY, ID_LATA_OBROT, NR_KONTA, NR_KONTA_SYN) VALUES (?, ?, '999', 999)"),
              {firm, year});
    // 2 keeps the chart and 1 deletes it. Keeping has to come first, because after the deletion
    // account 999 is gone and the check for a kept chart would fail.
    for (int answer : {2, 1}) {
        W window(db(), true, lusor1::windowServices());
        window.choice(W::Chart)->setChecked(true);
        window.setFileName(file);
        dialogs().expectMessage(QStringLiteral("Czy chcesz wykonać importu"), 1);
        dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć bieżący plan kont ?"), answer);
        // Kept, the chart is told as skipped, not as imported.
        dialogs().expectMessage(answer == 2 ? QStringLiteral("Zaimportowano 0 słowników, pominięto 1, odrzucono 0.|"
                                                             "Plan kont: pominięto, bieżący plan kont pozostał bez zmian.")
                                            : QStringLiteral("Zaimportowano 1 słownik, pominięto 0, odrzucono 0.|Plan kont: dodano "));
        window.execute();
        EXPECT_EQ(window.tick(W::Chart)->isHidden(), answer == 2);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM KONTA_SYNT WHERE ID_FIRMY = ? AND NR_KONTA_SYN = 999"), {firm}).toInt(),
                  answer == 2 ? 1 : 0);
    }
    // Had account 999 been left in WARTOSCI_KONT, the new firm would have one account more than
    // the demonstration firm.
    EXPECT_EQ(count(QStringLiteral("WARTOSCI_KONT"), firm), accounts);
}

TEST_F(DefinitionsExchangeTest, FailedImportLeavesNothingOfTheDictionary)
{
    const QString file = path(QStringLiteral("plan.exv"));
    ASSERT_TRUE(exchange().exportChart(file, false));
    // The last synthetic account of the file exists already: its insert fails after all the others went in.
    const auto [firm, year] = newFirm();
    db().exec(QStringLiteral("INSERT INTO KONTA_SYNT (ID_FIRMY, ID_LATA_OBROT, NR_KONTA_SYN, TYP_KONTA) VALUES (?, ?, 860, 'W')"), {firm, year});
    dialogs().expectMessage(QString());
    lusor1::EXP_IMP_PLAN_KONT(1, QStringLiteral("1"), file);
    // The one row is the 860 inserted above. The accounts that went in before the clash are gone
    // again, and none of WARTOSCI_KONT arrived: a chart goes in whole or not at all.
    EXPECT_EQ(count(QStringLiteral("KONTA_SYNT"), firm), 1);
    EXPECT_EQ(count(QStringLiteral("WARTOSCI_KONT"), firm), 0);
}

TEST_F(DefinitionsExchangeTest, BadFilesAreRefusedAndChangeNothing)
{
    const QString good = path(QStringLiteral("dobry.exv"));
    // The files are made before newFirm(), because an export reads the signed-in firm and the new
    // one has nothing to give.
    ASSERT_TRUE(exchange().exportDocumentTypes(good));
    const QString otherOwner = path(QStringLiteral("inne_haslo.exv"));
    // The same data under another password, while the import below uses the one from the global.
    ASSERT_TRUE(DictionaryExchange(db(), {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, vessa::DANE_ID_UZYT, QStringLiteral("abcd12")})
                    .exportDocumentTypes(otherOwner));
    const QString damaged = path(QStringLiteral("uszkodzony.exv"));
    {
        QByteArray bytes = contents(good);
        // Half of a good file: the beginning is right and the rest is missing.
        bytes.truncate(bytes.size() / 2);
        put(damaged, bytes);
    }
    const QString noTypes = path(QStringLiteral("bez_typow.exv"));
    // A readable file with journals in it but no Typy_dokumentow, so the refusal must come from
    // the missing table.
    ASSERT_TRUE(exchange().exportJournals(noTypes));

    const auto [firm, year] = newFirm();
    const struct {
        QString file;
        const char *message;
    } cases[] = {
        {otherOwner, "jest chroniony innym hasłem właściciela."},
        {damaged, "uszkodzony"},
        {path(QStringLiteral("brak.exv")), "Nie ma pliku wymiany"},
        {noTypes, "W wybranym pliku brakuje definicji typów dokumentów."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        dialogs().expectMessage(QString::fromUtf8(c.message));
        EXPECT_FALSE(exchange().importDocumentTypes(c.file));
        // Checked after each refusal, so that rows left behind by one file are not blamed on the
        // next.
        EXPECT_EQ(count(QStringLiteral("TYP_DOK"), firm), 0);
    }
    // The intact file goes into the same firm under the same sign-in, so the refusals above came
    // from the files themselves.
    EXPECT_TRUE(exchange().importDocumentTypes(good));
    EXPECT_GT(count(QStringLiteral("TYP_DOK"), firm), 0);
}

TEST_F(DefinitionsExchangeTest, WindowOffersTheDictionariesOfTheRecipient)
{
    W exporting(db(), false, lusor1::windowServices());
    // The proposed name contains the firm's name cut to ten characters, as defaultExportName()
    // makes it.
    EXPECT_TRUE(exporting.fileName().contains(QStringLiteral("slow_Kowalski H_")));
    const struct {
        // Recipient 0 comes twice: going back to it must tick again what choosing 1 had cleared,
        // and clear what 1 had ticked.
        int recipient;
        bool year, vat, automata, reports;
    } cases[] = {{0, true, true, false, false}, {1, false, false, true, true}, {0, true, true, false, false}};
    for (const auto &c : cases) {
        exporting.setRecipient(c.recipient);
        const std::pair<W::Dictionary, bool> expected[] = {{W::Year, c.year},         {W::Chart, true},
                                                           {W::DocumentTypes, true},  {W::Journals, true},
                                                           {W::Vat, c.vat},           {W::VatAutomata, c.automata},
                                                           {W::ReportSets, c.reports}};
        for (const auto &[d, offered] : expected) {
            SCOPED_TRACE(QStringLiteral("recipient %1, dictionary %2").arg(c.recipient).arg(d).toStdString());
            EXPECT_EQ(exporting.choice(d)->isEnabled(), offered);
            // Offered and ticked go together: a dictionary that becomes available is ticked at
            // once, and one that is withdrawn loses its tick.
            EXPECT_EQ(exporting.choice(d)->isChecked(), offered);
        }
    }
    // The boxes are mirrored in globals. Recipient 0 was chosen last, so the year is on.
    EXPECT_EQ(lusor1::GLO_SLOWNIK_LATA, 1);
    exporting.setFileName(QStringLiteral("  "));
    dialogs().expectMessage(QStringLiteral("Proszę wybrać plik eksportu."));
    exporting.execute();

    W importing(db(), true, lusor1::windowServices());
    EXPECT_TRUE(importing.recipientGroup()->isHidden());
    EXPECT_TRUE(importing.choice(W::Year)->isHidden());
    EXPECT_TRUE(importing.choice(W::Vat)->isHidden());
    // The export window had the chart ticked, so 0 here shows that the import window starts afresh
    // on the same globals.
    EXPECT_EQ(lusor1::GLO_SLOWNIK_PLAN_KONT, 0);
    EXPECT_TRUE(importing.fileName().isEmpty());
    dialogs().expectMessage(QStringLiteral("Proszę wybrać plik importu."));
    // The file name is checked before the dictionaries: both are missing here, and just the file
    // is asked for.
    importing.execute();
    importing.setFileName(path(QStringLiteral("x.exv")));
    dialogs().expectMessage(QStringLiteral("Proszę wybrać co najmniej jeden słownik."));
    importing.execute();

    // A name chosen without an extension gets .exv added.
    dialogs().expectFile(path(QStringLiteral("wybrany")));
    exporting.chooseFile();
    EXPECT_EQ(exporting.fileName(), path(QStringLiteral("wybrany.exv")));
    // A dialog that returns no file leaves the earlier name standing.
    dialogs().expectFile(QString());
    exporting.chooseFile();
    EXPECT_EQ(exporting.fileName(), path(QStringLiteral("wybrany.exv")));
}

// The export ends saying what it wrote: the dictionaries and the rows of each.
TEST_F(DefinitionsExchangeTest, TheExportEndsWithWhatItWrote)
{
    const int firm = vessa::DANE_ID_FIRMY, year = vessa::DANE_LATA_OBROTOWE;
    // Each statement passed in needs exactly two placeholders, the firm first and then the year.
    const auto rows = [&](const char *sql) { return db().scalar(QString::fromLatin1(sql), {firm, year}).toInt(); };
    // The message tells the chart as one number: synthetic accounts and the accounts of
    // WARTOSCI_KONT added together.
    const int chart = rows("SELECT COUNT(*) FROM KONTA_SYNT WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ?")
                      + rows("SELECT COUNT(*) FROM WARTOSCI_KONT WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ?");
    const int journals = rows("SELECT COUNT(*) FROM PACZKA WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ?");
    // Counts of zero would make the messages below a weak proof, so the test stops if the
    // demonstration firm has nothing to count.
    ASSERT_GT(chart, 0);
    ASSERT_GT(journals, 0);
    const QString file = path(QStringLiteral("definicje.exv"));
    exportThroughWindow(file, 1);
    // The closing message is the last dialog shown. Vertical bars separate its parts, and the
    // expected texts begin with one so that each has to match from the start of a part.
    const QString told = dialogs().shown().last().message.text;
    EXPECT_TRUE(told.contains(QStringLiteral("|Wyeksportowano 5 słowników do pliku %1, odrzucono 0.|").arg(file))) << told.toStdString();
    // countedNoun() picks the Polish form that fits the number, so the check holds whatever size
    // the demonstration data has.
    EXPECT_TRUE(told.contains(QStringLiteral("|Plan kont: zapisano %1.").arg(lusor1::countedNoun(chart, "konto", "konta", "kont"))))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("|Dzienniki: zapisano %1.").arg(lusor1::countedNoun(journals, "dziennik", "dzienniki", "dzienników"))))
        << told.toStdString();
}

// The import counts what the export counted, in the same named unit: an
// automaton or a report set is one, whatever lines it has.
TEST_F(DefinitionsExchangeTest, ExportAndImportCountTheSameEntries)
{
    const QString file = path(QStringLiteral("definicje.exv"));
    exportThroughWindow(file, 1);
    // Split at once, because the import's own dialogs take the last place afterwards.
    const QStringList exported = dialogs().shown().last().message.text.split(QLatin1Char('|'));
    // The ids are not needed here. The call matters for its sign-in, which makes the empty firm
    // the target of the import.
    newFirm();
    importThroughWindow(file, kAllImported);
    const QStringList imported = dialogs().shown().last().message.text.split(QLatin1Char('|'));
    const struct {
        const char *caption;
        // A stem shared by the noun's forms, such as "kont" in konto, konta and kont, so the check
        // does not depend on the number.
        const char *unit;
    } cases[] = {{"Plan kont", "kont"},   {"Typy dokumentów", "typ"}, {"Dzienniki", "dziennik"},
                 {"Automaty VAT", "automat"}, {"Raporty użytkownika", "raport"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        const QString start = QString::fromUtf8(c.caption) + QStringLiteral(": ");
        const QStringList wrote = exported.filter(start + QStringLiteral("zapisano "));
        const QStringList added = imported.filter(start + QStringLiteral("dodano "));
        // An ASSERT, because first() below needs an element. Exactly one match also shows that a
        // dictionary is told once.
        ASSERT_EQ(wrote.size(), 1) << exported.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(added.size(), 1) << imported.join(QLatin1Char('\n')).toStdString();
        // Cuts out the number and its noun: 9 is the length of "zapisano " with its space, and
        // chopped(1) drops the full stop. From "Dzienniki: zapisano 3 dzienniki." this leaves "3
        // dzienniki", which the import's line must repeat.
        const QString entries = wrote.first().mid(start.size() + 9).chopped(1);
        EXPECT_TRUE(entries.contains(QString::fromUtf8(c.unit))) << entries.toStdString();
        EXPECT_EQ(added.first(), start + QStringLiteral("dodano ") + entries + QStringLiteral(", pominięto już istniejących: 0."));
    }
}

// The import's window keeps its size apart from the export's, although one
// procedure opens both.
TEST_F(DefinitionsExchangeTest, ImportAndExportWindowsKeepTheirOwnSizes)
{
    // Declared ahead of the windows, which reach it through the pointer in the services, so it is
    // destroyed after them.
    platform::settings::INIClass ini;
    ini.init(path(QStringLiteral("okna.ini")));
    platform::ui::Window::Services services = lusor1::windowServices();
    services.settings = &ini;
    QSize exportSize;
    {
        W exporting(db(), false, services);
        exporting.show();
        // Moves the window away from its opening size; otherwise equal sizes at the end would
        // prove nothing.
        exporting.resize(exporting.width() + 40, exporting.height() + 300);
        // Read back and not computed, because a widget's size limits can alter the requested size.
        exportSize = exporting.size();
        exporting.reject();
    }
    // The export window is closed and its size stored by now. If both kinds shared one entry, the
    // import window would open with that size.
    W importing(db(), true, services);
    importing.show();
    EXPECT_NE(importing.size(), exportSize);
    importing.reject();
    // Opened after the import window was closed too, so it also shows that closing that one did
    // not overwrite the export's size.
    W again(db(), false, services);
    again.show();
    EXPECT_EQ(again.size(), exportSize);
}

} // namespace
