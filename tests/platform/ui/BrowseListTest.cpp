#include "support/Fixtures.h"
#include "support/Offers.h"
#include "support/OverCap.h"
#include "support/ScriptedDialogs.h"
#include "support/TypedSearch.h"

#include "platform/text/Date.h"
#include "platform/ui/BrowseList.h"
#include "platform/ui/ListRoles.h"
#include "platform/ui/Picture.h"
#include "platform/ui/SqlBrowseModel.h"

#include <QColor>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

using namespace platform;
using platform::ui::BrowseColumn;
using platform::ui::BrowseList;
using platform::ui::SqlBrowseModel;
using testsupport::dialogs;

namespace {

const int kRows = 1000; // five pages
const int kFirstDay = text::Date::fromYmd(2013, 1, 1);

QList<BrowseColumn> rowColumns()
{
    return {
        {QStringLiteral("Nazwa"), QStringLiteral("R.NAZWA"), 20, QStringLiteral("@s20")},
        {QStringLiteral("Kwota"), QStringLiteral("R.KWOTA"), 12, QStringLiteral("@n-15.2")},
        {QStringLiteral("Data"), QStringLiteral("R.DATA"), 10, QStringLiteral("@d6.")},
        {QStringLiteral("Grupa"), QStringLiteral("R.GRUPA"), 3, QStringLiteral("@s1")},
        {QStringLiteral("Opis"), QStringLiteral("R.NAZWA || '/' || COALESCE(R.GRUPA,'-')"), 0, QStringLiteral("@s30"), {},
         QStringLiteral("OPIS")},
    };
}

// Every row's key as the list shows it, row by row.
QList<qint64> listedIds(SqlBrowseModel &model)
{
    QList<qint64> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.idAt(row);
    return ids;
}

} // namespace

// 1000 rows: unique names N0001…N1000, amounts with many ties, 90 dates,
// groups 'A', 'b', 'C' and NULL on every seventh row.
class BrowseModelTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db().exec(QStringLiteral("CREATE TABLE BROWSE_ROWS (ID INTEGER PRIMARY KEY, NAZWA VARCHAR(20), "
                                 "KWOTA NUMERIC(15,2), DATA INTEGER, GRUPA VARCHAR(1))"));
        db().exec(QStringLiteral("INSERT INTO BROWSE_ROWS (ID, NAZWA, KWOTA, DATA, GRUPA) "
                                 "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I+1 FROM N WHERE I<")
                  + QString::number(kRows)
                  + QStringLiteral(") SELECT I, 'N' || SUBSTR(CAST(10000+I AS VARCHAR(10)), 2), "
                                   "CAST((I*37)%500 AS NUMERIC(15,2)) + 0.25, ")
                  + QString::number(kFirstDay)
                  + QStringLiteral(" + I%90, CASE WHEN I%7=0 THEN NULL WHEN I%3=0 THEN 'A' WHEN I%3=1 THEN 'b' "
                                   "ELSE 'C' END FROM N"));
    }

    void open(SqlBrowseModel &model, const QString &condition = {})
    {
        model.setSource(QStringLiteral("BROWSE_ROWS R"), QStringLiteral("R.ID"), rowColumns(), condition);
        ASSERT_TRUE(model.refresh()) << model.lastError().toStdString();
    }

    QList<qint64> expectedIds(const QString &orderBy, const QString &where = {})
    {
        QList<qint64> ids;
        const auto rows = db().select(QStringLiteral("SELECT ID FROM BROWSE_ROWS R ") + where + QStringLiteral(" ORDER BY ")
                                      + orderBy);
        for (const auto &row : rows.rows)
            ids << row.value(0).toLongLong();
        return ids;
    }


    void mark(qint64 id) { db().exec(QStringLiteral("call KB_TlvZaznacz(7,55,%1)").arg(id)); }
    void unmark(qint64 id) { db().exec(QStringLiteral("call KB_TlvOdznacz(7,55,%1)").arg(id)); }

    ui::BrowseMarks marks()
    {
        return {7, 55, [this](qint64 id) { mark(id); }, [this](qint64 id) { unmark(id); },
                [this] { db().exec(QStringLiteral("call KB_TlvOdznaczAll(7,55)")); }};
    }

    int storedMarks() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA=7 AND ID_BROWSERA=55")).toInt(); }
};

// Every row of every page, the pages read backwards from the end included,
// stands where the whole ordered result puts it; rowOfId agrees.
TEST_F(BrowseModelTest, PagesFollowTheOrderTextExactly)
{
    struct Case {
        const char *order;
        const char *orderBy;
    };
    const Case cases[] = {
        {"", "ID"},
        {"-ID", "ID DESC"},
        {"GRUPA", "GRUPA, ID"},                        // NULLs where the engine puts them
        {"-GRUPA,+KWOTA", "GRUPA DESC, KWOTA, ID"},     // ties broken by the key
        {"UPPER(GRUPA),-NAZWA", "UPPER(GRUPA), NAZWA DESC"},
        {"R:DATA DESC, KWOTA", "DATA DESC, KWOTA, ID"}, // record prefix and SQL direction
        {"-OPIS", "NAZWA || '/' || COALESCE(GRUPA,'-') DESC, ID"},
        // A page read on from a row whose later term is NULL (row 599 on both engines).
        {"KWOTA,GRUPA", "KWOTA, GRUPA, ID"},
        {"KWOTA,-GRUPA", "KWOTA, GRUPA DESC, ID"},
    };
    SqlBrowseModel model(&db());
    open(model);
    ASSERT_EQ(model.rowCount(), kRows);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.order);
        ASSERT_TRUE(model.setOrder(QString::fromLatin1(c.order))) << model.lastError().toStdString();
        const QList<qint64> expected = expectedIds(QString::fromLatin1(c.orderBy));
        EXPECT_EQ(listedIds(model), expected);
        for (int row : {0, 6, 199, 200, 501, 998, 999})
            EXPECT_EQ(model.rowOfId(expected[row]), row);
    }
    EXPECT_EQ(model.rowOfId(kRows + 5), -1);
}

TEST_F(BrowseModelTest, ColumnsShowTheirPicturesAndTellTheSortHeaderTheirFields)
{
    SqlBrowseModel model(&db());
    model.setDefaultOrder(QStringLiteral("ID"));
    open(model);
    EXPECT_EQ(model.columnCount(), 5);
    const int row = model.rowOfId(21); // amount 277.25, group NULL
    EXPECT_EQ(model.data(model.index(row, 0)).toString(), QStringLiteral("N0021"));
    EXPECT_EQ(model.data(model.index(row, 1)).toString(), QStringLiteral("277,25"));
    EXPECT_EQ(model.data(model.index(row, 2)).toString(),
              text::Date::toQDate(kFirstDay + 21).toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(model.data(model.index(row, 2), Qt::EditRole).toInt(), kFirstDay + 21);
    EXPECT_EQ(model.data(model.index(row, 3)).toString(), QString());
    EXPECT_EQ(model.data(model.index(row, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(model.data(model.index(row, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));

    const QStringList names{"NAZWA", "KWOTA", "DATA", "GRUPA", "OPIS"};
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(model.headerData(column, Qt::Horizontal, ui::FieldNameRole).toString(), names[column]);
        EXPECT_TRUE(model.headerData(column, Qt::Horizontal, ui::InViewRole).toBool());
    }
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, ui::PictureRole).toString(), QStringLiteral("@n-15.2"));
    // The sort header marks its columns in the captions.
    QSignalSpy headerChanged(&model, &SqlBrowseModel::headerDataChanged);
    EXPECT_TRUE(model.setHeaderData(0, Qt::Horizontal, QStringLiteral("Nazwa[+]")));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nazwa[+]"));
    EXPECT_EQ(headerChanged.count(), 1);
    // A header name in an ORDER text stands for the column's field.
    ASSERT_TRUE(model.setOrder(QStringLiteral("-NAZWA")));
    EXPECT_EQ(model.idAt(0), kRows);
}

TEST_F(BrowseModelTest, EverySecondRowIsColouredOnlyWhenAsked)
{
    SqlBrowseModel model(&db());
    open(model);
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::BackgroundRole).isValid());
    model.setAlternateRows(true);
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::BackgroundRole).isValid());
    EXPECT_EQ(model.data(model.index(1, 2), Qt::BackgroundRole).value<QColor>(), QColor(247, 247, 247));
    EXPECT_FALSE(model.data(model.index(2, 0), Qt::BackgroundRole).isValid());
}

