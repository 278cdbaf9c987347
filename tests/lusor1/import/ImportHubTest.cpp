#include "CheckMessages.h"

#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/import/ImportGlobals.h"
#include "lusor1/import/ImportHub.h"
#include "product/vessa/Vessa.h"

#include "platform/settings/INIClass.h"
#include "platform/text/Date.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

using lusor1::DocumentCheckRun;
using lusor1::ImportHub;
using lusor1::ImportHubWindow;
using testsupport::dialogs;

// Staged invoices of the demonstration source "Sprzedaż z pliku", posted by
// its generated procedure into one transaction, and the windows the browser
// opens recorded instead of shown.
class ImportHubTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        m_source = db().scalar(QStringLiteral("SELECT ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE NAZWA = 'Sprzedaż z pliku'")).toLongLong();
        // Each test starts from the window's default order.
        if (auto *settings = lusor1::windowServices().settings; settings && settings->isInitialised())
            settings->deleteSection(QStringLiteral("Import_dok"));
        ImportHubWindow::setOpener([this](const QString &procedure, const QStringList &arguments) {
            m_opened << procedure + QLatin1Char(':') + arguments.join(QLatin1Char(','));
            return m_answer;
        });
    }
    void TearDown() override
    {
        ImportHubWindow::setOpener({});
        DbTest::TearDown();
    }
    qint64 transaction(int context, const QString &name = QStringLiteral("Import"), int date = 81600, int time = 5400001)
    {
        return db().insertReturningId(QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, CZAS, KONTEKST, ID_FIRMY, ID_QJ_ZRDANYCH) "
                                                     "VALUES (?, ?, ?, ?, 1, ?) RETURNING ID_TRANSAKCJI"),
                                      {name, date, time, context, m_source});
    }
    // Posts that many buffered invoices of the source into a new transaction; their staged ids.
    QList<qint64> stage(int documents, qint64 *into)
    {
        const auto schema = db().select(QStringLiteral("SELECT ID_SCHEMATU, NAZWA_PROCEDURY_SQL FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ?"),
                                        {m_source});
        *into = db().call(QStringLiteral("KB_LusorDodajTransakcje"), {m_source, 1, QStringLiteral("Kontrola"), 81600, 1}).value(0, 0).toLongLong();
        const int period = db().scalar(QStringLiteral("SELECT DATA_OKRESU FROM OKRESY_OBROTOWE WHERE ID_LATA_OBROT = 1 AND NR_OKRESU = 7")).toInt();
        const auto buffered = db().select(QStringLiteral("SELECT ID_DOKUMENTU, ID_TRANSAKCJI FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ? "
                                                         "ORDER BY ID_DOKUMENTU LIMIT ?"),
                                          {m_source, documents});
        for (const auto &row : buffered.rows)
            db().call(schema.value(0, 1).toString(), {row[0], 1, m_source, schema.value(0, 0), *into, 81600, 1, period, period, 0});
        db().call(QStringLiteral("KB_LusorKontrahenciZImpDoQJ"), {*into, buffered.value(0, 1), 1});
        QList<qint64> staged;
        for (const auto &row : db().select(QStringLiteral("SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? ORDER BY ID_NAG_DOK"), {*into}).rows)
            staged << row[0].toLongLong();
        return staged;
    }
    QStringList messages() { return checkMessages(db()); }

    qint64 m_source = 0;
    QStringList m_opened;
    int m_answer = 0;
};

