/*
 * Runs the trade, warehouse, financial and cash/bank document windows against a demonstration
 * database and compares what they list, mark and filter with direct SQL counts. The fixture resets
 * the process-wide range and request globals, then each test constructs a window, opens it and
 * drives it through its list model, its tree or its buttons. Marks are checked on two sides, as
 * the model's row flags and as stored ZAZNACZENIE rows keyed by user and browser, and the two have
 * to agree. Messages are scripted, so an expected one is registered before the action that raises
 * it. Modal dialogs are worked from a zero timer that is started before the call that blocks.
 */
#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"
#include "support/TypedSearch.h"

#include "lusor1/common/WindowServices.h"
#include "lusor1/source_docs/CashBankReportBrowser.h"
#include "lusor1/source_docs/DisplayRangeDialog.h"
#include "lusor1/source_docs/FilterControls.h"
#include "lusor1/source_docs/FinancialDocumentBrowser.h"
#include "lusor1/source_docs/TradeDocumentBrowser.h"
#include "lusor1/source_docs/WarehouseDocumentBrowser.h"
#include "lusor1/source_docs/WarehousePicker.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Date.h"
#include "platform/ui/BrowseList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace lusor1;
using testsupport::dialogs;

// The four document windows over the demonstration firm, opened to select
// as the quick posting opens them.
class SourceBrowsersTest : public testsupport::DbTest {
protected:
    // The range and request values are globals that outlive a test, so each test starts by putting
    // them back. With mode 0 and both dates 0 a window opens with no date condition, which the
    // tests comparing rowCount() with a bare tradeCount() depend on.
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        GLO_ZAKRES_TRYB = 0;
        GLO_ZAKRES_OD = GLO_ZAKRES_DO = 0;
        GLO_ZAKRES_OPIS.clear();
        // The select request is what makes the choose button visible and makes closing the window
        // answer RequestCancelled; both are checked in the first test.
        vessa::GLOBALREQUEST = vessa::SelectRecord;
    }

    // Counts the stored marks of the signed-in user under one browser number. It reads the table
    // and not the model, so a flag that was set on screen but not stored shows up as a difference.
    int marks(int browser)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA=? AND ID_BROWSERA=?"),
                           {vessa::DANE_ID_UZYTKOWNIKA_NR, browser})
            .toInt();
    }
    // A scalar that is NULL or no number comes back as 0 through toInt(), so a test that compares
    // two counts should also make sure that its count is above 0 where that matters.
    int count(const QString &sql, const QVariantList &values = {}) { return db().scalar(sql, values).toInt(); }
    // The condition is pasted after an AND and has to use the alias A. A bare OR at its top level
    // would escape the firm restriction, because AND binds tighter, so such a condition needs its
    // own parentheses.
    int tradeCount(const QString &where = QStringLiteral("1=1"))
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM DOKUMENT_HANDLOWY A WHERE A.ID_FIRMY=? AND ") + where, {vessa::DANE_ID_FIRMY});
    }
    // Returns the position that chooseNode() takes, or -1 when no node has exactly this name. When
    // a name occurs more than once the first node wins.
    static int nodeNamed(const SourceDocumentBrowser &window, const QString &name)
    {
        for (int i = 0; i < window.treeNodes().size(); ++i)
            if (window.treeNodes()[i].name == name)
                return i;
        return -1;
    }
};

// Follows one mark from the list to the server and back, then a mark that the server does not
// take. The window is closed last, so that its answer to the select request can be read.
TEST_F(SourceBrowsersTest, MarksAreWhatTheServerHoldsUnderTheWindowsOwnBrowser)
{
    GLO_ID_BROWSERA = 0; // a window opened from the menu still marks as itself
    TradeDocumentBrowser window(windowServices());
    window.open();
    EXPECT_TRUE(window.chooseButtonWidget()->isVisibleTo(&window));
    auto *model = window.documentList()->browseModel();
    // The row count is asserted before rows 0 and 1 are used, and an unfiltered window has to list
    // the firm's documents one for one.
    ASSERT_EQ(model->rowCount(), tradeCount());

    const qint64 first = model->idAt(0);
    model->toggleMark(0);
    EXPECT_TRUE(model->isMarked(0));
    // The browser number is written out as 201 here, so the stored value is checked apart from the
    // TradeBrowser constant that marks() is given below.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT OPIS_ELEMENTU FROM ZAZNACZENIE WHERE ID_BROWSERA=201 AND ID_ELEMENTU=?"), {first}).toString(),
              QStringLiteral("DH"));
    // The caption of the box carries the number of marks at its end, so it has to follow a single
    // toggle without the list being reopened.
    EXPECT_TRUE(window.markedOnlyBox()->text().endsWith(QStringLiteral(": 1")));
    model->toggleMark(0);
    EXPECT_FALSE(model->isMarked(0));
    EXPECT_EQ(marks(TradeBrowser), 0);

    // A document gone since the list was read: the server stores nothing and the row stays unmarked.
    const qint64 second = model->idAt(1);
    // The lines go before their document, so that no line is left pointing at a deleted one. The
    // model still holds the row, because the list is not read again.
    db().exec(QStringLiteral("DELETE FROM POZYCJA_DOKUMENTU_HANDLOWEGO WHERE ID_DOKUMENTU_HANDLOWEGO=?"), {second});
    db().exec(QStringLiteral("DELETE FROM DOKUMENT_HANDLOWY WHERE ID_DOKUMENTU_HANDLOWEGO=?"), {second});
    // Registered before the toggle, since the message appears while toggleMark() is running.
    dialogs().expectMessage(QStringLiteral("Serwer nie przyjął zmiany zaznaczenia 1 dokumentów"));
    model->toggleMark(1);
    EXPECT_FALSE(model->isMarked(1));
    EXPECT_EQ(marks(TradeBrowser), 0);

    window.closeClicked();
    EXPECT_EQ(vessa::GLOBALRESPONSE, int(vessa::RequestCancelled)) << "closed after a select request";
}