TEST_F(BrowseModelTest, FiltersAreAddedToTheListsOwnCondition)
{
    SqlBrowseModel model(&db());
    open(model, QStringLiteral("R.ID <= 700"));
    EXPECT_EQ(model.rowCount(), 700);
    ASSERT_TRUE(model.setFilter(QStringLiteral("+R.GRUPA = 'A'")));
    EXPECT_EQ(listedIds(model), expectedIds(QStringLiteral("ID"), QStringLiteral("WHERE ID <= 700 AND GRUPA = 'A'")));
    EXPECT_EQ(model.rowOfId(701), -1) << "outside the list's own condition";
    EXPECT_EQ(model.rowOfId(7), -1) << "outside the filter";
    ASSERT_TRUE(model.setFilter(QString()));
    EXPECT_EQ(model.rowCount(), 700);
}

TEST_F(BrowseModelTest, AFailingStatementEmptiesTheListAndReportsTheDriversText)
{
    SqlBrowseModel model(&db());
    open(model);
    QSignalSpy failed(&model, &SqlBrowseModel::failed);
    EXPECT_FALSE(model.setFilter(QStringLiteral("NIE_MA_KOLUMNY = 1")));
    EXPECT_EQ(model.rowCount(), 0);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.first().first().toString().contains(QStringLiteral("NIE_MA_KOLUMNY"), Qt::CaseInsensitive));
    EXPECT_EQ(model.lastError(), failed.first().first().toString());

    ASSERT_TRUE(model.setFilter(QString()));
    EXPECT_FALSE(model.setOrder(QStringLiteral("NIE_MA_KOLUMNY")));
    EXPECT_EQ(failed.count(), 2);
    EXPECT_EQ(model.idAt(0), 0) << "no further statement after a failure";
    EXPECT_EQ(failed.count(), 2);
}

TEST_F(BrowseModelTest, TheLocatorFindsTheFirstRowAtOrAfterTheTypedText)
{
    struct Case {
        const char *order;
        QString typed;
        const char *expectedSql; // the row it must land on
    };
    const QString day = text::Date::toQDate(kFirstDay + 5).toString(QStringLiteral("dd.MM.yyyy"));
    const Case cases[] = {
        {"NAZWA", QStringLiteral("N05"), "SELECT 500"},
        {"NAZWA", QStringLiteral("N0500"), "SELECT 500"},
        {"NAZWA", QStringLiteral("ZZZ"), "SELECT 1000"}, // past the end: the last row
        {"-NAZWA", QStringLiteral("N0500"), "SELECT 500"},
        {"-NAZWA", QStringLiteral("N05"), "SELECT 599"}, // the start of a name: the first name it starts
        {"UPPER(NAZWA)", QStringLiteral("n07"), "SELECT 700"},
        {"KWOTA", QStringLiteral("100"), "SELECT ID FROM BROWSE_ROWS WHERE KWOTA >= 100 ORDER BY KWOTA, ID LIMIT 1"},
        {"-KWOTA", QStringLiteral("100,25"), "SELECT ID FROM BROWSE_ROWS WHERE KWOTA <= 100.25 ORDER BY KWOTA DESC, ID LIMIT 1"},
        {"DATA", day, "SELECT 5"},
        // NULL groups come first on one engine and last on the other.
        {"GRUPA", QStringLiteral("b"), "SELECT ID FROM BROWSE_ROWS WHERE GRUPA >= 'b' ORDER BY GRUPA, ID LIMIT 1"},
        {"-GRUPA", QStringLiteral("B"), "SELECT ID FROM BROWSE_ROWS WHERE GRUPA <= 'B' ORDER BY GRUPA DESC, ID LIMIT 1"},
    };
    SqlBrowseModel model(&db());
    open(model);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.order) + " " + c.typed.toStdString());
        ASSERT_TRUE(model.setOrder(QString::fromLatin1(c.order)));
        const int row = model.locate(c.typed);
        ASSERT_GE(row, 0);
        EXPECT_EQ(model.idAt(row), db().scalar(QString::fromLatin1(c.expectedSql)).toLongLong());
    }
    ASSERT_TRUE(model.setOrder(QStringLiteral("DATA")));
    EXPECT_EQ(model.locate(QStringLiteral("31.02.20")), -1) << "no date: the list stays";
}

TEST_F(BrowseModelTest, MarksShowWhatTheServerHoldsForTheUserAndBrowser)
{
    mark(3);
    db().exec(QStringLiteral("call KB_TlvZaznacz(8,55,4)"));  // another user
    db().exec(QStringLiteral("call KB_TlvZaznacz(7,56,5)"));  // another browser
    SqlBrowseModel model(&db());
    model.setDefaultOrder(QStringLiteral("ID"));
    open(model);
    model.setMarks(marks());
    ASSERT_TRUE(model.refresh());
    EXPECT_EQ(model.markColumn(), 0);
    EXPECT_EQ(model.columnCount(), 6);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, ui::FieldNameRole).toString(), QString());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, ui::InViewRole).toBool());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, ui::FieldNameRole).toString(), QStringLiteral("NAZWA"));
    auto state = [&](int row) { return model.data(model.index(row, 0), Qt::CheckStateRole).toInt(); };
    EXPECT_EQ(state(2), int(Qt::Checked));
    EXPECT_EQ(state(3), int(Qt::Unchecked));
    EXPECT_EQ(state(4), int(Qt::Unchecked));

    QSignalSpy changed(&model, &SqlBrowseModel::marksChanged);
    model.toggleMark(3);
    model.toggleMark(2);
    EXPECT_EQ(state(3), int(Qt::Checked));
    EXPECT_EQ(state(2), int(Qt::Unchecked));
    EXPECT_EQ(storedMarks(), 1);
    EXPECT_EQ(changed.count(), 2);

    // Marks that the window sets itself show on rows already read after refreshMarks.
    EXPECT_EQ(state(998), int(Qt::Unchecked));
    mark(999);
    EXPECT_EQ(state(998), int(Qt::Unchecked));
    model.refreshMarks();
    EXPECT_EQ(state(998), int(Qt::Checked));
    EXPECT_EQ(model.markedCount(), 2);
}

// A filter is a condition: one that calls a function off the shared list is
// refused with its reason and never sent, for counting, reading or marking.
TEST_F(BrowseModelTest, AFilterReachingPastTheDataIsNeverSent)
{
    SqlBrowseModel model(&db());
    open(model);
    model.setMarks(marks());
    QSignalSpy failed(&model, &SqlBrowseModel::failed);
    const QString refusal =
        QStringLiteral("Warunek nie został użyty, bo wywołuje funkcję „pg_advisory_lock”, której warunek nie może używać.");
    EXPECT_FALSE(model.setFilter(QStringLiteral("R.GRUPA = 'A' AND pg_advisory_lock(4242) IS NOT NULL")));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.lastError(), refusal);
    model.markAll();
    EXPECT_EQ(model.lastError(), refusal);
    EXPECT_EQ(storedMarks(), 0);
    if (onPostgres()) {
        const auto other = platform::sql::Database::connect(db().info());
        EXPECT_TRUE(other->scalar(QStringLiteral("SELECT pg_try_advisory_lock(4242)")).toBool()) << "the lock is held";
        other->scalar(QStringLiteral("SELECT pg_advisory_unlock(4242)"));
    }
    ASSERT_TRUE(model.setFilter(QStringLiteral("UPPER(COALESCE(R.GRUPA, '')) = 'A'"))) << model.lastError().toStdString();
    EXPECT_EQ(model.rowCount(), db().scalar(QStringLiteral("SELECT COUNT(*) FROM BROWSE_ROWS WHERE GRUPA = 'A'")).toInt());
}

