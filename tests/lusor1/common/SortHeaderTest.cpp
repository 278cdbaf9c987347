/*
 * Drives the sorting header with real mouse events on a small table and checks four results: the
 * markers in the header texts, the order text sent out, the signed sort column and the row order.
 * Each list fills its model first and then starts the header, because a saved sort is applied
 * during Init. From there a click goes through the header's viewport into the sort keys, and the
 * finished order text arrives at a recording override. A list with a view only gets the order
 * text, while one without a view also has its rows rearranged in the model. Column numbers in the
 * clicks and expectations count from 1, model indexes from 0.
 */
#include "support/Fixtures.h"
#include "support/Waits.h"

#include "lusor1/common/SortHeader.h"

#include "platform/settings/INIClass.h"
#include "platform/ui/ListRoles.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using lusor1::SortHeaderClass;
using lusor1::SortKey;
using platform::settings::INIClass;
using platform::settings::Registry;

namespace {

// Stands in for a window's own header: it stores each order text in sequence and does not call the
// base version. In-memory sorting still works with it, so moving the rows does not depend on this
// method.
class RecordingHeader : public SortHeaderClass {
public:
    void SetSortOrder(const QString &orderText) override { orders << orderText; }
    QStringList orders;
};

// The title is the text that markers are appended to, the field is the name used in order terms,
// and the picture helps decide whether a term is wrapped in UPPER. With inView false, clicks on
// the column are ignored as long as DISABLENONVIEWCOLUMNS is on.
struct Column {
    const char *title;
    const char *field;
    const char *picture;
    bool inView;
};
// Column 6 (the key) is hidden, as key columns of browse lists are.
const Column kColumns[] = {
    {"Lp", "LP", "@n4", true},
    {"Nazwa", "NAZWA", "@s30", true},
    {"Data", "DATA", "@d6", true},
    {"Kwota", "KWOTA", "@n12.2", true},
    {"Opis", "OPIS", "@s40", false},
    {"Id", "ID", "@n9", true},
};

struct Row {
    int lp;
    const char *name;
    int day;
    double amount;
    int id;
};
// Rows 1 and 4 share both day and amount, so a sort by either shows whether ties keep their order.
// The names mix upper and lower case so that a case-sensitive sort would give another result:
// "Gamma" would come before "beta".
const Row kRows[] = {
    {1, "beta", 40000, 10.5, 11},
    {2, "Alfa", 40002, 100, 12},
    {3, "alfa2", 40001, 9, 13},
    {4, "Gamma", 40000, 10.5, 14},
};

// A list as a window shows it: the model, its table view and the header object.
struct List {
    // withView chooses between the two ways of sorting: true passes the model as the view, false
    // passes null and makes the header sort the rows itself. The list number is fixed at 7, which
    // is also the number in the settings entry SortHeader_7.
    explicit List(bool withView, const SortKey &pk = {}, int flagA = 0, const QString &iniFile = {},
                  const QString &procedure = {})
    {
        int c = 0;
        for (const Column &column : kColumns) {
            // This call has to come first: it grows the model by a column, whereas setHeaderData
            // refuses a section that does not exist yet.
            model.setHorizontalHeaderItem(c, new QStandardItem(QString::fromLatin1(column.title)));
            model.setHeaderData(c, Qt::Horizontal, QString::fromLatin1(column.field), platform::ui::FieldNameRole);
            model.setHeaderData(c, Qt::Horizontal, QString::fromLatin1(column.picture), platform::ui::PictureRole);
            model.setHeaderData(c, Qt::Horizontal, column.inView, platform::ui::InViewRole);
            ++c;
        }
        for (const Row &row : kRows) {
            QList<QStandardItem *> items;
            for (const QVariant &value : {QVariant(row.lp), QVariant(QString::fromLatin1(row.name)), QVariant(row.day),
                                          QVariant(row.amount), QVariant(QStringLiteral("opis %1").arg(row.lp)),
                                          QVariant(row.id)}) {
                auto *item = new QStandardItem;
                // The values keep their types, so amounts can be compared as numbers.
                // QStandardItem holds EditRole and DisplayRole as one value, which is why names()
                // can read it back with a plain data().
                item->setData(value, Qt::EditRole);
                items << item;
            }
            model.appendRow(items);
        }
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setColumnHidden(5, true);
        view.resize(700, 300);
        view.show();
        // The simulated clicks are aimed by section positions and sizes, so the window has to be
        // laid out and exposed before a test uses it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view, testsupport::kStuckAfterMs));
        header.Init(&model, &view, 7, flagA, pk, withView ? &model : nullptr, 0, iniFile, procedure);
    }