// Takes marking all, inverting and unmarking through a list narrowed by the tree, where the number
// of marks has to equal the number of listed documents and not that of the firm's documents.
TEST_F(SourceBrowsersTest, BulkOperationsWalkTheWholeFilteredView)
{
    TradeDocumentBrowser window(windowServices());
    window.open();
    const int node = nodeNamed(window, QStringLiteral("Zakup"));
    ASSERT_GE(node, 0);
    window.chooseNode(node);
    // Repeats in plain SQL what the chosen node stands for, its ancestor's condition included, to
    // get the expected count without using the tree code.
    const int purchases = tradeCount(QStringLiteral("(A.TRYBREJESTRACJI in (0,3,10)) AND A.TYP_DOKUMENTU='Z'"));
    // With a single purchase, marking one row and marking all rows would give the same count and
    // the steps below would prove nothing.
    ASSERT_GT(purchases, 1);
    auto *model = window.documentList()->browseModel();
    EXPECT_EQ(model->rowCount(), purchases);

    // One row is marked beforehand, so marking all has to pass over an existing mark without
    // storing it twice.
    model->toggleMark(0);
    window.ZaznaczWszystko();
    EXPECT_EQ(marks(TradeBrowser), purchases);
    window.ZaznaczWszystko(); // nothing new to mark
    EXPECT_EQ(marks(TradeBrowser), purchases);

    // With 5 purchases marked, this leaves 4, and inverting then leaves 1, which has to be row 0,
    // the one just unmarked.
    model->toggleMark(0);
    window.OdwrocZaznaczone();
    EXPECT_EQ(marks(TradeBrowser), 1);
    EXPECT_TRUE(model->isMarked(0));

    // Marks of an earlier opening and of other browsers: only this browser's go.
    db().call(QStringLiteral("VQ_TlvZaznacz"), {vessa::DANE_ID_UZYTKOWNIKA_NR, WarehouseBrowser,
                                                 db().scalar(QStringLiteral("SELECT MIN(ID_DOK_MAGAZYNOWEGO) FROM DOKUMENT_MAGAZYNOWY"))});
    window.OdznaczWszystko();
    EXPECT_EQ(marks(TradeBrowser), 0);
    EXPECT_EQ(marks(WarehouseBrowser), 1);
}

namespace {
// The server's procedures as they are, with the calls counted by name.
class CountedProcedures : public platform::sql::ProcedureResolver {
public:
    // The resolver in force is read in the initialiser list, before the body replaces it. Reading
    // it afterwards would return this object, and each call would then recurse without end.
    explicit CountedProcedures(platform::sql::Database &db) : m_db(db), m_inner(db.procedureResolver())
    {
        db.setProcedureResolver(this);
    }
    // Puts the earlier resolver back, so the object must be destroyed before the database and,
    // when several are stacked, in reverse order of their creation.
    ~CountedProcedures() override { m_db.setProcedureResolver(m_inner); }
    bool hasProcedure(platform::sql::Database &db, const QString &name) override { return m_inner->hasProcedure(db, name); }
    // Names are counted in capitals, so a lookup in calls has to use capitals too, whatever
    // spelling the caller used. The count goes up before the call is passed on, so a call that
    // throws is counted as well.
    platform::sql::Rows call(platform::sql::Database &db, const platform::sql::CallStatement &call) override
    {
        ++calls[call.name.toUpper()];
        return m_inner->call(db, call);
    }
    // A series is passed on without being counted; the numbers in calls come from call() alone.
    platform::sql::SeriesResult callSeries(platform::sql::Database &db, const QString &name, const QList<QVariantList> &lists) override
    {
        return m_inner->callSeries(db, name, lists);
    }
    // Holds an entry for names that were called at least once; value() gives 0 for the others,
    // which is how the test below reads "not called".
    QHash<QString, int> calls;

private:
    platform::sql::Database &m_db;
    // Borrowed and not owned: it has to outlive this object, which forwards to it and hands it
    // back on destruction.
    platform::sql::ProcedureResolver *m_inner;
};
} // namespace