// PostgreSQL takes "(x).f" for f(x) and "R.f" for f(R): a filter is judged on
// what the server parsed, and one that calls a function off the list is never
// sent, for counting, reading or marking. SQLite knows no such notation.
TEST_F(BrowseModelTest, AFilterCallsNoFunctionOffTheListInAnyNotation)
{
    SqlBrowseModel model(&db());
    open(model);
    model.setMarks(marks());
    const struct {
        const char *filter;
        const char *function;
    } cases[] = {
        {"LENGTH((CAST('data_directory' AS TEXT)).current_setting) > 0", "current_setting"},
        {"(CAST('/etc/hostname' AS TEXT)).lo_import > 0", "lo_import"},
        {"R.GRUPA = 'A' AND LENGTH(CAST(R.row_to_json AS TEXT)) > 0", "row_to_json"},
    };
    const auto largeObjects = [&] {
        return onPostgres() ? db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_largeobject_metadata")).toInt() : 0;
    };
    const int objectsBefore = largeObjects();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_FALSE(model.setFilter(QString::fromLatin1(c.filter)));
        EXPECT_EQ(model.rowCount(), 0);
        if (onPostgres()) {
            EXPECT_EQ(model.lastError(), QStringLiteral("Warunek nie został użyty, bo wywołuje funkcję „%1”, której warunek nie może używać.")
                                             .arg(QString::fromLatin1(c.function)));
        }
        model.markAll();
        EXPECT_EQ(storedMarks(), 0);
        EXPECT_EQ(largeObjects(), objectsBefore);
    }
    if (onPostgres()) {
        // A listed function is the same call in either notation.
        ASSERT_TRUE(model.setFilter(QStringLiteral("(R.GRUPA).upper = 'A'"))) << model.lastError().toStdString();
        EXPECT_EQ(model.rowCount(), db().scalar(QStringLiteral("SELECT COUNT(*) FROM BROWSE_ROWS WHERE UPPER(GRUPA) = 'A'")).toInt());
    }
}

// A server may take TEMPORARY from everyone (a common hardening step). For a
// user of the program who does not own its tables the program's own filters
// are not parsed first and show their rows; a typed one is judged on what the
// server parsed, in a temporary view (the program's schema is the owner's
// alone), so without TEMPORARY it is refused with the right named. Only a
// check that passed is kept: given the right back, the next read checks again.
TEST_F(BrowseModelTest, ATypedFilterOfAnotherUserIsCheckedInATemporaryView)
{
    if (!onPostgres())
        GTEST_SKIP() << "the rights are PostgreSQL's";
    const int groupA = db().scalar(QStringLiteral("SELECT COUNT(*) FROM BROWSE_ROWS WHERE GRUPA = 'A'")).toInt();
    const auto superuser = db().info();
    useSecondUser(false);
    const QString role = db().info().user;
    const auto admin = platform::sql::Database::connect(superuser);
    const auto viewsLeft = [&] {
        return admin->scalar(QStringLiteral("SELECT COUNT(*) FROM PG_CLASS WHERE RELNAME LIKE 'zq!_sprawdzany!_warunek%' ESCAPE '!'")).toInt();
    };
    SqlBrowseModel model(&db());
    open(model);
    const QString typed = QStringLiteral("R.GRUPA = 'A'");
    const auto programs = [&] { return model.setFilter(QStringLiteral("R.GRUPA = ?"), {QStringLiteral("A")}, ui::FilterAuthor::Program); };

    ASSERT_TRUE(programs()) << model.lastError().toStdString();
    EXPECT_EQ(model.rowCount(), groupA);
    EXPECT_FALSE(model.setFilter(typed));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.lastError(), QStringLiteral("Warunek nie został użyty, bo nie można go sprawdzić: rola „%1” nie ma prawa TEMPORARY "
                                                "w bazie danych „%2”, a program sprawdza w niej warunki w widoku tymczasowym.")
                                     .arg(role, db().info().database));
    ASSERT_TRUE(programs()) << model.lastError().toStdString();
    EXPECT_EQ(model.rowCount(), groupA);

    EXPECT_FALSE(model.setFilter(typed));
    admin->exec(QStringLiteral("GRANT TEMPORARY ON DATABASE %1 TO %2").arg(db().info().database, role));
    ASSERT_TRUE(model.refresh()) << model.lastError().toStdString();
    EXPECT_EQ(model.rowCount(), groupA);
    EXPECT_FALSE(model.setFilter(QStringLiteral("R.GRUPA = 'A' AND (CAST('data_directory' AS TEXT)).current_setting <> ''")));
    EXPECT_EQ(model.lastError(), QStringLiteral("Warunek nie został użyty, bo wywołuje funkcję „current_setting”, której warunek nie może używać."));
    EXPECT_EQ(viewsLeft(), 0);
}

