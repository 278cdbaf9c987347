#include "CheckMessages.h"

#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"
#include "support/Waits.h"

#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/import/ImportGlobals.h"
#include "lusor1/import/ImportHubWindow.h"
#include "product/vessa/Vessa.h"
#include "server/Server.h"

#include "platform/settings/INIClass.h"
#include "platform/text/Date.h"
#include "platform/ui/BrowseList.h"

#include <QComboBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

using lusor1::DocumentCheckRun;
using lusor1::ImportHub;
using lusor1::ImportHubWindow;
using platform::ui::BrowseList;
using testsupport::dialogs;

namespace {
// A list's rows and cells as the window shows them.
int rows(const BrowseList *list) { return list->model()->rowCount(); }
QString cell(const BrowseList *list, int row, int column) { return list->model()->index(row, column).data().toString(); }
// A cell typed into, as its editor hands the text over when the user leaves it.
void setCell(BrowseList *list, int row, int column, const QString &text)
{
    list->setCurrentIndex(list->model()->index(row, column));
    list->model()->setData(list->model()->index(row, column), text);
    QCoreApplication::processEvents();
}
} // namespace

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
        // Each test starts from the window's default order and splitters.
        m_settingsFile = vessa::GGG_SCIEZKA_SET;
        vessa::GGG_SCIEZKA_SET = m_settingsFolder.filePath(QStringLiteral("ustawienia.ini"));
        ImportHub::setOpener([this](const QString &procedure, const QStringList &arguments) {
            m_opened << procedure + QLatin1Char(':') + arguments.join(QLatin1Char(','));
            return m_answer;
        });
    }
    void TearDown() override
    {
        ImportHub::setOpener({});
        vessa::GGG_SCIEZKA_SET = m_settingsFile;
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
    QTemporaryDir m_settingsFolder;
    QString m_settingsFile;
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
    // The same, stopped as its progress window stops it: no document after the stop is checked.
    m_opened.clear();
    EXPECT_EQ(ImportHub::checkDocuments(checked,
                                        [](DocumentCheckRun &stopped) {
                                            ASSERT_TRUE(stopped.step());
                                            stopped.stop();
                                            EXPECT_FALSE(stopped.step());
                                            EXPECT_EQ(stopped.done(), 1);
                                        }),
              1);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Informacja: Wszystkie dokumenty wybranej transakcji są poprawne.")});
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("LOGDIAGNOSTYKI:LUSOR")});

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
    EXPECT_EQ(rows(window.documentList()), 2);
    EXPECT_GT(rows(window.lineList()), 0);
    ASSERT_GT(rows(window.vatList()), 0);
    EXPECT_EQ(cell(window.vatList(), 0, 4), QStringLiteral("<nieokreślony>"));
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

    // The DBF export hands over the transaction and its source, and is greyed out without one.
    QPushButton *zirm = window.button(QStringLiteral("Eksport do ZIRM"));
    ASSERT_TRUE(zirm->isEnabled());
    zirm->click();
    EXPECT_EQ(m_opened.last(), QStringLiteral("EKSPORTDOZIRMDOS:%1,%2").arg(assets).arg(window.currentTransaction()->source));
    dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć transakcję: |"), 1);
    window.deleteTransactionClicked();
    ASSERT_EQ(window.transactionList()->topLevelItemCount(), 0);
    EXPECT_FALSE(zirm->isEnabled());
}