// "Zaznacz wszystko" marks the whole list the window shows, under its own
// browser and description, in one statement: no call per document, however
// long the list.
TEST_F(SourceBrowsersTest, MarkingAllIsOneStatementOverTheWindowsOwnList)
{
    // Each case gives a way to open its window, the browser number its marks are stored under and
    // the description stored with them. The openers return a pointer to the common base, so one
    // loop can drive the four window types.
    const struct {
        const char *name;
        std::function<std::unique_ptr<SourceDocumentBrowser>()> open;
        int browser;
        const char *description;
    } cases[] = {
        {"trade",
         [] {
             auto window = std::make_unique<TradeDocumentBrowser>(windowServices());
             window->open();
             // The trade list is narrowed to purchases first, so this case also shows that marking
             // all follows the chosen node and leaves the firm's other documents alone.
             window->chooseNode(nodeNamed(*window, QStringLiteral("Zakup")));
             return std::unique_ptr<SourceDocumentBrowser>(std::move(window));
         },
         TradeBrowser, "DH"},
        {"warehouse",
         [] {
             auto window = std::make_unique<WarehouseDocumentBrowser>(windowServices());
             window->open();
             return std::unique_ptr<SourceDocumentBrowser>(std::move(window));
         },
         WarehouseBrowser, "DM"},
        {"financial",
         [] {
             auto window = std::make_unique<FinancialDocumentBrowser>(windowServices());
             window->open();
             return std::unique_ptr<SourceDocumentBrowser>(std::move(window));
         },
         FinancialBrowser, "DF"},
        {"cash/bank",
         [] {
             auto window = std::make_unique<CashBankReportBrowser>(windowServices());
             window->open();
             return std::unique_ptr<SourceDocumentBrowser>(std::move(window));
         },
         CashBankBrowser, "RKWB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SourceDocumentBrowser> window = c.open();
        auto *model = window->documentList()->browseModel();
        ASSERT_GT(model->rowCount(), 1);
        QList<qint64> listed;
        // The ids are collected before anything is marked, as the expected set that the stored
        // marks are compared with.
        for (int row = 0; row < model->rowCount(); ++row)
            listed << model->idAt(row);
        model->toggleMark(0); // one mark already there stays one

        // Installed after the single toggle above, so that a call made by that toggle is not
        // counted. It is declared inside the loop, so the real procedures are back before the next
        // window opens.
        CountedProcedures procedures(db());
        window->ZaznaczWszystko();
        EXPECT_EQ(procedures.calls.value(QStringLiteral("VQ_TLVZAZNACZ")), 0);
        // Read straight from the table in id order, with the description of each row, so that both
        // the set of marks and their label are checked.
        const auto stored = db().select(QStringLiteral("SELECT ID_ELEMENTU, OPIS_ELEMENTU FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA=? AND "
                                                       "ID_BROWSERA=? ORDER BY ID_ELEMENTU"),
                                        {vessa::DANE_ID_UZYTKOWNIKA_NR, c.browser});
        QList<qint64> marked;
        for (const QVariantList &row : stored.rows) {
            marked << row.value(0).toLongLong();
            EXPECT_EQ(row.value(1).toString(), QString::fromLatin1(c.description));
        }
        // The list stands in the window's own order while the marks were read by id, so it is
        // sorted before the comparison. Comparing whole lists also catches a document marked
        // twice, which would make the stored list longer.
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(marked, listed);
        for (int row = 0; row < model->rowCount(); ++row)
            EXPECT_TRUE(model->isMarked(row)) << row;
        window->OdznaczWszystko();
    }
}

// Another session marks a document of the list while "Zaznacz wszystko"
// writes: the list is marked whole, that document once, and nothing is told.
TEST_F(SourceBrowsersTest, MarkingAllTakesAMarkAnotherSessionAddsMeanwhile)
{
    // The test needs one session to wait for a row that another has written and not yet committed.
    // Where the write lock is taken at the start of a unit of work, the two writes cannot overlap
    // like that.
    if (!onPostgres())
        GTEST_SKIP() << "SQLite's unit of work holds the write lock from its start";
    TradeDocumentBrowser window(windowServices());
    window.open();
    auto *model = window.documentList()->browseModel();
    ASSERT_GT(model->rowCount(), 1);
    // The id is read here, before the thread starts, so the thread works with a plain number and
    // does not touch the model.
    const qint64 taken = model->idAt(model->rowCount() - 1);

    // The flag is atomic because one thread sets it while the other polls it. The failure text
    // needs no lock of its own: it is read after join(), which makes the thread's writes visible.
    std::atomic<bool> marked{false};
    QString failure;
    std::thread other([&] {
        try {
            platform::sql::Transaction unit(db());
            db().call(QStringLiteral("VQ_TlvZaznacz"), {vessa::DANE_ID_UZYTKOWNIKA_NR, TradeBrowser, taken});
            // Set while the transaction is still open, so the window starts to write when the mark
            // exists but is not committed.
            marked = true;
            // Committed once the window's statement waits for this mark.
            for (int tries = 0; tries < 500; ++tries) {
                // Looks for a session of this database that waits on a lock, which is the sign
                // that the window's statement has reached the uncommitted mark. After 500 tries of
                // 20 ms, about 10 seconds, the thread commits anyway, so the test cannot hang
                // here.
                if (db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname=current_database() AND "
                                               "wait_event_type='Lock'"))
                        .toInt()
                    > 0)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            unit.commit();
        } catch (const platform::sql::SqlError &e) {
            failure = e.text();
            // Set on failure too; otherwise the loop below would wait for ever for a mark that is
            // not coming.
            marked = true;
        }
    });
    while (!marked)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Runs on the main thread and waits inside the database until the other session commits, then
    // has to finish with the full list marked.
    window.ZaznaczWszystko();
    // Joined before the first assertion that can leave the test, because destroying a std::thread
    // that is still joinable ends the process.
    other.join();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

    EXPECT_EQ(marks(TradeBrowser), model->rowCount());
    // The total above could still hide one document stored twice and another left out, so the
    // contested document is counted separately.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZAZNACZENIE WHERE ID_BROWSERA=? AND ID_ELEMENTU=?"), {int(TradeBrowser), taken}), 1);
    for (int row : {0, model->rowCount() - 1})
        EXPECT_TRUE(model->isMarked(row)) << row;
    EXPECT_TRUE(window.markedOnlyBox()->text().endsWith(QStringLiteral(": %1").arg(model->rowCount())));
    EXPECT_TRUE(dialogs().shown().isEmpty());
}