// Import mode never lists the exported transactions, export mode only them;
// the context decides which lists of staged master data are offered.
TEST_F(ImportHubTest, TransactionsAndTheirFlagsFollowTheMode)
{
    db().exec(QStringLiteral("DELETE FROM TRANSAKCJA"));
    const qint64 trade = transaction(1, QStringLiteral("Handel"), platform::text::Date::fromYmd(2010, 3, 5));
    transaction(100, QStringLiteral("Eksport"));
    transaction(101, QStringLiteral("Eksport do pliku"));
    transaction(40, QStringLiteral("Majątek"));
    const auto imported = ImportHub(false).transactions();
    ASSERT_EQ(imported.size(), 2);
    EXPECT_EQ(imported[0].id, trade);
    EXPECT_EQ(imported[0].text, QStringLiteral("05-03-2010 15:00 Handel"));
    const auto exported = ImportHub(true).transactions();
    ASSERT_EQ(exported.size(), 2);
    for (const auto &t : exported)
        EXPECT_TRUE(t.context == 100 || t.context == 101);

    const struct {
        int context;
        bool contractors, employees, assets, vatSchema;
        const char *icon;
    } cases[] = {
        {1, true, false, false, false, "~Closebil.ico"},    {10, false, true, false, false, "~Closewyn.ico"},
        {20, true, true, false, true, "~Closepoz.ico"},     {40, false, false, true, false, "~Close_gray.ico"},
        {31, true, true, false, false, "~Close_red.ico"},   {0, false, false, false, false, "~Firma.ico"},
    };
    for (const auto &c : cases) {
        const auto cards = ImportHub::cardsOf(c.context);
        EXPECT_EQ(cards.contractors, c.contractors) << c.context;
        EXPECT_EQ(cards.employees, c.employees) << c.context;
        EXPECT_EQ(cards.assets, c.assets) << c.context;
        EXPECT_EQ(ImportHub::vatSchemaEnabled(c.context), c.vatSchema) << c.context;
        EXPECT_EQ(ImportHub::iconOf(c.context), QString::fromLatin1(c.icon)) << c.context;
    }

    // The export mode shows its transactions' settlements and none of the operations.
    ImportHubWindow window(true, lusor1::windowServices());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Eksport dokumentów"));
    EXPECT_EQ(window.transactionList()->topLevelItemCount(), 2);
    QStringList tabs;
    for (int i = 0; i < window.tabs()->count(); ++i)
        tabs << window.tabs()->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"&Rozliczone dokumenty", "Po&dsumowanie", "MPK"}));
    for (const char *hidden : {"Usuń transakcję", "Importuj", "Diagnostyka", "Historia transakcji"})
        EXPECT_TRUE(window.button(QString::fromUtf8(hidden))->isHidden()) << hidden;
    EXPECT_FALSE(window.button(QStringLiteral("Dodaj transakcję (tryb podstawowy)"))->isEnabled());
}

// The check loop writes the findings of each document and one summary row,
// judged on what was checked; a transaction without documents says so; the
// message viewer opens either way.
TEST_F(ImportHubTest, TheCheckLoopEndsWithItsSummaryRow)
{
    qint64 checked = 0;
    const QList<qint64> staged = stage(3, &checked);
    ASSERT_EQ(staged.size(), 3);
    EXPECT_EQ(lusor1::checkTransactionDocuments(checked), 1);
    const QStringList clean = messages();
    ASSERT_FALSE(clean.isEmpty());
    EXPECT_EQ(clean.last(), QStringLiteral("Informacja: Wszystkie dokumenty wybranej transakcji są poprawne.")) << clean.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("LOGDIAGNOSTYKI:LUSOR")});

    // The last document loses a grosz: found, and the summary says so.
    db().exec(QStringLiteral("UPDATE QJ_POZ_DOK SET KWOTA_WN = KWOTA_WN + 0.01 WHERE ID_POZ_DOK = (SELECT MIN(ID_POZ_DOK) FROM QJ_POZ_DOK "
                             "WHERE ID_NAG_DOK = ? AND KWOTA_WN <> 0)"),
              {staged[2]});
    EXPECT_EQ(lusor1::checkTransactionDocuments(checked), 1);
    QStringList found = messages();
    ASSERT_EQ(found.size(), 2);
    EXPECT_TRUE(found[0].startsWith(QStringLiteral("Błąd: Dokument nie bilansuje się"))) << found[0].toStdString();
    EXPECT_EQ(found[1], QStringLiteral("Informacja: Wykryto nieprawidłowośći w wybranej transakcji."));

    // Stopped after the first document: the summary judges only that one.
    DocumentCheckRun run(checked);
    ASSERT_TRUE(run.start());
    EXPECT_EQ(run.total(), 3);
    ASSERT_TRUE(run.step());
    EXPECT_EQ(run.percent(), 33);
    run.finish();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Informacja: Wszystkie dokumenty wybranej transakcji są poprawne.")});

    m_opened.clear();
    const qint64 empty = transaction(1);
    dialogs().expectMessage(QStringLiteral("Brak dokumentów w wybranej transakcji."));
    EXPECT_EQ(lusor1::checkTransactionDocuments(empty), 2);
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("LOGDIAGNOSTYKI:LUSOR")});
}