// The hub without its window: what its lists show is what it keeps, a new
// row hangs on the chosen transaction or the document at the row, a delete
// asks only for a stored row, and a typed row is
// blank by what the user typed, not by the texts the list fills in itself.
TEST_F(ImportHubTest, TheHubKeepsWhatItsListsShow)
{
    using lusor1::HubList;
    db().exec(QStringLiteral("DELETE FROM TRANSAKCJA"));
    qint64 staged = 0;
    const QList<qint64> documents = stage(2, &staged);
    ASSERT_EQ(documents.size(), 2);
    const qint64 assets = transaction(40, QStringLiteral("Środki trwałe"), 81700);

    ImportHub hub(false);
    hub.reload();
    ASSERT_EQ(hub.loaded().size(), 2);
    EXPECT_EQ(hub.current(), nullptr) << "none chosen until the list chooses";
    EXPECT_EQ(hub.parentOf(HubList::Documents, 0), 0);
    hub.choose(1);
    EXPECT_EQ(hub.current()->id, assets);
    EXPECT_TRUE(hub.cards().assets);
    EXPECT_EQ(hub.readDocuments(), 0);
    hub.readDocument(0);
    EXPECT_EQ(hub.rowCount(HubList::Lines), 0);
    hub.choose(0);
    EXPECT_FALSE(hub.cards().assets);
    EXPECT_EQ(lusor1::GLO_ID_ZRODLA, m_source);

    ASSERT_EQ(hub.readDocuments(), 2);
    const qint64 second = hub.idAt(HubList::Documents, 1);
    EXPECT_TRUE(documents.contains(second));
    EXPECT_EQ(hub.idAt(HubList::Documents, 2), 0);
    EXPECT_EQ(hub.parentOf(HubList::Documents, 1), staged);
    EXPECT_EQ(hub.parentOf(HubList::Vat, 1), second);
    const auto shown = hub.readDocument(1);
    const int lines = hub.rowCount(HubList::Lines);
    EXPECT_EQ(lines, db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK WHERE ID_NAG_DOK = ?"), {second}).toInt());
    EXPECT_EQ(shown.properties.value(2).value(1), hub.textAt(HubList::Documents, 1, 0)) << "the number in the properties";

    // Nothing stored at the row: no question, nothing deleted.
    EXPECT_FALSE(hub.deleteRowAt(HubList::Lines, lines));
    // "Nie" keeps the row, "Tak" deletes it and no other.
    dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć wybraną pozycję?"), 2);
    EXPECT_FALSE(hub.deleteRowAt(HubList::Lines, 0));
    const qint64 line = hub.idAt(HubList::Lines, 0);
    dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć wybraną pozycję?"), 1);
    EXPECT_TRUE(hub.deleteRowAt(HubList::Lines, 0));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK WHERE ID_POZ_DOK = ?"), {line}).toInt(), 0);
    hub.readDocument(1);
    EXPECT_EQ(hub.rowCount(HubList::Lines), lines - 1);

    const struct {
        HubList list;
        QStringList texts;
        bool blank;
    } rows[] = {
        {HubList::Vat, {"", "", "", "", "<nieokreślony>"}, true},
        {HubList::Vat, {"", "23%", "", "", "", "", "Sprzedaż"}, true},
        {HubList::Vat, {"", "", "", "", "", "S"}, false},
        {HubList::Lines, {"  ", "", "", "", "", "", "", "", "Opis"}, false},
        {HubList::Documents, {" ", "", "", "", ""}, true},
    };
    for (const auto &r : rows)
        EXPECT_EQ(ImportHub::isBlank(r.list, r.texts), r.blank) << r.texts.join(QLatin1Char('|')).toStdString();
}

// Document numbers are ordered as numbers where they are numbered, either way
// up; typed text locates in that order, letter case aside.
TEST_F(ImportHubTest, DocumentNumbersSortAsNumbers)
{
    using lusor1::HubList;
    qint64 staged = 0;
    const QList<qint64> documents = stage(3, &staged);
    ASSERT_EQ(documents.size(), 3);
    const char *numbers[] = {"FV/10", "FV/2", "FV/1"};
    for (int i = 0; i < 3; ++i)
        db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET NR_DOK_ORG = ? WHERE ID_NAG_DOK = ?"), {QString::fromLatin1(numbers[i]), documents[i]});
    lusor1::ImportHub hub(false);
    hub.reload();
    for (int i = 0; i < hub.loaded().size(); ++i)
        if (hub.loaded()[i].id == staged)
            hub.choose(i);
    ASSERT_NE(hub.current(), nullptr);
    const auto shown = [&] {
        QStringList texts;
        for (int row = 0; row < hub.rowCount(HubList::Documents); ++row)
            texts << hub.textAt(HubList::Documents, row, 0);
        return texts;
    };
    ASSERT_EQ(hub.readDocuments(), 3);
    EXPECT_EQ(shown(), (QStringList{"FV/1", "FV/2", "FV/10"}));
    EXPECT_EQ(hub.idAt(HubList::Documents, 0), documents[2]);
    EXPECT_EQ(hub.locate(QStringLiteral("fv/2")), 1);
    EXPECT_EQ(hub.locate(QStringLiteral("FV/10")), 2);
    hub.setSort(0, true);
    hub.readDocuments();
    EXPECT_EQ(shown(), (QStringList{"FV/10", "FV/2", "FV/1"}));
    EXPECT_EQ(hub.idAt(HubList::Documents, 0), documents[0]);
    EXPECT_EQ(hub.locate(QStringLiteral("FV/1")), 2) << "FV/1 itself, after FV/10 going down";
}

// A new order, or the other way up, keeps the document the bar is on and
// gives the documents list the focus, so that what the user types next
// locates in the new order: a number as a number, letter case aside.
TEST_F(ImportHubTest, ANewOrderKeepsTheDocumentAndTakesWhatIsTypedNext)
{
    db().exec(QStringLiteral("DELETE FROM TRANSAKCJA"));
    qint64 staged = 0;
    const QList<qint64> documents = stage(12, &staged);
    ASSERT_EQ(documents.size(), 12);
    // Numbers, dates and descriptions each in an order of their own.
    for (int i = 0; i < documents.size(); ++i)
        db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET NR_DOK_ORG = ?, DATA_DOK_ORG = ?, OPIS = ? WHERE ID_NAG_DOK = ?"),
                  {QStringLiteral("FV/%1").arg(i + 1), platform::text::Date::fromYmd(2013, 7, 28 - i),
                   QStringLiteral("%1 sprzedaż").arg(QChar(u'A' + (i * 5) % 12)), documents[i]});
    ImportHubWindow window(false, lusor1::windowServices());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    BrowseList *list = window.documentList();
    list->setCurrentRowNumber(4);
    const qint64 found = list->currentId();
    ASSERT_NE(found, 0);
    const struct {
        int sort;
        bool descending;
    } orders[] = {{0, true}, {1, false}, {1, true}, {2, false}, {2, true}, {0, false}};
    for (const auto &o : orders) {
        SCOPED_TRACE(o.sort * 10 + int(o.descending));
        window.sortList()->setFocus();
        window.sortList()->setCurrentIndex(o.sort);
        window.setDescending(o.descending);
        EXPECT_EQ(list->currentId(), found);
        EXPECT_EQ(window.hub().textAt(lusor1::HubList::Documents, list->currentRowNumber(), 0),
                  db().scalar(QStringLiteral("SELECT NR_DOK_ORG FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), {found}).toString());
        EXPECT_EQ(QApplication::focusWidget(), list);
    }
    ASSERT_EQ(cell(list, 0, 0), QStringLiteral("FV/1"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("fv/1"));
    EXPECT_EQ(cell(list, list->currentRowNumber(), 0), QStringLiteral("FV/1"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
    EXPECT_EQ(cell(list, list->currentRowNumber(), 0), QStringLiteral("FV/12"));
    EXPECT_EQ(list->currentRowNumber(), 11) << "FV/12 last, after FV/2 to FV/11";
    window.closeWith(platform::ui::Completed);
}

// A transaction another user's work took after the list was read leaves the
// list: choosing it tells what became of it, and the list read again (as it
// is when the window comes to the front again) drops it, the chosen one kept
// where it is still there and told where it is not.
TEST_F(ImportHubTest, ATransactionAnotherUserTookLeavesTheListAndChoosingItTellsSo)
{
    db().exec(QStringLiteral("DELETE FROM TRANSAKCJA"));
    qint64 staged = 0;
    ASSERT_EQ(stage(2, &staged).size(), 2);
    const qint64 second = transaction(1, QStringLiteral("Druga"), 81700), third = transaction(1, QStringLiteral("Trzecia"), 81800);
    ImportHubWindow window(false, lusor1::windowServices());
    ASSERT_EQ(window.transactionList()->topLevelItemCount(), 3);
    ASSERT_EQ(window.currentTransaction()->id, staged);
    const auto other = server::openDatabase(db().info().toUrl());
    const auto takenByOther = [&](qint64 transaction) {
        other->exec(QStringLiteral("DELETE FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {transaction});
        return QStringLiteral("Transakcji o id %1 już nie ma: usunął ją w tym czasie inny użytkownik albo inne okno programu.").arg(transaction);
    };

    dialogs().expectMessage(takenByOther(second));
    window.transactionList()->setCurrentItem(window.transactionList()->topLevelItem(1));
    ASSERT_EQ(dialogs().pendingCount(), 0);
    EXPECT_EQ(window.transactionList()->topLevelItemCount(), 2);
    ASSERT_NE(window.currentTransaction(), nullptr);
    EXPECT_EQ(window.currentTransaction()->id, staged) << "the one chosen before stays chosen";
    EXPECT_EQ(window.transactionList()->currentItem(), window.transactionList()->topLevelItem(0));
    EXPECT_EQ(rows(window.documentList()), 2);

    takenByOther(third);
    window.refreshTransactions();
    EXPECT_EQ(window.transactionList()->topLevelItemCount(), 1);
    EXPECT_EQ(window.currentTransaction()->id, staged);

    dialogs().expectMessage(takenByOther(staged));
    window.refreshTransactions();
    ASSERT_EQ(dialogs().pendingCount(), 0);
    EXPECT_EQ(window.transactionList()->topLevelItemCount(), 0);
    EXPECT_EQ(window.currentTransaction(), nullptr);
    EXPECT_EQ(rows(window.documentList()), 0);
    EXPECT_FALSE(window.button(QStringLiteral("Importuj"))->isEnabled());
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
    ASSERT_EQ(rows(window.documentList()), 2);
    const auto stored = [&](const QString &sql, qint64 id) { return db().scalar(sql, {id}).toString(); };

    setCell(window.documentList(), 0, 4, QStringLiteral("Sprzedaż poprawiona"));
    EXPECT_EQ(stored(QStringLiteral("SELECT OPIS FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), documents[0]), QStringLiteral("Sprzedaż poprawiona"));
    const QString date = stored(QStringLiteral("SELECT DATA_DOK_ORG FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), documents[0]);
    const struct {
        int column;
        const char *text;
        const char *message;
    } refused[] = {{1, "31-02-2013", "Błędna data"}, {3, "DZIENNIK-ZA-DLUGI-XXXX", "za długi"}};
    for (const auto &r : refused) {
        dialogs().expectMessage(QString::fromUtf8(r.message));
        setCell(window.documentList(), 0, r.column, QString::fromUtf8(r.text));
    }
    EXPECT_EQ(stored(QStringLiteral("SELECT DATA_DOK_ORG FROM QJ_NAG_DOK WHERE ID_NAG_DOK = ?"), documents[0]), date);
    EXPECT_NE(cell(window.documentList(), 0, 1), QStringLiteral("31-02-2013"));

    const qint64 line = db().scalar(QStringLiteral("SELECT MIN(ID_POZ_DOK) FROM QJ_POZ_DOK WHERE ID_NAG_DOK = ?"), {documents[0]}).toLongLong();
    setCell(window.lineList(), 0, 1, QStringLiteral("1 234,5"));
    EXPECT_EQ(platform::text::Decimal::fromVariant(db().scalar(QStringLiteral("SELECT KWOTA_WN FROM QJ_POZ_DOK WHERE ID_POZ_DOK = ?"), {line})),
              platform::text::Decimal::fromUnits(123450, 2));
    EXPECT_EQ(cell(window.lineList(), 0, 1), QStringLiteral("1 234,50"));
    dialogs().expectMessage(QStringLiteral("Błędna kwota"));
    setCell(window.lineList(), 0, 1, QStringLiteral("12,345"));
    ASSERT_GT(rows(window.vatList()), 0);
    EXPECT_FALSE(window.vatList()->model()->index(0, 1).flags() & Qt::ItemIsEditable) << "the rate";
    EXPECT_TRUE(window.vatList()->model()->index(0, 0).flags() & Qt::ItemIsEditable);

    const int lines = rows(window.lineList());
    window.focusList(window.lineList());
    window.lineList()->setCurrentRowNumber(0);
    dialogs().expectMessage(QStringLiteral("Czy chcesz usunąć wybraną pozycję?"), 1);
    window.deleteButton(lusor1::HubList::Lines)->click();
    EXPECT_EQ(rows(window.lineList()), lines - 1);
    EXPECT_EQ(rows(window.documentList()), 2);

    const QString first = cell(window.documentList(), 0, 0);
    window.setDescending(true);
    EXPECT_EQ(cell(window.documentList(), 1, 0), first);
    window.locate(first.toLower());
    EXPECT_EQ(window.documentList()->currentRowNumber(), 1);
    window.locate(first.left(2));
    EXPECT_EQ(window.documentList()->currentRowNumber(), 0) << "the first row starting so";

    // The order and the split are the user's the next time the window opens.
    window.sortList()->setCurrentIndex(2);
    window.verticalSplitter()->setSizes({333, 700});
    const int split = window.verticalSplitter()->sizes().value(0);
    window.closeWith(platform::ui::Completed);
    EXPECT_EQ(vessa::GGG_SORTOWANIE_LP, 2);
    EXPECT_EQ(vessa::GGG_SORTOWANIE_DIR, 1);
    vessa::GGG_SORTOWANIE_LP = vessa::GGG_SORTOWANIE_DIR = vessa::GGG_VSPLITPOS = 0;
    ImportHubWindow again(false, lusor1::windowServices());
    EXPECT_EQ(again.sortList()->currentIndex(), 2);
    EXPECT_NEAR(again.verticalSplitter()->sizes().value(0), split, 2);
    EXPECT_EQ(cell(again.documentList(), 0, 0), first) << "descending by description: \"Sprzedaż poprawiona\" first";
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

namespace {
// Types the text into the cell as a user does: the cell's editor, then Enter.
void typeInto(BrowseList *table, int row, int column, const QString &text)
{
    const auto openEditor = [table] {
        for (QLineEdit *editor : table->viewport()->findChildren<QLineEdit *>())
            if (!editor->isHidden())
                return editor;
        return static_cast<QLineEdit *>(nullptr);
    };
    // A new row opens with its first cell being edited; F2 opens another's.
    if (table->currentIndex().row() != row || table->currentIndex().column() != column || !openEditor()) {
        table->setCurrentIndex(table->model()->index(row, column));
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QCoreApplication::sendEvent(table, &f2);
    }
    QLineEdit *editor = openEditor();
    ASSERT_NE(editor, nullptr) << "cell " << row << "," << column;
    editor->setText(text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(editor, &enter);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void pressKey(QWidget *widget, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}
} // namespace

// New rows are typed into each list and stored under the transaction or the
// current document once the user leaves the row or presses Enter; the list
// then shows the stored row in its own format. A text that does not fit keeps
// the row to be corrected; Esc and a blank row store nothing.
TEST_F(ImportHubTest, RowsAreTypedInPlace)
{
    using lusor1::HubList;
    db().exec(QStringLiteral("DELETE FROM TRANSAKCJA"));
    qint64 staged = 0;
    const QList<qint64> documents = stage(2, &staged);
    ASSERT_EQ(documents.size(), 2);
    ImportHubWindow window(false, lusor1::windowServices());
    ASSERT_EQ(window.documentList()->currentRowNumber(), 0);
    const qint64 current = db().scalar(QStringLiteral("SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? ORDER BY NR_DOK_ORG LIMIT 1"),
                                       {staged}).toLongLong();
    const auto count = [&](const char *sql, qint64 parent) { return db().scalar(QString::fromLatin1(sql), {parent}).toInt(); };
    const QString currentNumber = cell(window.documentList(), 0, 0);
    const auto backToCurrent = [&] {
        for (int r = 0; r < rows(window.documentList()); ++r)
            if (cell(window.documentList(), r, 0) == currentNumber)
                window.documentList()->setCurrentRowNumber(r);
    };

    enum Trigger { Enter, LeaveRow };
    const struct {
        HubList list;
        QList<QPair<int, const char *>> typed;
        QList<QPair<int, const char *>> shown; // read back from the database
        const char *countSql;
        qint64 parent;
        Trigger trigger;
    } cases[] = {
        {HubList::Documents, {{0, "FV/NOWA/1"}, {1, "15-07-2013"}, {4, "Dopisany ręcznie"}}, {{0, "FV/NOWA/1"}, {1, "15-07-2013"}, {2, ""}},
         "SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? AND ID_FIRMY = 1 AND ID_LATA_OBROT = 1", staged, Enter},
        {HubList::Lines, {{0, "201-1"}, {1, "1234,5"}, {8, "Korekta"}}, {{1, "1 234,50"}, {5, "0,00"}, {8, "Korekta"}},
         "SELECT COUNT(*) FROM QJ_POZ_DOK WHERE ID_NAG_DOK = ?", current, LeaveRow},
        {HubList::Vat, {{0, "100"}, {2, "23"}, {3, "123"}, {5, "S"}}, {{0, "100,00"}, {3, "123,00"}, {4, "<nieokreślony>"}, {5, "S"}},
         "SELECT COUNT(*) FROM QJ_VAT WHERE ID_NAG_DOK = ? AND ID_FIRMY = 1 AND DATA_OKRESU = -1", current, Enter},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.list));
        BrowseList *table = window.listOf(c.list);
        backToCurrent();
        const int before = count(c.countSql, c.parent);
        const int listed = rows(table);
        window.insertRowClicked(c.list);
        ASSERT_EQ(window.pendingList(), table);
        ASSERT_EQ(rows(table), listed + 1);
        for (const auto &[column, text] : c.typed)
            typeInto(table, listed, column, QString::fromUtf8(text));
        EXPECT_EQ(count(c.countSql, c.parent), before) << "nothing stored while typing";
        if (c.trigger == Enter)
            pressKey(table, Qt::Key_Return);
        else
            table->setCurrentRowNumber(0);
        EXPECT_EQ(window.pendingList(), nullptr);
        EXPECT_EQ(count(c.countSql, c.parent), before + 1);
        ASSERT_EQ(rows(table), listed + 1);
        if (c.trigger == Enter) {
            const int row = table->currentRowNumber();
            for (const auto &[column, text] : c.shown)
                EXPECT_EQ(cell(table, row, column), QString::fromUtf8(text)) << column;
        } else {
            // The bar went where the user moved it; the stored row is the last by id.
            for (const auto &[column, text] : c.shown)
                EXPECT_EQ(cell(table, listed, column), QString::fromUtf8(text)) << column;
        }
    }
    EXPECT_EQ(cell(window.documentList(), window.documentList()->currentRowNumber(), 0), currentNumber)
        << "typing lines does not move the documents list";

    // A date that does not exist: told, kept for correcting, stored once right.
    const int documentsBefore = count("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?", staged);
    window.insertRowClicked(HubList::Documents);
    const int row = rows(window.documentList()) - 1;
    typeInto(window.documentList(), row, 1, QStringLiteral("31-02-2013"));
    dialogs().expectMessage(QStringLiteral("Błędna data"));
    EXPECT_FALSE(window.commitPendingRow());
    EXPECT_EQ(window.pendingList(), window.documentList());
    EXPECT_EQ(count("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?", staged), documentsBefore);
    typeInto(window.documentList(), row, 1, QStringLiteral("28-02-2013"));
    EXPECT_TRUE(window.commitPendingRow());
    EXPECT_EQ(count("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?", staged), documentsBefore + 1);

    // Esc drops a typed row, a blank row is not stored, nor is one dropped by "Usuń".
    const int lines = rows(window.lineList());
    const qint64 document = db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK")).toLongLong();
    window.insertRowClicked(HubList::Lines);
    typeInto(window.lineList(), lines, 0, QStringLiteral("202-1"));
    if (const QString shots = qEnvironmentVariable("ZQ_SHOTS"); !shots.isEmpty()) {
        window.tabs()->setCurrentIndex(0);
        window.show();
        window.grab().save(QDir(shots).filePath(QStringLiteral("import_dokumentow_nowa_pozycja.png")));
    }
    pressKey(window.lineList(), Qt::Key_Escape);
    EXPECT_EQ(window.pendingList(), nullptr);
    EXPECT_EQ(rows(window.lineList()), lines);
    window.insertRowClicked(HubList::Lines);
    EXPECT_TRUE(window.commitPendingRow());
    EXPECT_EQ(rows(window.lineList()), lines);
    // "Usuń" on a typed row drops it without asking.
    window.insertRowClicked(HubList::Lines);
    typeInto(window.lineList(), lines, 0, QStringLiteral("203-1"));
    window.deleteButton(HubList::Lines)->click();
    EXPECT_EQ(window.pendingList(), nullptr);
    EXPECT_EQ(rows(window.lineList()), lines);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK")).toLongLong(), document);
}

// Each of the three lists has its own "Usuń", shown while that list has the
// focus, asking its own question and deleting only its own row; the export
// mode shows none.
TEST_F(ImportHubTest, EachListDeletesWithItsOwnButton)
{
    using lusor1::HubList;
    db().exec(QStringLiteral("DELETE FROM TRANSAKCJA"));
    qint64 staged = 0;
    ASSERT_EQ(stage(2, &staged).size(), 2);
    ImportHubWindow window(false, lusor1::windowServices());
    const struct {
        HubList list;
        const char *question;
        const char *countSql; // rows of the transaction in that list's table
    } cases[] = {
        {HubList::Vat, "Czy chcesz usunąć wybraną pozycję?",
         "SELECT COUNT(*) FROM QJ_VAT V JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = V.ID_NAG_DOK WHERE N.ID_TRANSAKCJI = ?"},
        {HubList::Lines, "Czy chcesz usunąć wybraną pozycję?",
         "SELECT COUNT(*) FROM QJ_POZ_DOK P JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK WHERE N.ID_TRANSAKCJI = ?"},
        {HubList::Documents, "Czy chcesz usunąć wybrany dokument?", "SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"},
    };
    const auto count = [&](const char *sql) { return db().scalar(QString::fromLatin1(sql), {staged}).toInt(); };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.list));
        BrowseList *table = window.listOf(c.list);
        window.focusList(table);
        for (HubList other : {HubList::Documents, HubList::Lines, HubList::Vat})
            EXPECT_EQ(window.deleteButton(other)->isHidden(), other != c.list) << int(other);
        ASSERT_GT(rows(table), 0);
        table->setCurrentRowNumber(0);
        const int before = count(c.countSql);
        const int vatRows = count(cases[0].countSql);
        dialogs().expectMessage(QString::fromUtf8(c.question), 1);
        window.deleteButton(c.list)->click();
        EXPECT_EQ(count(c.countSql), before - 1);
        if (c.list == HubList::Lines) {
            EXPECT_EQ(count(cases[0].countSql), vatRows) << "a line's delete leaves the VAT rows";
        }
    }
    EXPECT_EQ(rows(window.documentList()), 1);

    ImportHubWindow exported(true, lusor1::windowServices());
    exported.focusList(exported.lineList());
    for (HubList list : {HubList::Documents, HubList::Lines, HubList::Vat})
        EXPECT_TRUE(exported.deleteButton(list)->isHidden()) << int(list);
}

// "Podgląd pól" of the documents list and the check box hide and show the
// tabs with their splitter together; the documents list takes the height.
// A maximise follows the function library's answer.
TEST_F(ImportHubTest, PreviewAndMaximiseFollowTheirSwitches)
{
    ImportHubWindow window(false, lusor1::windowServices());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, testsupport::kStuckAfterMs));
    const int height = window.documentList()->height();
    window.previewAction()->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.tabs()->isHidden());
    EXPECT_TRUE(window.horizontalSplitter()->handle(1)->isHidden());
    EXPECT_FALSE(window.findChild<QCheckBox *>()->isChecked());
    EXPECT_GT(window.documentList()->height(), height);
    window.findChild<QCheckBox *>()->setChecked(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.tabs()->isHidden());
    EXPECT_TRUE(window.previewAction()->isChecked());
    EXPECT_NEAR(window.documentList()->height(), height, 4) << "the split comes back";

    const struct {
        int answer;
        bool maximised;
    } cases[] = {{0, true}, {1, false}, {2, false}};
    for (const auto &c : cases) {
        window.showNormal();
        window.setMaximiseQuestion([&c] { return c.answer; });
        window.setWindowState(Qt::WindowMaximized);
        EXPECT_EQ(window.isMaximized(), c.maximised) << c.answer;
    }
    window.showNormal();
    window.closeWith(platform::ui::Completed);
}