// Covers the filter on marked documents twice: with nothing marked, where it refuses and switches
// itself off, and with a mark that this window did not make.
TEST_F(SourceBrowsersTest, MarkedOnlyNeedsMarksAndShowsThoseOfEarlierOpenings)
{
    TradeDocumentBrowser window(windowServices());
    window.open();
    dialogs().expectMessage(QStringLiteral("Brak zaznaczonych dokumentów!"));
    window.markedOnlyBox()->setChecked(true);
    // The method is called directly because setChecked() emits no clicked() signal.
    window.WarunekZaznaczonych();
    EXPECT_FALSE(window.markedOnlyBox()->isChecked());
    EXPECT_TRUE(window.markedCondition().isEmpty());

    const qint64 earlier = db().scalar(QStringLiteral("SELECT MAX(ID_DOKUMENTU_HANDLOWEGO) FROM DOKUMENT_HANDLOWY")).toLongLong();
    // The mark is stored through the procedure after the window was opened, so the model knows
    // nothing of it. The filter has to take its marks from the server to find this document.
    db().call(QStringLiteral("VQ_TlvZaznacz"), {vessa::DANE_ID_UZYTKOWNIKA_NR, TradeBrowser, earlier});
    window.markedOnlyBox()->setChecked(true);
    window.WarunekZaznaczonych();
    auto *model = window.documentList()->browseModel();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->idAt(0), earlier);
    EXPECT_TRUE(model->isMarked(0));
}

// Checks that the date range and the tree node are joined with AND, and that the range globals are
// taken up when a window opens.
TEST_F(SourceBrowsersTest, TheLibraryRangeAndTheTreeMakeTheCondition)
{
    GLO_ZAKRES_TRYB = 5;
    GLO_ZAKRES_OPIS = QStringLiteral("bieżący miesiąc");
    // Dates are whole day numbers, so adding 30 to the earliest issue date gives a range of 31
    // days with both ends included. Starting at the earliest date keeps at least one document in
    // it.
    GLO_ZAKRES_OD = db().scalar(QStringLiteral("SELECT MIN(DATA_WYSTAWIENIA) FROM DOKUMENT_HANDLOWY")).toInt();
    GLO_ZAKRES_DO = GLO_ZAKRES_OD + 30;
    TradeDocumentBrowser window(windowServices());
    window.open();
    const QString dated = QStringLiteral("A.DATA_WYSTAWIENIA between %1 and %2").arg(GLO_ZAKRES_OD).arg(GLO_ZAKRES_DO);
    auto *model = window.documentList()->browseModel();
    EXPECT_EQ(model->rowCount(), tradeCount(dated));
    EXPECT_TRUE(window.dateButton()->isChecked());

    const int unregistered = nodeNamed(window, QStringLiteral("Dokumenty nierejestrowane"));
    window.chooseNode(unregistered);
    EXPECT_EQ(window.treeCondition().literalText(), QStringLiteral("A.TRYBREJESTRACJI=1"));
    EXPECT_EQ(model->rowCount(), tradeCount(QStringLiteral("A.TRYBREJESTRACJI=1 AND ") + dated));

    // "pełny zakres" confirmed in any window: no date condition in the next one.
    GLO_ZAKRES_TRYB = 1;
    // GLO_ZAKRES_OD and GLO_ZAKRES_DO still hold the 31-day range at this point, so it is the mode
    // alone that lifts the date condition.
    TradeDocumentBrowser next(windowServices());
    next.open();
    EXPECT_TRUE(next.dateCondition().isEmpty());
    EXPECT_EQ(next.documentList()->browseModel()->rowCount(), tradeCount());
}