TEST_F(BrowseModelTest, MarkAllMarksWhatTheFilterShowsAndUnmarkAllClearsTheBrowser)
{
    SqlBrowseModel model(&db());
    model.setDefaultOrder(QStringLiteral("ID"));
    model.setSource(QStringLiteral("BROWSE_ROWS R"), QStringLiteral("R.ID"), rowColumns());
    model.setMarks(marks());
    mark(1); // already marked and outside the filter: stays
    ASSERT_TRUE(model.setFilter(QStringLiteral("R.GRUPA = 'A'")));
    model.markAll();
    const int shown = model.rowCount();
    EXPECT_EQ(storedMarks(), shown + 1);
    for (int row : {0, shown / 2, shown - 1})
        EXPECT_TRUE(model.isMarked(row));
    model.markAll(); // nothing new
    EXPECT_EQ(storedMarks(), shown + 1);
    db().exec(QStringLiteral("call KB_TlvZaznacz(7,56,5)"));
    model.unmarkAll();
    EXPECT_EQ(storedMarks(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ZAZNACZENIE")).toInt(), 1) << "other browsers keep theirs";
    EXPECT_FALSE(model.isMarked(0));
}

class BrowseListTest : public BrowseModelTest {
protected:
    void SetUp() override
    {
        BrowseModelTest::SetUp();
        list = std::make_unique<BrowseList>(nullptr, &db());
        list->setDefaultOrder(QStringLiteral("NAZWA"));
        list->setSource(QStringLiteral("BROWSE_ROWS R"), QStringLiteral("R.ID"), rowColumns());
        list->resize(700, 400);
    }
    void TearDown() override
    {
        list.reset();
        BrowseModelTest::TearDown();
    }
    std::unique_ptr<BrowseList> list;
};

TEST_F(BrowseListTest, TypingLocatesAndOtherKeysStartANewSearch)
{
    ASSERT_TRUE(list->refresh());
    EXPECT_TRUE(list->isColumnHidden(4)) << "width 0 hides the column";
    QTest::keyClicks(list.get(), QStringLiteral("N05"));
    EXPECT_EQ(list->locatorText(), QStringLiteral("N05"));
    EXPECT_EQ(list->currentId(), 500);
    QTest::keyClick(list.get(), Qt::Key_Backspace);
    EXPECT_EQ(list->currentId(), 1);
    QTest::keyClick(list.get(), Qt::Key_Down);
    EXPECT_EQ(list->locatorText(), QString());
    EXPECT_EQ(list->currentId(), 2);

    QLineEdit entry;
    list->bindLocator(&entry);
    QTest::keyClicks(&entry, QStringLiteral("N07"));
    EXPECT_EQ(list->currentId(), 700);
    QTest::keyClicks(list.get(), QStringLiteral("5"));
    EXPECT_EQ(entry.text(), QStringLiteral("N075"));
    EXPECT_EQ(list->currentId(), 750);
}

TEST_F(BrowseListTest, FilterOrderAndRefreshKeepTheCurrentRow)
{
    ASSERT_TRUE(list->refresh());
    list->setCurrentRowNumber(list->browseModel()->rowOfId(600)); // group 'A'
    ASSERT_TRUE(list->setOrder(QStringLiteral("-KWOTA")));
    EXPECT_EQ(list->currentId(), 600);
    EXPECT_EQ(list->currentRowNumber(), list->browseModel()->rowOfId(600));
    ASSERT_TRUE(list->setFilter(QStringLiteral("R.GRUPA = 'A'")));
    EXPECT_EQ(list->currentId(), 600);
    db().exec(QStringLiteral("DELETE FROM BROWSE_ROWS WHERE ID = 600"));
    const int row = list->currentRowNumber();
    ASSERT_TRUE(list->refresh());
    EXPECT_EQ(list->currentRowNumber(), row) << "a row gone: the same place";
    ASSERT_TRUE(list->setFilter(QStringLiteral("R.ID < 0")));
    EXPECT_EQ(list->currentId(), 0);
}

// Cells typed into in place: only the columns given take text, an edit the
// store refuses leaves the stored value, one it stores is shown as stored and
// the bar follows the row to where its new value puts it. A row typed at the
// end keeps its texts until it goes, and a new read of the list drops it.
TEST_F(BrowseListTest, CellsAreTypedIntoInPlaceAndARowTypedAtTheEndWaitsToBeStored)
{
    SqlBrowseModel *model = list->browseModel();
    QStringList refused;
    model->setEdits({{0}, [&](qint64 id, int column, const QString &text) {
                         if (text.trimmed().isEmpty()) {
                             refused << text;
                             return false;
                         }
                         db().exec(QStringLiteral("UPDATE BROWSE_ROWS SET NAZWA = ? WHERE ID = ?"), {text.trimmed(), id});
                         return column == 0;
                     }});
    ASSERT_TRUE(list->refresh());
    list->setCurrentIndex(model->index(model->rowOfId(5), 0));
    EXPECT_TRUE(model->index(0, 0).flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(model->index(0, 1).flags() & Qt::ItemIsEditable);
    EXPECT_NE(model->index(0, 1).data(Qt::EditRole).toString(), model->index(0, 1).data().toString()) << "elsewhere the value, not its text";
    EXPECT_EQ(model->index(model->rowOfId(5), 0).data(Qt::EditRole).toString(), QStringLiteral("N0005"));

    EXPECT_FALSE(model->setData(model->index(model->rowOfId(5), 0), QStringLiteral("  ")));
    EXPECT_EQ(refused, QStringList{QStringLiteral("  ")});
    EXPECT_FALSE(model->setData(model->index(model->rowOfId(5), 1), QStringLiteral("7")));
    EXPECT_EQ(list->currentId(), 5);
    EXPECT_TRUE(model->setData(model->index(model->rowOfId(5), 0), QStringLiteral("N0999x")));
    EXPECT_EQ(model->index(list->currentRowNumber(), 0).data().toString(), QStringLiteral("N0999x")) << "shown as stored at once";
    QCoreApplication::processEvents(); // once the cell's editor is closed
    EXPECT_EQ(list->currentId(), 5) << "the bar went with the row";
    EXPECT_EQ(list->currentRowNumber(), 998);
    EXPECT_EQ(list->currentIndex().column(), 0);
    EXPECT_EQ(model->index(998, 0).data().toString(), QStringLiteral("N0999x"));

    const int count = model->rowCount();
    EXPECT_FALSE(model->insertRows(0, 1)) << "only at the end";
    ASSERT_TRUE(model->insertRows(count, 1));
    EXPECT_EQ(model->typedRow(), count);
    EXPECT_EQ(model->rowCount(), count + 1);
    EXPECT_TRUE(model->setData(model->index(count, 0), QStringLiteral("Nowy")));
    EXPECT_TRUE(model->setData(model->index(count, 3), QStringLiteral("A")));
    EXPECT_EQ(model->index(count, 0).data().toString(), QStringLiteral("Nowy"));
    EXPECT_EQ(model->idAt(count), 0);
    EXPECT_EQ(model->typedTexts(), (QStringList{QStringLiteral("Nowy"), QString(), QString(), QStringLiteral("A"), QString()}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM BROWSE_ROWS WHERE NAZWA = 'Nowy'")).toInt(), 0);
    EXPECT_TRUE(model->removeRows(count, 1));
    EXPECT_EQ(model->rowCount(), count);
    ASSERT_TRUE(model->insertRows(count, 1));
    ASSERT_TRUE(list->refresh());
    EXPECT_EQ(model->typedRow(), -1);
    EXPECT_EQ(model->rowCount(), count);
}

// A list sorted by a term computed from a column (the key of its numbers)
// takes typed text through the same computation.
TEST_F(BrowseListTest, TypedTextGoesThroughTheComputationTheOrderSortsBy)
{
    db().exec(QStringLiteral("UPDATE BROWSE_ROWS SET NAZWA = 'fv/' || CAST(ID AS VARCHAR(10))"));
    ASSERT_TRUE(list->refresh());
    ASSERT_TRUE(list->setOrder(QStringLiteral("ZQ_NUMER_KLUCZ(R.NAZWA)")));
    EXPECT_EQ(list->browseModel()->index(1, 0).data().toString(), QStringLiteral("fv/2"));
    QTest::keyClicks(list.get(), QStringLiteral("FV/9"));
    EXPECT_EQ(list->currentId(), 9);
    QTest::keyClicks(list.get(), QStringLiteral("9"));
    EXPECT_EQ(list->currentId(), 99);
    QTest::keyClicks(list.get(), QStringLiteral("x"));
    EXPECT_EQ(list->currentId(), 100) << "none starts so: where the text would stand";
}

TEST_F(BrowseListTest, SpaceAndAClickInTheMarksColumnToggleMarks)
{
    list->setDefaultOrder(QStringLiteral("ID"));
    list->setMarks(marks());
    ASSERT_TRUE(list->refresh());
    list->show();
    list->setCurrentRowNumber(0);
    QTest::keyClick(list.get(), Qt::Key_Space);
    EXPECT_EQ(list->currentId(), 2) << "Space goes on to the next row";
    QTest::keyClick(list.get(), Qt::Key_Space);
    EXPECT_EQ(storedMarks(), 2);
    EXPECT_TRUE(list->browseModel()->isMarked(0));

    const QRect cell = list->visualRect(list->model()->index(4, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(list->browseModel()->isMarked(4));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_FALSE(list->browseModel()->isMarked(4));
    EXPECT_EQ(storedMarks(), 2);

    // With text in the locator Space belongs to it.
    list->setDefaultOrder(QStringLiteral("NAZWA"));
    ASSERT_TRUE(list->setOrder(QString()));
    QTest::keyClicks(list.get(), QStringLiteral("N"));
    QTest::keyClick(list.get(), Qt::Key_Space);
    EXPECT_EQ(list->locatorText(), QStringLiteral("N "));
    EXPECT_EQ(storedMarks(), 2);
}

// A person's filter that the database refuses, or that would build a text
// longer than the cap by any road, is the user's to mend: a warning in
// Polish, and the list takes another filter. A failed statement of the
// program's own shows the driver's text in the stop window.
TEST_F(BrowseListTest, AFailedReadWarnsWhereTheUserMayMendTheFilter)
{
    ASSERT_TRUE(list->refresh());
    struct Case {
        QString filter;
        ui::FilterAuthor author;
        ui::MessageKind kind;
        QString told; // how the message begins
    };
    QList<Case> cases{
        {QStringLiteral("NIE_MA_KOLUMNY = 1"), ui::FilterAuthor::Person, ui::MessageKind::Warning,
         QStringLiteral("Baza danych odrzuciła warunek: ")},
        {QStringLiteral("NIE_MA_KOLUMNY = 1"), ui::FilterAuthor::Program, ui::MessageKind::Stop, QString()},
    };
    for (const testsupport::OverCap &c : testsupport::overCapConditions(onPostgres()))
        cases << Case{c.condition, ui::FilterAuthor::Person, ui::MessageKind::Warning,
                      c.refusal.isEmpty() ? QStringLiteral("Nie odczytano wierszy listy. Odczyt budował tekst dłuższy niż 10 MB i został przerwany.")
                                          : c.refusal};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter.left(160).toStdString());
        dialogs().reset();
        dialogs().expectMessage(c.told, 2);
        EXPECT_FALSE(list->setFilter(c.filter, {}, c.author));
        QCoreApplication::processEvents();
        ASSERT_EQ(dialogs().shown().size(), 1);
        EXPECT_EQ(dialogs().shown().first().message.kind, c.kind);
        EXPECT_TRUE(dialogs().shown().first().message.text.startsWith(list->browseModel()->lastError()));
        EXPECT_TRUE(list->browseModel()->lastError().startsWith(c.told)) << list->browseModel()->lastError().toStdString();
        ASSERT_TRUE(list->setFilter(QStringLiteral("R.GRUPA = 'A'"))) << list->browseModel()->lastError().toStdString();
        EXPECT_GT(list->browseModel()->rowCount(), 0);
    }
}

// One column of each kind a list sorts by, and one declared as text over
// numbers, with Polish names in both cases; two rows hold NULL in every column
// but the key. NAZWISKO compares as people read names (the server's Polish
// order, SQLite's NOCASE), which puts "Ba" among the names "b" starts.
class BrowseLocateTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db().exec(QStringLiteral("CREATE TABLE LOCATE_ROWS (ID INTEGER PRIMARY KEY, NAZWA VARCHAR(20), KOD INTEGER, "
                                 "KOD_TEKST INTEGER, KWOTA NUMERIC(15,2), DATA INTEGER, NAZWISKO VARCHAR(20) COLLATE ")
                  + (onPostgres() ? QStringLiteral("\"pl-x-icu\")") : QStringLiteral("NOCASE)")));
        const struct {
            int id;
            const char *name;
            int code;
            const char *amount;
            int year, month, day;
            const char *surname;
        } rows[] = {{1, "Adam", 10, "5.00", 2024, 1, 10, "Ba"},      {2, "Łukasz", 20, "12.50", 2024, 2, 15, "bartek"},
                    {3, "bartek", 30, "100.00", 2024, 3, 1, "Adam"}, {4, "Ćma", 40, "7.25", 2024, 1, 31, "Ćma"},
                    {5, "Zenon", 5, "250.75", 2024, 12, 24, "Zenon"}, {6, "ąbc", 50, "0.99", 2023, 6, 1, "ąbc"}};
        for (const auto &r : rows)
            db().exec(QStringLiteral("INSERT INTO LOCATE_ROWS VALUES (?, ?, ?, ?, CAST(? AS NUMERIC(15,2)), ?, ?)"),
                      {r.id, QString::fromUtf8(r.name), r.code, r.code, QString::fromLatin1(r.amount),
                       text::Date::fromYmd(r.year, r.month, r.day), QString::fromUtf8(r.surname)});
        db().exec(QStringLiteral("INSERT INTO LOCATE_ROWS (ID) VALUES (7), (8)"));
        openList();
    }
    void openList()
    {
        list = std::make_unique<BrowseList>(nullptr, &db());
        list->setSource(QStringLiteral("LOCATE_ROWS R"), QStringLiteral("R.ID"),
                        {{QStringLiteral("Nazwa"), QStringLiteral("R.NAZWA"), 20, QStringLiteral("@s20")},
                         {QStringLiteral("Kod"), QStringLiteral("R.KOD"), 6, QStringLiteral("@n6")},
                         {QStringLiteral("Kod"), QStringLiteral("R.KOD_TEKST"), 6, QStringLiteral("@s6")},
                         {QStringLiteral("Kwota"), QStringLiteral("R.KWOTA"), 12, QStringLiteral("@n-15.2")},
                         {QStringLiteral("Data"), QStringLiteral("R.DATA"), 10, QStringLiteral("@d6-")},
                         {QStringLiteral("Nazwisko"), QStringLiteral("R.NAZWISKO"), 20, QStringLiteral("@s20")}});
        ASSERT_TRUE(list->refresh());
    }
    // The rows in the list's order: a term as the list writes it ("-KOD").
    QList<qint64> expectedIds(const QString &order)
    {
        const bool descending = order.startsWith(QLatin1Char('-'));
        QList<qint64> ids;
        for (const auto &row : db().select(QStringLiteral("SELECT ID FROM LOCATE_ROWS ORDER BY ") + order.mid(descending ? 1 : 0)
                                           + (descending ? QStringLiteral(" DESC, ID") : QStringLiteral(", ID")))
                                   .rows)
            ids << row.value(0).toLongLong();
        return ids;
    }
    void TearDown() override
    {
        list.reset();
        DbTest::TearDown();
    }
    std::unique_ptr<BrowseList> list;
};

// Typing searches the sorted column as it holds its values: letters where
// numbers or dates are listed find nothing, say nothing and are not kept;
// nothing typed reaches the engine as a value of another type, so the unit
// of work the list reads in goes on. The row found stands among the list's
// rows in their order, the NULL rows where the engine puts them.
TEST_F(BrowseLocateTest, TypingSearchesTheSortedColumnAsItHoldsItsValues)
{
    const int stays = 0;
    struct Case {
        const char *order;
        QString typed;
        int found; // stays: the list keeps its row
        QString kept;
    };
    const QString bp = QStringLiteral("BP");
    const QString date = QStringLiteral("15-02-2024");
    const Case cases[] = {
        // Texts as the list sorts them, by the engine's UPPER where it sorts by it.
        {"NAZWA", QStringLiteral("b"), 3, QStringLiteral("b")},
        {"NAZWA", QStringLiteral("Ć"), 4, QStringLiteral("Ć")},
        {"-NAZWA", QStringLiteral("Ł"), 2, QStringLiteral("Ł")},
        {"NAZWA", QStringLiteral("12"), 1, QStringLiteral("12")},
        {"NAZWA", date, 1, date},
        {"UPPER(NAZWA)", QStringLiteral("B"), 3, QStringLiteral("B")},
        {"UPPER(NAZWA)", QStringLiteral("ć"), 4, QStringLiteral("ć")},
        {"-UPPER(NAZWA)", QStringLiteral("ł"), 2, QStringLiteral("ł")},
        // Numbers.
        {"KOD", QStringLiteral("30"), 3, QStringLiteral("30")},
        {"-KOD", QStringLiteral("25"), 2, QStringLiteral("25")},
        {"KOD", bp, stays, QString()},
        {"KOD", QStringLiteral("ą"), stays, QString()},
        {"KOD", date, 2, date}, // found on "15", and kept there once the text reads as no number
        {"KOD_TEKST", bp, stays, QString()},
        {"KOD_TEKST", QStringLiteral("30"), 3, QStringLiteral("30")},
        // Amounts, with the decimal comma.
        {"KWOTA", QStringLiteral("7,3"), 2, QStringLiteral("7,3")},
        {"KWOTA", QStringLiteral("100"), 3, QStringLiteral("100")},
        {"-KWOTA", QStringLiteral("12,5"), 2, QStringLiteral("12,5")},
        {"KWOTA", bp, stays, QString()},
        // Dates as the list shows them, or in ISO form.
        {"DATA", date, 2, date},
        {"DATA", QStringLiteral("2024-02-01"), 2, QStringLiteral("2024-02-01")},
        {"DATA", QStringLiteral("2024"), stays, QStringLiteral("2024")},
        {"DATA", bp, stays, QString()},
        {"DATA", QStringLiteral("ł"), stays, QString()},
        // The rows' key, which no column declares, as the engine holds it.
        {"ID", QStringLiteral("3"), 3, QStringLiteral("3")},
        {"ID", bp, stays, QString()},
        // Past every value: the first NULL row where NULLs come last, else the
        // last row, where the list stands already.
        {"KOD", QStringLiteral("60"), onPostgres() ? 7 : stays, QStringLiteral("60")},
        {"-KOD", QStringLiteral("1"), onPostgres() ? stays : 7, QStringLiteral("1")},
        // "bartek" is the first name "b" starts, and "Ba" follows it down to "b".
        {"-NAZWISKO", QStringLiteral("b"), 2, QStringLiteral("b")},
    };
    // On a server also as another user of the program, with the README's rights.
    for (const bool owner : onPostgres() ? QList<bool>{true, false} : QList<bool>{true}) {
        SCOPED_TRACE(owner ? "the owner" : "another user");
        if (!owner) {
            list.reset();
            useSecondUser();
            openList();
        }
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.order) + " " + c.typed.toStdString());
            ASSERT_TRUE(list->setOrder(QString::fromLatin1(c.order)));
            list->setCurrentRowNumber(list->model()->rowCount() - 1);
            const qint64 before = list->currentId();
            ASSERT_NE(before, 0);
            ASSERT_NE(before, c.found);
            platform::sql::Transaction unit(db());
            testsupport::typeKeys(list.get(), c.typed);
            QCoreApplication::processEvents();
            EXPECT_TRUE(dialogs().shown().isEmpty()) << dialogs().shownTexts().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(list->currentId(), c.found == stays ? before : c.found);
            EXPECT_EQ(list->locatorText(), c.kept);
            EXPECT_EQ(listedIds(*list->browseModel()), expectedIds(QString::fromLatin1(c.order))) << "the rows around the one found";
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM LOCATE_ROWS")).toInt(), 8) << "the unit of work goes on";
            unit.commit();
        }
    }
}