    QHeaderView *headerView() { return view.horizontalHeader(); }
    // Takes a column counted from 1 and returns a point in the header viewport's coordinates, far
    // enough from the section borders not to start a resize.
    QPoint centreOf(int column)
    {
        return {headerView()->sectionViewportPosition(column - 1) + headerView()->sectionSize(column - 1) / 2,
                headerView()->height() / 2};
    }
    void click(int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(headerView()->viewport(), Qt::LeftButton, modifiers, centreOf(column));
    }
    QStringList headerTexts() const
    {
        QStringList texts;
        for (int c = 0; c < model.columnCount(); ++c)
            texts << model.headerData(c, Qt::Horizontal).toString();
        return texts;
    }
    QStringList names() const
    {
        QStringList list;
        for (int r = 0; r < model.rowCount(); ++r)
            list << model.index(r, 1).data().toString();
        return list;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // header goes before the view and the model it was given, and the view before its model.
    QStandardItemModel model;
    QTableView view;
    RecordingHeader header;
};

const QStringList kTitles{"Lp", "Nazwa", "Data", "Kwota", "Opis", "Id"};

// Builds the expected header texts from the plain titles, with columns counted from 1: {2, "[+1]"}
// turns "Nazwa" into "Nazwa[+1]" and leaves the other five as they are.
QStringList titlesWith(std::initializer_list<std::pair<int, const char *>> marks)
{
    QStringList texts = kTitles;
    for (const auto &[column, marker] : marks)
        texts[column - 1] += QString::fromLatin1(marker);
    return texts;
}

struct Click {
    int column;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

} // namespace

class SortHeaderTest : public testsupport::ZqTest {};

TEST_F(SortHeaderTest, ClicksMarkTheHeadersAndBuildTheOrderText)
{
    struct Case {
        const char *name;
        QList<Click> clicks;
        QStringList headers;
        QString order;
        // Negative when the first key is descending. Further keys do not affect it:
        // "+NAZWA,-KWOTA" still gives 2, while "-NAZWA,+KWOTA" gives -2.
        int sortColumn;
    };
    // A marker carries a rank only when there are several keys. Clicking 2 and then ctrl+clicking
    // 4 gives [+1] and [+2]; another ctrl+click on 4 turns its marker into [-2] and keeps its
    // rank, so reversing a key never moves it.
    const QList<Case> cases = {
        {"one click", {{3}}, titlesWith({{3, "[+]"}}), "+DATA", 3},
        {"second click reverses", {{3}, {3}}, titlesWith({{3, "[-]"}}), "-DATA", -3},
        {"third click ascends again", {{3}, {3}, {3}}, titlesWith({{3, "[+]"}}), "+DATA", 3},
        {"another column replaces", {{3}, {2}}, titlesWith({{2, "[+]"}}), "+NAZWA", 2},
        {"ctrl+click adds a key", {{2}, {4, Qt::ControlModifier}}, titlesWith({{2, "[+1]"}, {4, "[+2]"}}),
         "+NAZWA,+KWOTA", 2},
        {"ctrl+click again reverses that key",
         {{2}, {4, Qt::ControlModifier}, {4, Qt::ControlModifier}},
         titlesWith({{2, "[+1]"}, {4, "[-2]"}}),
         "+NAZWA,-KWOTA",
         2},
        {"ctrl+click on the primary key reverses it",
         {{2}, {4, Qt::ControlModifier}, {2, Qt::ControlModifier}},
         titlesWith({{2, "[-1]"}, {4, "[+2]"}}),
         "-NAZWA,+KWOTA",
         -2},
        {"ctrl+click on an unsorted list", {{4, Qt::ControlModifier}}, titlesWith({{4, "[+]"}}), "+KWOTA", 4},
        {"plain click after keys keeps one", {{2}, {4, Qt::ControlModifier}, {3}}, titlesWith({{3, "[+]"}}),
         "+DATA", 3},
    };
    for (const Case &c : cases) {
        List list(true);
        for (const Click &click : c.clicks)
            list.click(click.column, click.modifiers);
        EXPECT_EQ(list.headerTexts(), c.headers) << c.name;
        // Every click must send exactly one order text. The assertion also stops the test before
        // last() could be called on an empty list.
        ASSERT_EQ(list.header.orders.size(), c.clicks.size()) << c.name;
        EXPECT_EQ(list.header.orders.last(), c.order) << c.name;
        EXPECT_EQ(list.header.GetSortColumn(), c.sortColumn) << c.name;
        EXPECT_EQ(list.header.MOUSEREGIONSTATUS, 0) << c.name;
        // A list behind an SQL view is left to the window's browse.
        EXPECT_EQ(list.names(), QStringList({"beta", "Alfa", "alfa2", "Gamma"})) << c.name;
    }
}

TEST_F(SortHeaderTest, ShiftClickRemovesTheSortAndKeepsTheKeyOrder)
{
    for (const bool withKey : {false, true}) {
        List list(true, withKey ? SortKey{{QStringLiteral("Id"), false}} : SortKey{});
        list.click(2);
        list.click(4, Qt::ControlModifier);
        // Drops the texts of the two sorting clicks, so that only what the shift+click sends is
        // compared below.
        list.header.orders.clear();
        // Column 3 is not among the sort keys, yet both keys disappear: shift+click clears the
        // whole sort, whichever header it hits. Two texts follow, first an empty one and then the
        // key order, which is "+ID" for the key named "Id" and empty without a key.
        list.click(3, Qt::ShiftModifier);
        EXPECT_EQ(list.headerTexts(), kTitles);
        EXPECT_EQ(list.header.orders, QStringList({QString(), withKey ? QStringLiteral("+ID") : QString()}));
        EXPECT_TRUE(list.header.QUEUELISTSORT.isEmpty());
        EXPECT_EQ(list.header.GetSortText(), QString());
    }
}

TEST_F(SortHeaderTest, ColumnsOutsideTheViewDoNotSort)
{
    List list(true);
    // Column 5 is visible in the table, but its InViewRole is false, and that alone makes the
    // header ignore both the plain click and the ctrl+click.
    list.click(5);
    list.click(5, Qt::ControlModifier);
    EXPECT_TRUE(list.header.orders.isEmpty());
    EXPECT_EQ(list.headerTexts(), kTitles);
    EXPECT_EQ(list.header.GetSortColumn(), 0);

    // Without the restriction the column sorts like any other.
    list.header.DISABLENONVIEWCOLUMNS = 0;
    list.click(5);
    EXPECT_EQ(list.header.orders, QStringList{"+OPIS"});
}

TEST_F(SortHeaderTest, OrderTermsFollowThePictureAndTheCaseSettings)
{
    struct Case {
        int noCase;
        int usePictureForCase;
        const char *picture;
        const char *term;
    };
    // With NOCASE on, everything except date, time and number pictures is wrapped in UPPER,
    // including an empty picture and @p. With only USEPICTUREFORCASE on, just @s and an empty
    // picture are wrapped. The picture letter may be in either case, and the sign stays outside
    // the function: "-UPPER(F)".
    const Case cases[] = {
        {1, 0, "@d6", "-F"},         {1, 0, "@D17", "-F"},        {1, 0, "@t4", "-F"},
        {1, 0, "@T1", "-F"},         {1, 0, "@e12.", "-F"},       {1, 0, "@n12.2", "-F"},
        {1, 0, "@N-15.2~zł~", "-F"}, {1, 0, "@s20", "-UPPER(F)"}, {1, 0, "", "-UPPER(F)"},
        {1, 0, "@p##-###p", "-UPPER(F)"},
        {0, 0, "@s20", "-F"},        {0, 0, "", "-F"},
        {0, 1, "@s20", "-UPPER(F)"}, {0, 1, "@S5", "-UPPER(F)"},  {0, 1, "", "-UPPER(F)"},
        {0, 1, "@p##-###p", "-F"},   {0, 1, "@d6", "-F"},         {1, 1, "@n3", "-F"},
    };
    RecordingHeader header;
    for (const Case &c : cases) {
        header.NOCASE = c.noCase;
        header.USEPICTUREFORCASE = c.usePictureForCase;
        EXPECT_EQ(header.FormatSortField(QStringLiteral("-"), QStringLiteral("F"), QString::fromUtf8(c.picture)),
                  QString::fromLatin1(c.term))
            << c.picture << " nocase " << c.noCase << " picture case " << c.usePictureForCase;
    }
}

TEST_F(SortHeaderTest, KeyComponentsFollowUnlessAlreadyATerm)
{
    struct Case {
        const char *name;
        bool withView;
        SortKey pk;
        QList<Click> clicks;
        QString order;
    };
    // The flag means descending, so on its own this key reads +KWOTA,-ID,+LP. A component whose
    // column is already sorted is left out whatever its direction: after two clicks on column 4
    // the text starts with -KWOTA and no +KWOTA follows. The lower-case "kwota" checks that names
    // match regardless of case.
    const SortKey amountKey{{QStringLiteral("kwota"), false}, {QStringLiteral("ID"), true}, {QStringLiteral("LP"), false}};
    const QList<Case> cases = {
        {"key column sorted ascending", true, amountKey, {{4}}, "+KWOTA,-ID,+LP"},
        {"key column sorted descending", true, amountKey, {{4}, {4}}, "-KWOTA,-ID,+LP"},
        {"other columns first", true, amountKey, {{3}, {1, Qt::ControlModifier}}, "+DATA,+LP,+KWOTA,-ID"},
        // A case-free term is another term: the key component still follows.
        {"case-free column", false, SortKey{{QStringLiteral("NAZWA"), false}}, {{2}}, "+UPPER(NAZWA),+NAZWA"},
    };
    for (const Case &c : cases) {
        List list(c.withView, c.pk);
        for (const Click &click : c.clicks)
            list.click(click.column, click.modifiers);
        ASSERT_FALSE(list.header.orders.isEmpty()) << c.name;
        EXPECT_EQ(list.header.orders.last(), c.order) << c.name;
    }
}

TEST_F(SortHeaderTest, AListWithoutAViewIsSortedInMemory)
{
    List list(false);
    QStandardItem *alfa = list.model.item(1, 1);
    ASSERT_EQ(alfa->text(), QStringLiteral("Alfa"));
    // Only the Alfa row gets a check state, which makes it possible to tell below whether roles
    // other than the text travel with the row.
    list.model.item(1, 0)->setData(Qt::Checked, Qt::CheckStateRole);

    list.click(2);
    EXPECT_EQ(list.header.orders.last(), QStringLiteral("+UPPER(NAZWA)"));
    EXPECT_EQ(list.names(), QStringList({"Alfa", "alfa2", "beta", "Gamma"}));
    // Whole rows move, with every role of every cell.
    EXPECT_EQ(list.model.index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_FALSE(list.model.index(1, 0).data(Qt::CheckStateRole).isValid());
    EXPECT_EQ(list.model.index(0, 5).data().toInt(), 12);

    list.click(2);
    EXPECT_EQ(list.names(), QStringList({"Gamma", "beta", "alfa2", "Alfa"}));

    // Amounts sort by value (9 before 10.5 before 100); equal amounts keep their order.
    list.click(4);
    EXPECT_EQ(list.header.orders.last(), QStringLiteral("+KWOTA"));
    EXPECT_EQ(list.names(), QStringList({"alfa2", "Gamma", "beta", "Alfa"}));
    // The name now breaks the tie at 10.5, so beta moves ahead of Gamma. Before this they stood as
    // the previous descending name sort had left them.
    list.click(2, Qt::ControlModifier);
    EXPECT_EQ(list.names(), QStringList({"alfa2", "beta", "Gamma", "Alfa"}));

    list.click(3);
    list.click(2, Qt::ControlModifier);
    // The second ctrl+click reverses the name key only. Both rows of day 40000 stay in front, now
    // with Gamma before beta, followed by 40001 and 40002.
    list.click(2, Qt::ControlModifier);
    EXPECT_EQ(list.header.orders.last(), QStringLiteral("+DATA,-UPPER(NAZWA)"));
    EXPECT_EQ(list.names(), QStringList({"Gamma", "beta", "alfa2", "Alfa"}));
}

TEST_F(SortHeaderTest, TheSelectedRecordIsFoundAgainAfterASort)
{
    List list(false);
    // With this set, the current row follows its record: alfa2 goes from row 2 to row 1 in the
    // name sort, and then to row 0 because its amount of 9 is the smallest.
    list.header.FORCEFINDRECORD = 1;
    list.view.setCurrentIndex(list.model.index(2, 0)); // alfa2
    list.click(2);
    EXPECT_EQ(list.names(), QStringList({"Alfa", "alfa2", "beta", "Gamma"}));
    EXPECT_EQ(list.view.currentIndex().row(), 1);
    list.click(4);
    EXPECT_EQ(list.view.currentIndex().row(), 0);
    EXPECT_EQ(list.model.index(list.view.currentIndex().row(), 1).data().toString(), QStringLiteral("alfa2"));
    list.view.setCurrentIndex(list.model.index(3, 0)); // Alfa, 100
    // Reverses the amounts. The tied rows beta and Gamma keep their order instead of being
    // swapped, and Alfa with 100 moves from the last row to the first.
    list.click(4);
    EXPECT_EQ(list.names(), QStringList({"Alfa", "beta", "Gamma", "alfa2"}));
    EXPECT_EQ(list.view.currentIndex().row(), 0);
}

TEST_F(SortHeaderTest, AValueNotInTheListFallsWhereItWouldStand)
{
    struct Case {
        bool descending;
        const char *value;
        // Counted from 1. Ascending, it is the first row whose amount is not below the value, or
        // the last row if there is none: 10 gives 2, 500 gives 4. Descending, it is the last row
        // whose amount is not below the value, or row 1 if there is none: 50 gives 1, 10 gives 3.
        int position;
    };
    // Amounts ascending: 9, 10.5, 10.5, 100; descending: 100, 10.5, 10.5, 9.
    const Case cases[] = {
        {false, "1", 1}, {false, "10", 2}, {false, "50", 4}, {false, "500", 4}, {false, "10.5", 2},
        {true, "500", 1}, {true, "50", 1}, {true, "10", 3}, {true, "1", 4}, {true, "9", 4},
    };
    for (const Case &c : cases) {
        List list(false);
        list.click(4);
        if (c.descending)
            list.click(4);
        // The value is given as text but compared as a number: as text "10" would come before "9"
        // and give position 1 instead of 2.
        list.header.FIRSTSORTFIELD = QString::fromLatin1(c.value);
        EXPECT_EQ(list.header.FindSortedPosition(), c.position) << c.value << (c.descending ? " descending" : "");
    }
}

TEST_F(SortHeaderTest, TheSortIsKeptInTheSettingsFileOrTheRegistry)
{
    QTemporaryDir dir;
    const QString iniFile = dir.filePath(QStringLiteral("zq-telvo.ini"));
    const QString registryRoot = QStringLiteral("-2147483647"); // the current user's root
    const QString entry = QStringLiteral("SortHeader_7");
    for (const QString &storage : {iniFile, registryRoot}) {
        const QString procedure = QStringLiteral("SortHeaderTest_Okno");
        auto write = [&](const QString &text) {
            if (storage == registryRoot) {
                Registry::update(procedure, entry, text);
            } else {
                INIClass ini;
                ini.init(iniFile);
                ini.update(procedure, entry, text);
            }
        };
        auto read = [&] {
            if (storage == registryRoot)
                return Registry::fetch(procedure, entry);
            INIClass ini;
            ini.init(iniFile);
            return ini.fetch(procedure, entry);
        };
        // The leading blanks, the lower-case name and the plus sign are all accepted when read.
        // Kill writes the sort back in one fixed form, with upper-case names and a sign only for
        // descending keys.
        write(QStringLiteral(" -nazwa, +DATA"));
        {
            List list(true, {}, 0, storage, procedure + QStringLiteral("   "));
            EXPECT_EQ(list.header.GetSortColumn(), -2);
            EXPECT_EQ(list.headerTexts(), titlesWith({{2, "[-1]"}, {3, "[+2]"}}));
            EXPECT_EQ(list.header.orders, QStringList{"-NAZWA,+DATA"});
            list.click(4, Qt::ControlModifier);
            list.header.Kill();
            EXPECT_EQ(list.headerTexts(), kTitles);
        }
        EXPECT_EQ(read(), QStringLiteral("-NAZWA,DATA,KWOTA")) << qPrintable(storage);
        {
            // Only the windows that ask for it keep their sort.
            List list(true, {}, 1, storage, procedure);
            EXPECT_TRUE(list.header.orders.isEmpty());
            list.click(1);
            list.header.Kill();
        }
        EXPECT_EQ(read(), QStringLiteral("-NAZWA,DATA,KWOTA")) << qPrintable(storage);
        // The settings file vanishes with the temporary directory, but a registry entry would
        // outlive the test, so it is removed here.
        if (storage == registryRoot)
            Registry::remove(procedure, entry);
    }
}

TEST_F(SortHeaderTest, SavedNamesTheListNoLongerShowsAreSkipped)
{
    struct Case {
        const char *saved;
        QStringList headers;
        QStringList orders;
        int sortColumn;
    };
    // NIEMA matches no column, and ID is dropped because the view hides column 6. What remains is
    // ranked afresh, so a lone KWOTA gets [+] without a number. If nothing remains, no order text
    // is sent. OPIS is accepted here even though clicks on it are ignored by default.
    const QList<Case> cases = {
        {"-NIEMA, +ID ,kwota", titlesWith({{4, "[+]"}}), {"+KWOTA"}, 4},
        {"NIEMA,-ID", kTitles, {}, 0},
        {"-lp,NIEMA,- opis", titlesWith({{1, "[-1]"}, {5, "[-2]"}}), {"-LP,-OPIS"}, -1},
        {"   ", kTitles, {}, 0},
    };
    for (const Case &c : cases) {
        List list(false);
        // A list without a view would otherwise wrap text columns in UPPER, and the expected
        // "-OPIS" would not match.
        list.header.NOCASE = 0;
        list.header.ApplySortText(QString::fromLatin1(c.saved));
        EXPECT_EQ(list.headerTexts(), c.headers) << c.saved;
        EXPECT_EQ(list.header.orders, c.orders) << c.saved;
        EXPECT_EQ(list.header.GetSortColumn(), c.sortColumn) << c.saved;
    }
}

TEST_F(SortHeaderTest, InitOnceKillOnce)
{
    RecordingHeader idle;
    idle.Kill();
    EXPECT_EQ(idle.GetSortColumn(), 0);
    EXPECT_TRUE(idle.orders.isEmpty());

    List list(true);
    QStandardItemModel otherModel(2, 2);
    QTableView otherView;
    otherView.setModel(&otherModel);
    // A second Init without a Kill in between is ignored entirely: the first model and number
    // stay, and NOCASE remains 0 although this call passes no view.
    list.header.Init(&otherModel, &otherView, 8, 0, {}, nullptr, 0, {}, {});
    EXPECT_EQ(list.header.LISTQUEUE.data(), static_cast<QAbstractItemModel *>(&list.model));
    EXPECT_EQ(list.header.LISTNUMBER, 7);
    EXPECT_EQ(list.header.NOCASE, 0);
    list.click(2);
    EXPECT_EQ(list.header.orders, QStringList{"+NAZWA"});

    list.header.Kill();
    list.header.Kill();
    EXPECT_EQ(list.headerTexts(), kTitles);
    EXPECT_EQ(list.header.GetSortColumn(), 0);
    // After Kill the header no longer reacts to clicks. The unchanged list below also shows that
    // neither Kill sent an order text.
    list.click(3);
    EXPECT_EQ(list.header.orders, QStringList{"+NAZWA"});
}

TEST_F(SortHeaderTest, APressSortsOnlyWhenReleasedOverTheSameHeader)
{
    List list(true);
    QWidget *viewport = list.headerView()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, list.centreOf(2));
    // The status is 0 with no press pending, 1 while the pointer is over the pressed header and 2
    // while it is elsewhere. It can return from 2 to 1, so coming back before the release keeps
    // the click alive.
    EXPECT_EQ(list.header.MOUSEREGIONSTATUS, 1);
    QTest::mouseMove(viewport, list.centreOf(3));
    EXPECT_EQ(list.header.MOUSEREGIONSTATUS, 2);
    QTest::mouseMove(viewport, list.centreOf(2) + QPoint(3, 0));
    EXPECT_EQ(list.header.MOUSEREGIONSTATUS, 1);
    // The pointer is still level with column 2 but far below the header, so the height has to
    // count as well as the column.
    QTest::mouseMove(viewport, list.centreOf(2) + QPoint(0, 200));
    EXPECT_EQ(list.header.MOUSEREGIONSTATUS, 2);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, list.centreOf(2) + QPoint(0, 200));
    EXPECT_EQ(list.header.MOUSEREGIONSTATUS, 0);
    EXPECT_TRUE(list.header.orders.isEmpty());

    // A press on a column border resizes; it does not sort.
    const QPoint border(list.headerView()->sectionViewportPosition(2) - 1, list.headerView()->height() / 2);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, border);
    EXPECT_TRUE(list.header.orders.isEmpty());

    // Alt+click is not a sorting click.
    list.click(2, Qt::AltModifier);
    EXPECT_TRUE(list.header.orders.isEmpty());
    list.click(2);
    EXPECT_EQ(list.header.orders, QStringList{"+NAZWA"});
}