// Builds the tree from made-up type rows, with no query, and reads the condition of deep nodes.
// Then it takes the type table away and looks at what is left of the tree in a real window.
TEST_F(SourceBrowsersTest, TradeTreeWalksItsAncestorsByAddress)
{
    // Builds one row in the column order typeTree() reads: name, kind, signature, order, id. The
    // name is decoded as UTF-8 because it may hold Polish letters; kind and signature are plain
    // ASCII here.
    auto type = [](const char *name, const char *kind, const char *signature, int order, qint64 id) {
        return QVariantList{QString::fromUtf8(name), QString::fromLatin1(kind), QString::fromLatin1(signature), order, id};
    };
    const QList<TreeNode> tree = TradeDocumentBrowser::typeTree(
        {type("Faktura VAT", "S", "FV", 1, 12), type("Paragon", "S", "DRS", 1, 13), type("Korekta", "S", "FVk", 2, 14),
         type("Faktura zakupu", "Z", "FZ", 3, 15), type("Nieobrotowa", "N", "FN", 101, 20)});
    // Searches by name and level together, so a name that occurs at another depth is not taken by
    // mistake.
    auto find = [&](const QString &name, int level) {
        for (int i = 0; i < tree.size(); ++i)
            if (tree[i].name == name && tree[i].level == level)
                return i;
        return -1;
    };
    // The type with signature DRS is among the rows passed in, yet it gets no node of its own at
    // this level, unlike FV and FZ.
    EXPECT_EQ(find(QStringLiteral("DRS-Paragon"), 4), -1);
    // The node's own condition comes last, after those of its ancestors from the root down. Level
    // 6 reads as six parts here: registration, kind S, no correction, type 12, foreign currency
    // flags, advance. The lower-case "and" stands inside a single part.
    EXPECT_EQ(nodeCondition(tree, find(QStringLiteral("Zaliczkowa"), 6), tradeAddressLength).literalText(),
              QStringLiteral("(A.TRYBREJESTRACJI in (0,3,10)) AND A.TYP_DOKUMENTU='S' AND A.DOK_KOREKTY is null AND A.ID_TYPU=12 "
                             "AND A.DOK_WAL=1 and A.DOK_WAL_KRAJOWY=1 AND A.ID_FZAL_ORG>0"));
    EXPECT_EQ(nodeCondition(tree, find(QStringLiteral("FZ-Faktura zakupu"), 4), tradeAddressLength).literalText(),
              QStringLiteral("(A.TRYBREJESTRACJI in (0,3,10)) AND A.TYP_DOKUMENTU='Z' AND A.DOK_KOREKTY is null and "
                             "A.TRYBREJESTRACJI<>10 AND A.ID_TYPU=15"));
    EXPECT_EQ(nodeCondition(tree, find(QStringLiteral("FN-Nieobrotowa"), 2), tradeAddressLength).literalText(),
              QStringLiteral("A.TRYBREJESTRACJI=2 AND A.DOK_KOREKTY is null AND A.TYP_DOKUMENTU='N' AND A.ID_TYPU=20"));

    // A failed type query leaves the fixed nodes.
    db().exec(QStringLiteral("DROP TABLE TYP_DOKUMENTU_HANDLOWEGO"));
    // Registered before the window is constructed, so the message is expected whether the type
    // query runs in the constructor or in open().
    dialogs().expectMessage(QString());
    TradeDocumentBrowser window(windowServices());
    window.open();
    QStringList names;
    for (const TreeNode &n : window.treeNodes())
        names << n.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Wszystko"), QStringLiteral("Dokumenty nierejestrowane"),
                                  QStringLiteral("Szablony dokumentów seryjnych")}));
}

// The first half checks the tree's conditions on made-up type rows; the second checks which
// warehouses the list covers when the window opens and after several are chosen.
TEST_F(SourceBrowsersTest, WarehouseTreeAndWarehousesRestrictTheList)
{
    // The kind is decoded as UTF-8 here, because "Przychód" and "Rozchód" carry Polish letters.
    auto type = [](const char *name, const char *kind, const char *signature, int order, qint64 id) {
        return QVariantList{QString::fromUtf8(name), QString::fromUtf8(kind), QString::fromLatin1(signature), order, id};
    };
    const QList<TreeNode> tree = WarehouseDocumentBrowser::typeTree(
        {type("Przyjęcie", "Przychód", "PZ", 1, 7), type("Wydanie", "Rozchód", "WZ", 3, 8), type("Remanent", "Remanent", "REM", 5, 9)});
    auto find = [&](const QString &name) {
        for (int i = 0; i < tree.size(); ++i)
            if (tree[i].name == name)
                return i;
        return -1;
    };
    EXPECT_EQ(nodeCondition(tree, find(QStringLiteral("PZ-Przyjęcie")), warehouseAddressLength).literalText(),
              QStringLiteral("A.TRYBREJESTRACJI in(0,10) and A.RODZAJ_DOKUMENTU<>'RO' AND A.PRZYCHOD=1 AND A.TRYBREJESTRACJI<>10 and "
                             "A.DOK_KOREKTY is null AND A.ID_TYPU=7"));
    EXPECT_EQ(nodeCondition(tree, find(QStringLiteral("Remanent")), warehouseAddressLength).literalText(),
              QStringLiteral("A.TRYBREJESTRACJI in(0,10) and A.RODZAJ_DOKUMENTU<>'RO' AND (A.RODZAJ_DOKUMENTU='REM' or "
                             "A.RODZAJ_DOKUMENTU='BO')"));
    // This condition stands alone, without the part that excludes RODZAJ_DOKUMENTU 'RO', since
    // joined with that part it could not match a single document.
    EXPECT_EQ(nodeCondition(tree, find(QStringLiteral("Zafakturowane")), warehouseAddressLength).literalText(),
              QStringLiteral("(A.RODZAJ_DOKUMENTU='RO' and A.ID_FAKTURY_RO>0)"));
    const int deferred = find(QStringLiteral("Przychód odłożony w czasie"));
    EXPECT_LT(deferred, find(QStringLiteral("Rozchód")));
    // The node sits in the inflow branch, before the outflow one, and so has to carry that
    // branch's condition as well as its own.
    EXPECT_TRUE(nodeCondition(tree, deferred, warehouseAddressLength).text.contains(QStringLiteral("A.PRZYCHOD=1")));

    WarehouseDocumentBrowser window(windowServices());
    window.open();
    const auto warehouses = db().select(QStringLiteral("SELECT ID_MAGAZYNU, NAZWA FROM MAGAZYN WHERE ID_FIRMY=? ORDER BY ID_MAGAZYNU"),
                                        {vessa::DANE_ID_FIRMY});
    ASSERT_GE(warehouses.size(), 2);
    const qint64 first = warehouses.value(0, 0).toLongLong();
    const qint64 second = warehouses.value(1, 0).toLongLong();
    auto *model = window.documentList()->browseModel();
    // Needs no firm condition, because the ids passed in were read from the firm's own warehouses.
    auto inWarehouses = [&](const QString &ids) {
        return count(QStringLiteral("SELECT COUNT(*) FROM DOKUMENT_MAGAZYNOWY WHERE ID_MAGAZYNU IN ") + ids);
    };
    // The window opens on the firm's warehouse with the lowest id, the first row of the query
    // above.
    EXPECT_EQ(window.warehouseName(), warehouses.value(0, 1).toString());
    EXPECT_EQ(model->rowCount(), inWarehouses(QStringLiteral("(%1)").arg(first)));
    // With two warehouses the caption turns from a warehouse name into a general phrase, and the
    // list covers the documents of both.
    window.chooseWarehouses({first, second});
    EXPECT_EQ(window.warehouseName(), QStringLiteral("Zaznaczone magazyny"));
    EXPECT_EQ(model->rowCount(), inWarehouses(QStringLiteral("(%1,%2)").arg(first).arg(second)));
}