// Names three ways: NAZWA in byte order (SQLite's own, the server's "C"),
// NAZWISKO in an order for people that sorts letters regardless of case
// (SQLite's NOCASE, the server's Polish ICU order), SKROT by the engine's
// UPPER. "ko" and "KO" tie in NAZWISKO, the lower case first on a server.
class BrowseStartsWithTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        const QString bytes = onPostgres() ? QStringLiteral(" COLLATE \"C\"") : QString();
        db().exec(QStringLiteral("CREATE TABLE PEOPLE_ROWS (ID INTEGER PRIMARY KEY, NAZWA VARCHAR(20)%1, NAZWISKO VARCHAR(20) COLLATE %2)")
                      .arg(bytes, onPostgres() ? QStringLiteral("\"pl-x-icu\"") : QStringLiteral("NOCASE")));
        const char *const names[] = {"Kozioł Jan", "KOWALSKI Adam", "kowal", "Kot", "ko", "KO", "Kamil", "Lis"};
        for (int i = 0; i < int(std::size(names)); ++i)
            db().exec(QStringLiteral("INSERT INTO PEOPLE_ROWS VALUES (?, ?, ?)"), {i + 1, QString::fromUtf8(names[i]), QString::fromUtf8(names[i])});
        db().exec(QStringLiteral("INSERT INTO PEOPLE_ROWS (ID) VALUES (9)"));
    }

    // Where typing the text lands in the order, on a fresh list.
    qint64 landing(const QString &from, const QList<BrowseColumn> &columns, const char *order, const QString &typed)
    {
        SqlBrowseModel model(&db());
        model.setSource(from, QStringLiteral("R.ID"), columns);
        EXPECT_TRUE(model.refresh()) << model.lastError().toStdString();
        EXPECT_TRUE(model.setOrder(QString::fromLatin1(order))) << model.lastError().toStdString();
        const int row = model.locate(typed);
        EXPECT_GE(row, 0) << model.lastError().toStdString();
        return model.idAt(row);
    }
};