// The window: a transaction's documents with their lines, VAT rows and
// summary; deleting the transaction takes every staged row along; the
// transfer goes by name and is told when it is missing.
TEST_F(ImportHubTest, TheWindowShowsDeletesAndHandsOver)
{
    db().exec(QStringLiteral("DELETE FROM TRANSAKCJA"));
    qint64 staged = 0;
    const QList<qint64> documents = stage(2, &staged);
    ASSERT_EQ(documents.size(), 2);
    db().exec(QStringLiteral("UPDATE QJ_VAT SET DATA_OKRESU = -1 WHERE ID_NAG_DOK = ?"), {documents[0]});
    const qint64 assets = transaction(40, QStringLiteral("Środki trwałe"), 81700);

    ImportHubWindow window(false, lusor1::windowServices());
    ASSERT_EQ(window.transactionList()->topLevelItemCount(), 2);
    ASSERT_EQ(window.currentTransaction()->id, staged);
    EXPECT_EQ(window.documentList()->rowCount(), 2);
    EXPECT_GT(window.lineList()->rowCount(), 0);
    ASSERT_GT(window.vatList()->rowCount(), 0);
    EXPECT_EQ(window.vatList()->item(0, 4)->text(), QStringLiteral("<nieokreślony>"));
    EXPECT_EQ(lusor1::GLO_ID_ZRODLA, m_source);
    window.tabs()->setCurrentIndex(3);
    EXPECT_EQ(window.summaryGrid()->item(0, 1)->text(), QStringLiteral("2"));
    EXPECT_EQ(window.summaryGrid()->item(1, 1)->text(), window.summaryGrid()->item(1, 3)->text()) << "debit equals credit";

    // The transfer: missing, then present and answering 1 (the list is read again).
    m_answer = -1;
    dialogs().expectMessage(QStringLiteral("Przeniesienie do księgi nie jest dostępne."));
    window.transferClicked();
    EXPECT_TRUE(m_opened.last().startsWith(QStringLiteral("WYKONAJ_IMPORT:%1,").arg(staged)));
    EXPECT_TRUE(m_opened.last().endsWith(QStringLiteral(",Kontrola,0")));
    m_answer = 0;

    // Master data: only the lists of the context open.
    window.openCards(0);
    EXPECT_TRUE(m_opened.last().startsWith(QStringLiteral("WYKONAJ_IMPORT"))) << "context 0 offers no contractor list";
    window.transactionList()->setCurrentItem(window.transactionList()->topLevelItem(1));
    ASSERT_EQ(window.currentTransaction()->id, assets);
    window.openCards(0);
    window.openCards(2);
    EXPECT_EQ(m_opened.last(), QStringLiteral("MAJATEK_TRANSAKCJA:%1").arg(assets));
    EXPECT_FALSE(window.button(QStringLiteral("Diagnostyka"))->isEnabled());

    if (const QString shots = qEnvironmentVariable("ZQ_SHOTS"); !shots.isEmpty()) {
        window.transactionList()->setCurrentItem(window.transactionList()->topLevelItem(0));
        window.tabs()->setCurrentIndex(1);
        window.show();
        window.grab().save(QDir(shots).filePath(QStringLiteral("import_dokumentow.png")));
    }

    window.transactionList()->setCurrentItem(window.transactionList()->topLevelItem(0));
    dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć transakcję: |"), 2);
    window.deleteTransactionClicked();
    EXPECT_EQ(window.transactionList()->topLevelItemCount(), 2) << "\"Nie\" keeps it";
    dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć transakcję: |"), 1);
    window.deleteTransactionClicked();
    EXPECT_EQ(window.transactionList()->topLevelItemCount(), 1);
    for (const char *table : {"QJ_NAG_DOK", "QJ_KONTRAHENT"})
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_TRANSAKCJI = ?").arg(QLatin1String(table)), {staged}).toInt(), 0) << table;
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK WHERE ID_NAG_DOK IN (?, ?)"), {documents[0], documents[1]}).toInt(), 0);
}