TEST_F(SourceBrowsersTest, PickerAnswersEveryChosenWarehouseInOrder)
{
    // Marked warehouses come before the pressed one, and that before the highlighted one; 0 stands
    // for none. So {1,2,10} marked with 7 pressed gives (1,2,10), and with nothing at all the
    // answer is empty. The ids are ordered as numbers: as text, 10 would come before 2.
    const struct {
        QList<qint64> marked;
        qint64 pressed;
        qint64 highlighted;
        QString result;
    } cases[] = {
        {{5, 3}, 0, 1, QStringLiteral("(3,5)")},
        {{}, 4, 1, QStringLiteral("(4)")},
        {{}, 0, 2, QStringLiteral("(2)")},
        {{}, 0, 0, QString()},
        {{1, 2, 10}, 7, 7, QStringLiteral("(1,2,10)")},
    };
    for (const auto &c : cases) {
        WarehouseChoice choice;
        for (qint64 id : c.marked)
            choice.toggle(id);
        EXPECT_EQ(choice.result(c.pressed, c.highlighted), c.result);
    }
    // Many long ids stay whole, closing parenthesis included.
    WarehouseChoice many;
    QList<qint64> ids;
    // Thirty ids of six digits give 29 commas and a text of 211 characters, parentheses included,
    // enough to show an answer cut short.
    for (qint64 id = 100000; id < 100030; ++id)
        ids << id;
    many.markAll(ids);
    const QString result = many.result(0, 0);
    EXPECT_EQ(result.count(QLatin1Char(',')), 29);
    EXPECT_TRUE(result.endsWith(QStringLiteral("100029)")));

    WarehousePicker picker(windowServices());
    ASSERT_EQ(picker.ids().size(), count(QStringLiteral("SELECT COUNT(*) FROM MAGAZYN WHERE ID_FIRMY=?"), {vessa::DANE_ID_FIRMY}));
    // The rows are toggled in reverse, so the ordered answer below cannot come from the order of
    // the clicks.
    picker.toggleRow(1);
    picker.toggleRow(0);
    picker.choose();
    EXPECT_EQ(vessa::GLOBALRESPONSE, vessa::RequestCompleted);
    EXPECT_EQ(picker.result(), QStringLiteral("(%1,%2)").arg(picker.ids()[0]).arg(picker.ids()[1]));
}