// Typed text lands on the first row, in the list's order, that starts with
// it as the order compares texts (letter case aside where the order sorts
// regardless of it), in either direction and however the text's letters are
// cased; where no row starts with it, where it would stand.
TEST_F(BrowseStartsWithTest, TypedTextLandsOnTheFirstRowThatStartsWithItInTheListsOrder)
{
    struct Case {
        const char *order;
        const char *typed;
        qint64 sqlite, postgres; // the row found on either engine
    };
    const Case cases[] = {
        // Regardless of case: "ko" and "KO" alike, the lowest casing first.
        {"NAZWISKO", "ko", 5, 5},
        {"NAZWISKO", "KO", 5, 5},
        {"NAZWISKO", "kOw", 3, 3},
        // Descending, the first of them is the highest: not past "Kozioł" and "KOWALSKI".
        {"-NAZWISKO", "ko", 1, 1},
        {"-NAZWISKO", "KOW", 2, 2},
        // None starts with it: where it would stand.
        {"NAZWISKO", "kp", 8, 8},
        {"-NAZWISKO", "kp", 1, 1},
        // Byte order: the case typed counts.
        {"NAZWA", "ko", 5, 5},
        {"NAZWA", "K", 6, 6},
        {"-NAZWA", "K", 1, 1},
        {"-NAZWA", "k", 3, 3},
        {"-NAZWA", "KOW", 2, 2},
        // By the engine's UPPER.
        {"-UPPER(NAZWA)", "ko", 1, 1},
        {"UPPER(NAZWA)", "kow", 3, 3},
        {"-UPPER(NAZWA)", "kow", 2, 2},
    };
    const QList<BrowseColumn> columns{{QStringLiteral("Nazwa"), QStringLiteral("R.NAZWA"), 20, QStringLiteral("@s20")},
                                      {QStringLiteral("Nazwisko"), QStringLiteral("R.NAZWISKO"), 20, QStringLiteral("@s20")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.order) + " " + c.typed);
        EXPECT_EQ(landing(QStringLiteral("PEOPLE_ROWS R"), columns, c.order, QString::fromUtf8(c.typed)), onPostgres() ? c.postgres : c.sqlite);
    }
}

// In the server's Polish order of the C library a "/" counts only after the
// letters and digits, so values that "FV/512/" does not start stand among
// those it starts: typing lands on the first that it starts.
TEST_F(BrowseStartsWithTest, InThePolishOrderOfTheServerTheSlashTypedCounts)
{
    if (!onPostgres())
        GTEST_SKIP() << "the C library's Polish order is a server's";
    try {
        db().exec(QStringLiteral("CREATE COLLATION ZQ_TEST_PL (PROVIDER = libc, LOCALE = 'pl_PL.UTF-8')"));
        db().exec(QStringLiteral("CREATE TABLE NUMBER_ROWS (ID INTEGER PRIMARY KEY, NUMER VARCHAR(20) COLLATE ZQ_TEST_PL)"));
    } catch (const platform::sql::SqlError &e) {
        ZQ_SKIP_FOR_WANT_OF("pl_PL.UTF-8 own-server", "the server has no pl_PL.UTF-8 locale: " + e.text().toStdString());
    }
    const char *const numbers[] = {"FV/5/120005", "FV/512/100512", "FV/51/20051", "FV/512/999512", "FV/5/12005", "FV/6/1", "fv/512/7", "FV/4/1"};
    for (int i = 0; i < int(std::size(numbers)); ++i)
        db().exec(QStringLiteral("INSERT INTO NUMBER_ROWS VALUES (?, ?)"), {i + 1, QString::fromLatin1(numbers[i])});
    struct Case {
        const char *order;
        const char *typed;
        qint64 found;
    };
    const Case cases[] = {
        {"NUMER", "FV/512/", 2},  {"NUMER", "fv/512/", 2}, {"-NUMER", "FV/512/", 4},
        {"NUMER", "FV/5/12", 1},  {"-NUMER", "FV/5/12", 5},
        {"NUMER", "FV/50", 1}, // none starts with it: where it would stand
    };
    const QList<BrowseColumn> columns{{QStringLiteral("Numer"), QStringLiteral("R.NUMER"), 20, QStringLiteral("@s20")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.order) + " " + c.typed);
        EXPECT_EQ(landing(QStringLiteral("NUMBER_ROWS R"), columns, c.order, QString::fromLatin1(c.typed)), c.found);
    }
}