// Duplicated shared-database sources are warned about once the window opens,
// unless the firm does not use the product.
TEST_F(ImportHubTest, DuplicatedSharedSourcesAreWarnedAbout)
{
    for (int i = 0; i < 2; ++i)
        db().exec(QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, CZY_ZADEKRETOWANE, CZY_WSPOLNA_BAZA) VALUES (3, 1, ?, 1, 1)"),
                  {QStringLiteral("Płace %1").arg(i)});
    db().exec(QStringLiteral("UPDATE FIRMA SET PELT = 1 WHERE ID_FIRMY = 1"));
    const QStringList warnings = ImportHub::duplicateSourceWarnings();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0], QStringLiteral("W przypadku pracy ZQ-Telvoa i ZQ-PELTa we wspólnej|bazie, źródło danych dla dokumentów zadekretowanych "
                                          "powinno|istnieć tylko jedno. Proszę usunąć niepotrzebne źródło!"));
    db().exec(QStringLiteral("UPDATE FIRMA SET PELT = 0 WHERE ID_FIRMY = 1"));
    EXPECT_TRUE(ImportHub::duplicateSourceWarnings().isEmpty());
}

// Cells are edited in place: what fits its column is stored and shown in the
// list's format, what does not is refused and the stored value stays; the
// rate is not edited here; "Usuń" acts on the list that had the focus.
TEST_F(ImportHubTest, EditsInPlaceAreStoredOnlyWhenTheyFit)
{
    db().exec(QStringLiteral("DELETE FROM TRANSAKCJA"));
    qint64 staged = 0;
    const QList<qint64> documents = stage(2, &staged);
    ASSERT_EQ(documents.size(), 2);
    ImportHubWindow window(false, lusor1::windowServices());
    ASSERT_EQ(window.documentList()->rowCount(), 2);
    const auto stored = [&](const QString &sql, qint64 id) { return db().scalar(sql, {id}).toString(); };

    window.documentList()->item(0, 4)->setText(QStringLiteral("Sprzedaż poprawiona"));
    EXPECT_EQ(stored(QStringLiteral("SELECT OPIS FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), documents[0]), QStringLiteral("Sprzedaż poprawiona"));
    const QString date = stored(QStringLiteral("SELECT DATA_DOK_ORG FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), documents[0]);
    const struct {
        int column;
        const char *text;
        const char *message;
    } refused[] = {{1, "31-02-2013", "Błędna data"}, {3, "DZIENNIK-ZA-DLUGI-XXXX", "za długi"}};
    for (const auto &r : refused) {
        dialogs().expectMessage(QString::fromUtf8(r.message));
        window.documentList()->item(0, r.column)->setText(QString::fromUtf8(r.text));
    }
    EXPECT_EQ(stored(QStringLiteral("SELECT DATA_DOK_ORG FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), documents[0]), date);
    EXPECT_NE(window.documentList()->item(0, 1)->text(), QStringLiteral("31-02-2013"));

    const qint64 line = db().scalar(QStringLiteral("SELECT MIN(ID_POZ_DOK) FROM QJ_POZ_DOK WHERE ID_NAG_DOK = ?"), {documents[0]}).toLongLong();
    window.lineList()->item(0, 1)->setText(QStringLiteral("1 234,5"));
    EXPECT_EQ(platform::text::Decimal::fromVariant(db().scalar(QStringLiteral("SELECT KWOTA_WN FROM QJ_POZ_DOK WHERE ID_POZ_DOK = ?"), {line})),
              platform::text::Decimal::fromUnits(123450, 2));
    EXPECT_EQ(window.lineList()->item(0, 1)->text(), QStringLiteral("1 234,50"));
    dialogs().expectMessage(QStringLiteral("Błędna kwota"));
    window.lineList()->item(0, 1)->setText(QStringLiteral("12,345"));
    ASSERT_GT(window.vatList()->rowCount(), 0);
    EXPECT_FALSE(window.vatList()->item(0, 1)->flags() & Qt::ItemIsEditable) << "the rate";
    EXPECT_TRUE(window.vatList()->item(0, 0)->flags() & Qt::ItemIsEditable);

    const int lines = window.lineList()->rowCount();
    window.focusList(window.lineList());
    window.lineList()->setCurrentCell(0, 0);
    dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć wybraną pozycję?"), 1);
    window.deleteDocumentClicked();
    EXPECT_EQ(window.lineList()->rowCount(), lines - 1);
    EXPECT_EQ(window.documentList()->rowCount(), 2);

    const QString first = window.documentList()->item(0, 0)->text();
    window.setDescending(true);
    EXPECT_EQ(window.documentList()->item(1, 0)->text(), first);
    window.locate(first.toLower());
    EXPECT_EQ(window.documentList()->currentRow(), 1);
    window.locate(first.left(2));
    EXPECT_EQ(window.documentList()->currentRow(), 0) << "the first row starting so";

    // The order is the user's the next time the window opens.
    window.sortList()->setCurrentIndex(2);
    window.closeWith(platform::ui::Completed);
    ImportHubWindow again(false, lusor1::windowServices());
    EXPECT_EQ(again.sortList()->currentIndex(), 2);
    EXPECT_EQ(again.documentList()->item(0, 0)->text(), first) << "descending by description: \"Sprzedaż poprawiona\" first";
    again.sortList()->setCurrentIndex(0);
    again.setDescending(false);
    again.closeWith(platform::ui::Completed);
}

// Adding a transaction runs the wizard in the button's mode and opens the
// window its result asks for; the list then shows the newest transaction.
TEST_F(ImportHubTest, AddingATransactionFollowsTheWizardsResult)
{
    db().exec(QStringLiteral("DELETE FROM TRANSAKCJA"));
    transaction(1, QStringLiteral("Starsza"), 81600);
    ImportHubWindow window(false, lusor1::windowServices());
    const struct {
        bool simplified;
        int answer;
        const char *opened; // after the wizard; empty: nothing
    } cases[] = {{false, 2, "BRW_IMPNAGDOK:"}, {true, 3, "SZYBKI_IMPORT:"}, {false, 3, ""}, {true, 1, ""}};
    for (const auto &c : cases) {
        m_opened.clear();
        m_answer = c.answer;
        window.addTransaction(c.simplified);
        ASSERT_FALSE(m_opened.isEmpty());
        EXPECT_EQ(m_opened.first(), QStringLiteral("LADUJ_PLIK_TXT:"));
        EXPECT_EQ(lusor1::GLO_TRYB_UPROSZCZONY, c.simplified ? 1 : 0);
        EXPECT_EQ(m_opened.size() > 1 ? m_opened[1] : QString(), QString::fromLatin1(c.opened)) << c.answer;
    }
    const qint64 newest = transaction(1, QStringLiteral("Nowsza"), 81700);
    m_answer = 1;
    window.addTransaction(false);
    ASSERT_NE(window.currentTransaction(), nullptr);
    EXPECT_EQ(window.currentTransaction()->id, newest);
}