// The window shows either cash desks or bank accounts, and the test switches between them to see
// that each side keeps its own choice.
TEST_F(SourceBrowsersTest, ReportsOfTheChosenCashDeskOrAccount)
{
    CashBankReportBrowser window(windowServices());
    window.open();
    EXPECT_FALSE(window.markedOnlyBox()->isVisibleTo(&window));
    const qint64 desk = db().scalar(QStringLiteral("SELECT MIN(ID_KASY) FROM KASY_FIRMY WHERE ID_FIRMY=?"), {vessa::DANE_ID_FIRMY}).toLongLong();
    const qint64 account =
        db().scalar(QStringLiteral("SELECT MIN(ID_RACHUNKU) FROM RACHUNEK_FIRMY WHERE ID_FIRMY=?"), {vessa::DANE_ID_FIRMY}).toLongLong();
    // ID_RACH_KAS holds a desk id or an account id depending on RODZAJ, so the kind has to be part
    // of the condition; the same number could stand for one of each.
    auto reports = [&](const char *kind, qint64 id) {
        return count(QStringLiteral("SELECT COUNT(*) FROM RAPORT_KAS_BANK WHERE RODZAJ=? AND ID_RACH_KAS=?"), {QString::fromLatin1(kind), id});
    };
    auto *model = window.documentList()->browseModel();
    EXPECT_EQ(window.cashDesk(), desk);
    EXPECT_EQ(model->rowCount(), reports("k", desk));
    ASSERT_GT(model->rowCount(), 0);

    window.chooseKind(QLatin1Char('b'));
    EXPECT_EQ(model->rowCount(), 0); // no account chosen yet
    window.chooseAccount(account);
    EXPECT_EQ(model->rowCount(), reports("b", account));
    model->toggleMark(0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT OPIS_ELEMENTU FROM ZAZNACZENIE WHERE ID_BROWSERA=204")).toString(), QStringLiteral("RKWB"));
    // Going back to cash desks has to bring the earlier desk's reports without choosing it again,
    // and the mark made on a bank report has to survive the switch.
    window.chooseKind(QLatin1Char('k'));
    EXPECT_EQ(model->rowCount(), reports("k", desk));
    EXPECT_EQ(marks(CashBankBrowser), 1);
}

// Takes one outflow document from the database and finds it in the list, then checks a tree node,
// the whole list and the order by date.
TEST_F(SourceBrowsersTest, FinancialRowsShowInflowAndOutflowByDirection)
{
    FinancialDocumentBrowser window(windowServices());
    window.open();
    auto *model = window.documentList()->browseModel();
    EXPECT_EQ(model->rowCount(), count(QStringLiteral("SELECT COUNT(*) FROM DOKUMENT_FINANSOWY WHERE ID_FIRMY=?"), {vessa::DANE_ID_FIRMY}));
    const auto outflow = db().select(QStringLiteral("SELECT ID_DOKUMENTU_FINANSOWEGO, KWOTA FROM DOKUMENT_FINANSOWY WHERE KIERUNEK='y' "
                                                    "ORDER BY ID_DOKUMENTU_FINANSOWEGO LIMIT 1"));
    ASSERT_FALSE(outflow.isEmpty());
    const int row = model->rowOfId(outflow.value(0, 0).toLongLong());
    ASSERT_GE(row, 0);
    // Reads the value under EditRole, not the displayed text, so the comparison does not depend on
    // formatting. dataColumn() turns the list's own column number into the model's.
    auto value = [&](int column) {
        return platform::text::Decimal::fromVariant(model->data(model->index(row, model->dataColumn(column)), Qt::EditRole));
    };
    // The document holds one amount and a direction; for direction 'y' the amount belongs in the
    // outflow column and the inflow column is zero.
    EXPECT_TRUE(value(FinancialDocumentBrowser::Inflow).isZero());
    EXPECT_EQ(value(FinancialDocumentBrowser::Outflow), platform::text::Decimal::fromVariant(outflow.value(0, 1)));

    int cashIn = -1;
    for (int i = 0; i < window.treeNodes().size(); ++i)
        if (window.treeNodes()[i].name == QStringLiteral("Kasa przyjmie"))
            cashIn = i;
    window.chooseNode(cashIn);
    EXPECT_EQ(window.treeCondition().text,
              QStringLiteral("A.ID_TYPU in (select ID_TYPU from TYP_DOKUMENTU_FINANSOWEGO where RODZAJ_OPERACJI='k' and SYGNATURA='KP')"));
    EXPECT_EQ(model->rowCount(), count(QStringLiteral("SELECT COUNT(*) FROM DOKUMENT_FINANSOWY WHERE ID_FIRMY=? AND SYGNATURA='KP'"),
                                       {vessa::DANE_ID_FIRMY}));
    window.chooseNode(0);
    EXPECT_TRUE(window.treeCondition().isEmpty());

    // By date the list starts at today's documents: past the demonstration year, at its last row.
    window.sortList()->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), so the signal a user's choice would send is
    // emitted by hand.
    emit window.sortList()->activated(1);
    EXPECT_EQ(window.documentList()->currentRowNumber(), model->rowCount() - 1);
}

// Every document list shows its dates as the rest of the program does
// (DD-MM-YYYY), under a title in proper Polish.
TEST_F(SourceBrowsersTest, DocumentListsShowDatesDayFirst)
{
    // Returns the date text of the first row. Without rows or without the column it returns a
    // phrase in parentheses, which fails the pattern below and so names the cause in the test's
    // output.
    const auto firstDate = [](SourceDocumentBrowser &window) {
        window.open();
        auto *model = window.documentList()->browseModel();
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->headerData(column, Qt::Horizontal).toString() == QLatin1String("Data"))
                return model->rowCount() > 0 ? model->index(0, column).data().toString() : QStringLiteral("(no rows)");
        return QStringLiteral("(no column Data)");
    };
    TradeDocumentBrowser trade(windowServices());
    WarehouseDocumentBrowser warehouse(windowServices());
    FinancialDocumentBrowser financial(windowServices());
    CashBankReportBrowser cashBank(windowServices());
    // Checks the shape alone: two digits, two digits, four digits. That is enough to tell
    // day-first text from a date that starts with the year.
    const QRegularExpression dayFirst(QStringLiteral("^\\d\\d-\\d\\d-\\d{4}$"));
    // The list type is spelled out because pointers to four different classes give the compiler no
    // common type to deduce.
    for (SourceDocumentBrowser *window : std::initializer_list<SourceDocumentBrowser *>{&trade, &warehouse, &financial, &cashBank}) {
        const QString shown = firstDate(*window);
        EXPECT_TRUE(dayFirst.match(shown).hasMatch()) << window->windowTitle().toStdString() << ": " << shown.toStdString();
    }
    EXPECT_EQ(warehouse.windowTitle(), QStringLiteral("Dokumenty magazynowe"));
}