TEST(PictureTest, ValuesShowAndReadByTheirPictures)
{
    const int day = text::Date::fromYmd(2013, 3, 9);
    struct Case {
        QVariant value;
        const char *picture;
        QString shown;
    };
    const Case cases[] = {
        {QVariant(QStringLiteral("1234567.5")), "@n-15.2", QStringLiteral("1 234 567,50")},
        {QVariant(-0.5), "@n12.2", QStringLiteral("-0,50")},
        {QVariant(qlonglong(42)), "@n10", QStringLiteral("42")},
        {QVariant(day), "@d6.", QStringLiteral("09.03.2013")},
        {QVariant(day), "@d6", QStringLiteral("09/03/2013")},
        {QVariant(day), "@d17", QStringLiteral("2013-03-09")},
        {QVariant(0), "@d17", QString()},
        {QVariant(360001), "@t1", QStringLiteral("01:00")},
        {QVariant(QStringLiteral("FV/1")), "@s30", QStringLiteral("FV/1")},
        {QVariant(), "@n12.2", QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ui::formatByPicture(c.value, QString::fromLatin1(c.picture)), c.shown) << c.picture;

    EXPECT_EQ(ui::valueFromPicture(QStringLiteral("09.03.2013"), QStringLiteral("@d17")).toInt(), day);
    EXPECT_EQ(ui::valueFromPicture(QStringLiteral("2013-03-09"), QStringLiteral("@d6.")).toInt(), day);
    EXPECT_FALSE(ui::valueFromPicture(QStringLiteral("9 marca"), QStringLiteral("@d6.")).isValid());
    EXPECT_EQ(ui::valueFromPicture(QStringLiteral("12,5"), QStringLiteral("@n12.2")).toString(), QStringLiteral("12.5"));
    EXPECT_FALSE(ui::valueFromPicture(QStringLiteral("abc"), QStringLiteral("@n12.2")).isValid());
    EXPECT_EQ(ui::valueFromPicture(QStringLiteral("Ab"), QStringLiteral("@s20")).toString(), QStringLiteral("Ab"));
}

namespace {

// More rows than the reach where row numbers are counted, twice over, so a
// jump or a located row far inside is placed by estimate.
const int kManyRows = 2 * SqlBrowseModel::kExactReach + 9000;

// Steps from a row as a view does: a read may number the held rows again
// (the persistent index follows its row), so the number is taken after it.
qint64 stepped(SqlBrowseModel &model, QPersistentModelIndex &at, int step)
{
    model.idAt(at.row() + step);
    const int row = at.row() + step;
    const qint64 id = model.idAt(row);
    at = QPersistentModelIndex(model.index(row, 0));
    return id;
}

} // namespace

// kManyRows rows: KWOTA with 97 values (long runs of equal values), NAZWA
// texts with repeats, GRUPA with NULL on every eleventh row.
class BrowseKeysetTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db().exec(QStringLiteral("CREATE TABLE BROWSE_MANY (ID INTEGER PRIMARY KEY, NAZWA VARCHAR(20), KWOTA INTEGER, "
                                 "GRUPA VARCHAR(1), KWOTA_ZL NUMERIC(15,2))"));
        db().exec(QStringLiteral("INSERT INTO BROWSE_MANY (ID, NAZWA, KWOTA, GRUPA) "
                                 "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I+1 FROM N WHERE I<")
                  + QString::number(kManyRows)
                  + QStringLiteral(") SELECT I, 'K' || CAST((I*7919)%30011 AS VARCHAR(10)), (I*31)%97, "
                                   "CASE WHEN I%11=0 THEN NULL WHEN I%2=0 THEN 'A' ELSE 'B' END FROM N"));
        db().exec(QStringLiteral("UPDATE BROWSE_MANY SET KWOTA_ZL = CAST(KWOTA AS NUMERIC(15,2)) + 0.25"));
        // As the large lists' orders are indexed.
        db().exec(QStringLiteral("CREATE INDEX BROWSE_MANY_NAZWA ON BROWSE_MANY (NAZWA, ID)"));
        db().exec(QStringLiteral("CREATE INDEX BROWSE_MANY_KWOTA ON BROWSE_MANY (KWOTA, ID)"));
    }

    void open(SqlBrowseModel &model, const QString &order)
    {
        model.setSource(QStringLiteral("BROWSE_MANY M"), QStringLiteral("M.ID"),
                        {{QStringLiteral("Nazwa"), QStringLiteral("M.NAZWA"), 20, QStringLiteral("@s20")},
                         {QStringLiteral("Kwota"), QStringLiteral("M.KWOTA"), 6, QStringLiteral("@n6")},
                         {QStringLiteral("Grupa"), QStringLiteral("M.GRUPA"), 3, QStringLiteral("@s1")},
                         {QStringLiteral("Kwota zł"), QStringLiteral("M.KWOTA_ZL"), 12, QStringLiteral("@n-15.2")}});
        ASSERT_TRUE(model.refresh()) << model.lastError().toStdString();
        ASSERT_TRUE(model.setOrder(order)) << model.lastError().toStdString();
    }

    QList<qint64> expectedIds(const QString &orderBy)
    {
        QList<qint64> ids;
        for (const auto &row : db().select(QStringLiteral("SELECT ID FROM BROWSE_MANY ORDER BY ") + orderBy).rows)
            ids << row.value(0).toLongLong();
        return ids;
    }

    struct Order {
        const char *order;
        const char *orderBy;
    };
    static constexpr Order kOrders[] = {
        {"KWOTA", "KWOTA, ID"},             // equal values over hundreds of rows
        {"-KWOTA", "KWOTA DESC, ID"},
        {"NAZWA", "NAZWA, ID"},             // a text placed between the first and the last
        {"-NAZWA", "NAZWA DESC, ID"},
        {"GRUPA,-KWOTA", "GRUPA, KWOTA DESC, ID"}, // NULLs where the engine puts them
    };
};

// From a jump far inside, moving row by row reaches both ends meeting every
// row once and in order; at the ends the row numbers are the true ones.
TEST_F(BrowseKeysetTest, MovingFromAFarJumpMeetsEveryRowOnceInOrder)
{
    for (const Order &o : kOrders) {
        SCOPED_TRACE(o.order);
        SqlBrowseModel model(&db());
        open(model, QString::fromLatin1(o.order));
        ASSERT_EQ(model.rowCount(), kManyRows);
        const QList<qint64> expected = expectedIds(QString::fromLatin1(o.orderBy));
        for (int step : {1, -1}) {
            const int middle = kManyRows / 2;
            const qint64 start = model.idAt(middle);
            const qsizetype k = expected.indexOf(start);
            ASSERT_GE(k, 0);
            QPersistentModelIndex at(model.index(middle, 0));
            ASSERT_EQ(model.idAt(at.row()), start);
            qsizetype seen = k;
            while (step > 0 ? at.row() + 1 < kManyRows : at.row() > 0) {
                const qint64 id = stepped(model, at, step);
                seen += step;
                ASSERT_TRUE(seen >= 0 && seen < expected.size()) << "more rows than the list holds";
                ASSERT_EQ(id, expected[seen]) << "at row " << at.row();
            }
            EXPECT_EQ(seen, step > 0 ? expected.size() - 1 : 0) << "rows skipped";
            EXPECT_EQ(model.idAt(step > 0 ? kManyRows - 1 : 0), step > 0 ? expected.last() : expected.first());
        }
    }
}

// Amounts far inside a large list: the jump reads by an amount placed
// between the first and the last, which the engine takes as a number.
TEST_F(BrowseKeysetTest, AFarJumpAmongAmountsLandsInOrder)
{
    for (const Order &o : {Order{"KWOTA_ZL", "KWOTA_ZL, ID"}, Order{"-KWOTA_ZL", "KWOTA_ZL DESC, ID"}}) {
        SCOPED_TRACE(o.order);
        SqlBrowseModel model(&db());
        QSignalSpy failed(&model, &SqlBrowseModel::failed);
        open(model, QString::fromLatin1(o.order));
        const QList<qint64> expected = expectedIds(QString::fromLatin1(o.orderBy));
        const int middle = kManyRows / 2;
        const qint64 start = model.idAt(middle);
        EXPECT_TRUE(failed.isEmpty()) << model.lastError().toStdString();
        const qsizetype k = expected.indexOf(start);
        ASSERT_GT(k, 0);
        QPersistentModelIndex at(model.index(middle, 0));
        EXPECT_EQ(stepped(model, at, 1), expected[k + 1]);
        EXPECT_EQ(stepped(model, at, -1), start);
        EXPECT_EQ(stepped(model, at, -1), expected[k - 1]);
    }
}

// A row looked up by key (the current row kept after a re-sort, a typed
// text located) stands with its true neighbours, at its true number near
// either end and at an estimated one far inside.
TEST_F(BrowseKeysetTest, RowsFoundByKeyStandAmongTheirNeighbours)
{
    for (const Order &o : kOrders) {
        SCOPED_TRACE(o.order);
        SqlBrowseModel model(&db());
        open(model, QString::fromLatin1(o.order));
        const QList<qint64> expected = expectedIds(QString::fromLatin1(o.orderBy));
        for (qsizetype k : {qsizetype(0), qsizetype(150), qsizetype(SqlBrowseModel::kExactReach - 3), expected.size() / 2,
                            expected.size() / 2 + 777, expected.size() - SqlBrowseModel::kExactReach + 5, expected.size() - 1}) {
            SCOPED_TRACE(k);
            const int row = model.rowOfId(expected[k]);
            ASSERT_GE(row, 0) << model.lastError().toStdString();
            const bool nearAnEnd = k < SqlBrowseModel::kExactReach || expected.size() - 1 - k < SqlBrowseModel::kExactReach;
            if (nearAnEnd) {
                EXPECT_EQ(row, k);
            }
            QPersistentModelIndex at(model.index(row, 0));
            EXPECT_EQ(model.idAt(row), expected[k]);
            if (k + 1 < expected.size()) {
                EXPECT_EQ(stepped(model, at, 1), expected[k + 1]);
            }
            at = QPersistentModelIndex(model.index(model.rowOfId(expected[k]), 0));
            if (k > 0) {
                EXPECT_EQ(stepped(model, at, -1), expected[k - 1]);
            }
        }
    }
}

TEST_F(BrowseKeysetTest, LocatingFarInsideFindsTheFirstRowAtOrAfterTheText)
{
    struct Case {
        const char *order;
        const char *typed;
        const char *firstAtOrAfter; // SQL finding the row
    };
    const Case cases[] = {
        {"NAZWA", "K15", "SELECT ID FROM BROWSE_MANY WHERE NAZWA >= 'K15' ORDER BY NAZWA, ID"},
        {"NAZWA", "K5", "SELECT ID FROM BROWSE_MANY WHERE NAZWA >= 'K5' ORDER BY NAZWA, ID"},
        {"-NAZWA", "K45", "SELECT ID FROM BROWSE_MANY WHERE NAZWA < 'K46' ORDER BY NAZWA DESC, ID"},
        {"KWOTA", "48", "SELECT ID FROM BROWSE_MANY WHERE KWOTA >= 48 ORDER BY KWOTA, ID"},
        {"-KWOTA", "48", "SELECT ID FROM BROWSE_MANY WHERE KWOTA <= 48 ORDER BY KWOTA DESC, ID"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        SCOPED_TRACE(c.order);
        SqlBrowseModel model(&db());
        open(model, QString::fromLatin1(c.order));
        const qint64 wanted = db().scalar(QString::fromLatin1(c.firstAtOrAfter) + QStringLiteral(" LIMIT 1")).toLongLong();
        const int row = model.locate(QString::fromLatin1(c.typed));
        ASSERT_GE(row, 0) << model.lastError().toStdString();
        EXPECT_EQ(model.idAt(row), wanted);
        // The row before it stands before the text.
        const QList<qint64> expected = expectedIds(QString::fromLatin1(c.order).startsWith(QLatin1Char('-'))
                                                       ? QStringLiteral("%1 DESC, ID").arg(QString::fromLatin1(c.order).mid(1))
                                                       : QStringLiteral("%1, ID").arg(QString::fromLatin1(c.order)));
        const qsizetype k = expected.indexOf(wanted);
        ASSERT_GT(k, 0);
        QPersistentModelIndex at(model.index(row, 0));
        EXPECT_EQ(stepped(model, at, -1), expected[k - 1]);
    }
}

// Re-sorting keeps the current row far inside the list, with its neighbours
// of the new order painted around it, while the view reads what it paints.
TEST_F(BrowseKeysetTest, ReSortingKeepsTheCurrentRowFarInside)
{
    BrowseList list(nullptr, &db());
    list.resize(600, 400);
    list.setSource(QStringLiteral("BROWSE_MANY M"), QStringLiteral("M.ID"),
                   {{QStringLiteral("Nazwa"), QStringLiteral("M.NAZWA"), 20, QStringLiteral("@s20")},
                    {QStringLiteral("Kwota"), QStringLiteral("M.KWOTA"), 6, QStringLiteral("@n6")},
                    {QStringLiteral("Grupa"), QStringLiteral("M.GRUPA"), 3, QStringLiteral("@s1")}});
    ASSERT_TRUE(list.refresh());
    ASSERT_TRUE(list.setOrder(QStringLiteral("KWOTA")));
    list.show();
    list.setCurrentRowNumber(kManyRows / 2 + 33);
    const qint64 current = list.currentId();
    ASSERT_NE(current, 0);
    for (const Order &o : kOrders) {
        SCOPED_TRACE(o.order);
        ASSERT_TRUE(list.setOrder(QString::fromLatin1(o.order)));
        list.viewport()->repaint();
        QCoreApplication::processEvents();
        EXPECT_EQ(list.currentId(), current);
        const QList<qint64> expected = expectedIds(QString::fromLatin1(o.orderBy));
        const qsizetype k = expected.indexOf(current);
        QPersistentModelIndex at(list.currentIndex());
        EXPECT_EQ(stepped(*list.browseModel(), at, -1), expected[k - 1]);
        at = QPersistentModelIndex(list.currentIndex());
        EXPECT_EQ(stepped(*list.browseModel(), at, 1), expected[k + 1]);
        EXPECT_EQ(list.currentId(), current) << "the current row went with a renumbering";
    }
}

// Paging down with the keyboard from a jump far inside reaches the last row:
// every page moves forward by at most a page, never back, and the row
// numbers met near the end (where the list puts its rows on their true
// numbers) keep the current row on its document.
TEST_F(BrowseKeysetTest, PagingDownFromTheMiddleReachesTheLastRow)
{
    BrowseList list(nullptr, &db());
    list.resize(600, 400);
    list.setSource(QStringLiteral("BROWSE_MANY M"), QStringLiteral("M.ID"),
                   {{QStringLiteral("Nazwa"), QStringLiteral("M.NAZWA"), 20, QStringLiteral("@s20")},
                    {QStringLiteral("Kwota"), QStringLiteral("M.KWOTA"), 6, QStringLiteral("@n6")}});
    ASSERT_TRUE(list.refresh());
    for (const char *order : {"-NAZWA", "KWOTA"}) {
        SCOPED_TRACE(order);
        ASSERT_TRUE(list.setOrder(QString::fromLatin1(order)));
        const QList<qint64> expected = expectedIds(QString::fromLatin1(order).startsWith(QLatin1Char('-'))
                                                       ? QString::fromLatin1(order).mid(1) + QStringLiteral(" DESC, ID")
                                                       : QString::fromLatin1(order) + QStringLiteral(", ID"));
        list.show();
        list.setCurrentRowNumber(kManyRows / 2);
        list.viewport()->repaint();
        qsizetype k = expected.indexOf(list.currentId());
        ASSERT_GE(k, 0);
        int presses = 0;
        while (list.currentRowNumber() < kManyRows - 1 && presses++ < kManyRows) {
            QTest::keyClick(&list, Qt::Key_PageDown);
            list.viewport()->repaint();
            QCoreApplication::processEvents();
            const qsizetype next = expected.indexOf(list.currentId());
            ASSERT_GT(next, k) << "moved back or stood still at row " << list.currentRowNumber();
            ASSERT_LE(next - k, 100) << "skipped more than a page at row " << list.currentRowNumber();
            k = next;
        }
        EXPECT_EQ(list.currentId(), expected.last());
    }
}

// Over the bound of rows counted before showing, the list shows at once with
// an estimate; its last rows are read from the end all the same, and once the
// slices are counted the true count stands and every row keeps its place.
TEST_F(BrowseKeysetTest, ALargeListShowsBeforeItIsCountedAndSettlesOnTheTrueCount)
{
    for (const bool gaps : {false, true}) {
        SCOPED_TRACE(gaps);
        if (gaps) // the key range then promises more rows than there are
            db().exec(QStringLiteral("DELETE FROM BROWSE_MANY WHERE ID BETWEEN 100 AND 5099"));
        const QList<qint64> expected = expectedIds(QStringLiteral("NAZWA, ID"));
        SqlBrowseModel model(&db());
        model.setCountedAtOnce(1000);
        open(model, QStringLiteral("NAZWA"));
        EXPECT_FALSE(model.isCountExact());
        const int estimate = model.rowCount();
        EXPECT_GT(estimate, 1000);
        EXPECT_EQ(model.idAt(0), expected.first());
        EXPECT_EQ(model.idAt(estimate - 1), expected.last());
        QPersistentModelIndex last(model.index(estimate - 1, 0));
        for (int i = 0; i < 100 && !model.isCountExact(); ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(model.isCountExact());
        EXPECT_EQ(model.rowCount(), expected.size());
        EXPECT_EQ(model.idAt(0), expected.first());
        EXPECT_EQ(model.idAt(int(expected.size()) - 1), expected.last());
        // The view's current row went with its row.
        EXPECT_EQ(last.row(), expected.size() - 1);
    }
}