// Each order of the four document windows, typed into with letters,
// digits, a date and Polish letters: the search follows what the sorted
// column holds (the financial list's amount among them, which no column
// shows as such), with no message, on both engines.
TEST_F(SourceBrowsersTest, TypingSearchesEachOrderQuietly)
{
    using testsupport::SortedBy;
    TradeDocumentBrowser trade(windowServices());
    WarehouseDocumentBrowser warehouse(windowServices());
    FinancialDocumentBrowser financial(windowServices());
    CashBankReportBrowser cashBank(windowServices());
    // The kinds stand in the order of the sort list's entries, so entry 1 is searched as a date
    // and entry 3 as a number. The cash/bank window has two entries and gets its own list.
    const QList<SortedBy> documents{SortedBy::Text, SortedBy::Date, SortedBy::Text, SortedBy::Number};
    const struct {
        SourceDocumentBrowser *window;
        QList<SortedBy> orders;
    } windows[] = {{&trade, documents}, {&warehouse, documents}, {&financial, documents}, {&cashBank, {SortedBy::Text, SortedBy::Date}}};
    for (const auto &w : windows) {
        SCOPED_TRACE(w.window->windowTitle().toStdString());
        w.window->open();
        // Asserted before the loop, so that w.orders[i] is paired with an existing entry and an
        // added order cannot go untested.
        ASSERT_EQ(w.window->sortList()->count(), w.orders.size());
        for (int i = 0; i < w.orders.size(); ++i) {
            SCOPED_TRACE(w.window->sortList()->itemText(i).toStdString());
            w.window->sortList()->setCurrentIndex(i);
            emit w.window->sortList()->activated(i);
            testsupport::expectQuietTyping(w.window->documentList(), db(), w.orders[i]);
        }
    }
}

// The date button of each document window, signed in to 2013 years after it
// ended: "marzec" is March of 2013, typing the year after it keeps the month,
// and the list shows that month's documents. A range left without a date is
// refused with a word and the dialog stays; cancelled, the list is as it was.
TEST_F(SourceBrowsersTest, TheDateRangeIsAMonthOfTheYearSignedInTo)
{
    // Both ends are day numbers, and they serve below as the expected edit values, bound values
    // and SQL bounds.
    const int first = platform::text::Date::fromYmd(2013, 3, 1);
    const int last = platform::text::Date::fromYmd(2013, 3, 31);
    TradeDocumentBrowser trade(windowServices());
    WarehouseDocumentBrowser warehouse(windowServices());
    FinancialDocumentBrowser financial(windowServices());
    CashBankReportBrowser cashBank(windowServices());
    for (SourceDocumentBrowser *window : std::initializer_list<SourceDocumentBrowser *>{&trade, &warehouse, &financial, &cashBank}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        // Confirming the range in the previous pass set these globals, and without the reset the
        // next window would open already limited to March.
        GLO_ZAKRES_TRYB = GLO_ZAKRES_OD = GLO_ZAKRES_DO = 0;
        GLO_ZAKRES_OPIS.clear();
        window->open();
        bool seen = false;
        // dateClicked() blocks in the dialog's own event loop, so the steps are queued first and
        // run from inside that loop. An ASSERT in the lambda leaves the lambda alone; the seen
        // flag carries the failure out to the test.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<DisplayRangeDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            seen = true;
            const int march = int(DisplayRange::choices().indexOf(QStringLiteral("marzec")));
            dialog->choiceList()->setCurrentIndex(march);
            emit dialog->choiceList()->activated(march);
            EXPECT_EQ(dayOf(dialog->startEdit()), first);
            EXPECT_EQ(dayOf(dialog->endEdit()), last);
            // The old year is selected so that the typed digits replace it. The box passes through
            // 2, 20 and 201 on the way to 2013, and none of these may spoil the month.
            dialog->yearEdit()->selectAll();
            QTest::keyClicks(dialog->yearEdit(), QStringLiteral("2013"));
            EXPECT_EQ(dialog->yearEdit()->value(), 2013);
            EXPECT_EQ(dayOf(dialog->startEdit()), first);
            EXPECT_EQ(dayOf(dialog->endEdit()), last);
            dialog->saveClicked();
        });
        window->dateClicked();
        ASSERT_TRUE(seen);
        // The condition binds the two dates as values, first day before last day, in the order of
        // its placeholders.
        EXPECT_EQ(window->dateCondition().values, (QVariantList{first, last}));
        auto *model = window->documentList()->browseModel();
        ASSERT_GT(model->rowCount(), 0);
        int dateColumn = -1;
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->headerData(column, Qt::Horizontal).toString() == QLatin1String("Data"))
                dateColumn = column;
        ASSERT_GE(dateColumn, 0);
        // The listed dates are read as shown, so a document of another month or year would fail by
        // its text.
        for (int row = 0; row < model->rowCount(); ++row)
            EXPECT_TRUE(model->index(row, dateColumn).data().toString().endsWith(QLatin1String("-03-2013"))) << row;
        const int listed = model->rowCount();

        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<DisplayRangeDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            // Day 0 means no date. Saving has to be refused, which is why the dialog is still
            // visible and has to be cancelled to let dateClicked() return.
            setDay(dialog->startEdit(), 0);
            dialogs().expectMessage(QStringLiteral("Zakres dat nie ma daty od lub daty do."));
            dialog->saveClicked();
            EXPECT_TRUE(dialog->isVisible());
            dialog->cancelClicked();
        });
        window->dateClicked();
        EXPECT_EQ(window->dateCondition().values, (QVariantList{first, last}));
        EXPECT_EQ(model->rowCount(), listed);
    }
    // The trade window went through the loop first. The globals have been reset and set again
    // since then, and its list still follows the range it was given.
    EXPECT_EQ(trade.documentList()->browseModel()->rowCount(),
              tradeCount(QStringLiteral("A.DATA_WYSTAWIENIA between %1 and %2").arg(first).arg(last)));
}
