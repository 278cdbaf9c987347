/*
 * Checks the editor that lays entry controls over the cells of one table row. Two plain tests
 * cover the helpers it is used with: the parser of value lists and the pictures that limit typing.
 * The fixture then shows a small table, opens a row through the editor, sends real keys and
 * clicks, and compares what reached the save handler, the model and the current row. The handler's
 * answer decides whether an open row may close, so the tests steer it through a flag in the
 * fixture.
 */
#include "support/Fixtures.h"

#include "platform/ui/InPlaceEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using platform::ui::InPlaceEditor;
using platform::ui::ValueListItem;

// A part starting with # gives the stored value of the text before it; a text without one stands
// for itself. That is why "Miesięczny|#M|Inny" gives the pairs Miesięczny/M and Inny/Inny. A bar
// at the end adds no empty item, and an empty list gives no items.
TEST(ValueList, ReadsTextsWithTheirOptionalValues)
{
    struct Case {
        const char *list;
        QList<ValueListItem> items;
    };
    const Case cases[] = {
        {"Tak|Nie", {{"Tak", "Tak"}, {"Nie", "Nie"}}},
        {"Tak|#T|Nie|#N", {{"Tak", "T"}, {"Nie", "N"}}},
        {"Dekret dla nagłówka|#NAG|Płatnik|#PLA|", {{"Dekret dla nagłówka", "NAG"}, {"Płatnik", "PLA"}}},
        {"Miesięczny|#M|Inny", {{"Miesięczny", "M"}, {"Inny", "Inny"}}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::ui::parseValueList(QString::fromUtf8(c.list)), c.items) << c.list;

    const auto items = platform::ui::parseValueList(QStringLiteral("Tak|#T|Nie|#N"));
    // The lookup goes from stored value to shown text: N finds Nie. A value that is not in the
    // list comes back unchanged, so X stays X.
    EXPECT_EQ(platform::ui::valueListText(items, QStringLiteral("N")), QStringLiteral("Nie"));
    EXPECT_EQ(platform::ui::valueListText(items, QStringLiteral("X")), QStringLiteral("X"));
}

TEST(Picture, LimitsWhatCanBeTyped)
{
    struct Case {
        const char *picture;
        int maxLength;
        const char *typed;
        const char *kept;
    };
    // A length other than 0 can be tighter than the picture: @s50 with 8 keeps eight characters.
    // In @n6.2 the third decimal of 123.456 is refused, leaving 123.45, and the minus of -1 is
    // dropped because only a picture such as @n-8.2 takes a sign. A refused key does not stop the
    // typing: 12a345 loses the a, then takes the 3 and is full.
    const Case cases[] = {
        {"@s5", 0, "abcdefgh", "abcde"},
        {"@s50", 8, "abcdefghij", "abcdefgh"},
        {"@n3", 0, "12a345", "123"},
        {"@n6.2", 0, "123.456", "123.45"},
        {"@n-8.2", 0, "-12,5", "-12,5"},
        {"@n6.2", 0, "-1", "1"},
        {"@P##-###P", 0, "12-3x45", "12-345"},
        {"@d6", 10, "2013-01-31x", "2013-01-31"},
    };
    for (const Case &c : cases) {
        QLineEdit entry;
        platform::ui::applyPicture(&entry, QString::fromLatin1(c.picture), c.maxLength);
        // The text goes in key by key because setText() would bypass a validator, and the limits
        // would not be exercised as they are for a user.
        QTest::keyClicks(&entry, QString::fromLatin1(c.typed));
        EXPECT_EQ(entry.text(), QString::fromLatin1(c.kept)) << c.picture << " " << c.typed;
    }
}

// A list of three rows (code, name, kind) with the name and kind edited in place.
class InPlaceEditorTest : public testsupport::ZqTest {
protected:
    void SetUp() override
    {
        ZqTest::SetUp();
        // The last column holds the stored value, T or N, not the text Tak or Nie that the drop
        // list shows for it.
        for (const char *row : {"A|Alfa|T", "B|Beta|N", "C|Gamma|T"}) {
            QList<QStandardItem *> items;
            for (const QString &text : QString::fromLatin1(row).split(QLatin1Char('|')))
                items << new QStandardItem(text);
            model.appendRow(items);
        }
        view.setModel(&model);
        view.resize(400, 200);
        view.show();
        // Key focus is given only within an active window, and several tests check which control
        // has it.
        QApplication::setActiveWindow(&view);
        editor = new InPlaceEditor(&view);
        // Records each save before answering, so a refused attempt is counted too.
        editor->setSaveHandler([this](int row, const InPlaceEditor::Values &values) {
            saves.append({row, values});
            return acceptSaves;
        });
    }

    // Column 0 gets no field, so it stays an ordinary cell in an open row. The name is cut at ten
    // characters, and the kind is chosen by text but saved by value.
    QList<InPlaceEditor::Field> fields() const
    {
        InPlaceEditor::Field name;
        name.column = 1;
        name.picture = QStringLiteral("@s10");
        InPlaceEditor::Field kind;
        kind.column = 2;
        kind.kind = InPlaceEditor::Kind::DropList;
        kind.values = QStringLiteral("Tak|#T|Nie|#N");
        return {name, kind};
    }

    QLineEdit *nameEditor() const { return qobject_cast<QLineEdit *>(editor->editor(1)); }
    QComboBox *kindEditor() const { return qobject_cast<QComboBox *>(editor->editor(2)); }

    // Clicks in column 0, where no editor lies over the viewport, so the table itself receives the
    // click.
    void clickRow(int row)
    {
        const QRect cell = view.visualRect(model.index(row, 0));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    }

    QStandardItemModel model;
    QTableView view;
    InPlaceEditor *editor = nullptr;
    QList<QPair<int, InPlaceEditor::Values>> saves;
    // The handler returns this; false makes the editor treat the save as refused.
    bool acceptSaves = true;
};

// The picture @s10 cuts "Betatron 2000" to "Betatron 2", and choosing item 0 saves T rather than
// the text Tak. The handler receives both fields keyed by column number. Once the row is accepted
// the focus must return to the table, so that the keyboard goes on working there.
TEST_F(InPlaceEditorTest, EnterAcceptsTheRowWithTheValuesOfItsEditors)
{
    ASSERT_TRUE(editor->open(1, fields()));
    ASSERT_TRUE(nameEditor() && kindEditor());
    EXPECT_EQ(nameEditor()->text(), QStringLiteral("Beta"));
    EXPECT_EQ(kindEditor()->currentText(), QStringLiteral("Nie"));
    EXPECT_EQ(nameEditor()->geometry(), view.visualRect(model.index(1, 1)));
    EXPECT_TRUE(nameEditor()->hasFocus());

    nameEditor()->selectAll();
    QTest::keyClicks(nameEditor(), QStringLiteral("Betatron 2000"));
    kindEditor()->setCurrentIndex(0);
    QTest::keyClick(nameEditor(), Qt::Key_Return);

    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(saves[0].first, 1);
    EXPECT_EQ(saves[0].second, (InPlaceEditor::Values{{1, QStringLiteral("Betatron 2")}, {2, QStringLiteral("T")}}));
    EXPECT_FALSE(editor->isOpen());
    EXPECT_TRUE(view.hasFocus());
}

// The click on row 2 first saves row 0, with the untouched kind included, and only then does row 2
// become current.
TEST_F(InPlaceEditorTest, MovingToAnotherRowAcceptsTheOpenOne)
{
    ASSERT_TRUE(editor->open(0, fields()));
    nameEditor()->setText(QStringLiteral("Alef"));
    clickRow(2);

    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(saves[0].first, 0);
    EXPECT_EQ(saves[0].second.value(1), QStringLiteral("Alef"));
    EXPECT_EQ(saves[0].second.value(2), QStringLiteral("T"));
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(view.currentIndex().row(), 2);
}

// Leaving the row and pressing Enter each ask the handler once, which makes two attempts. After
// the refused click the current row must go back to 0, or the editors would stand on a row other
// than the current one.
TEST_F(InPlaceEditorTest, ARefusedSaveKeepsTheRowOpenAndCurrent)
{
    acceptSaves = false;
    ASSERT_TRUE(editor->open(0, fields()));
    clickRow(2);
    EXPECT_EQ(saves.size(), 1);
    EXPECT_TRUE(editor->isOpen());
    EXPECT_EQ(editor->row(), 0);
    EXPECT_EQ(view.currentIndex().row(), 0);
    QTest::keyClick(nameEditor(), Qt::Key_Return);
    EXPECT_EQ(saves.size(), 2);
    EXPECT_TRUE(editor->isOpen());
}

TEST_F(InPlaceEditorTest, EscDropsANewRowAndLeavesAnOldOneAsItWas)
{
    model.appendRow({new QStandardItem(QStringLiteral("D")), new QStandardItem, new QStandardItem});
    // The third argument marks row 3 as new, so Esc removes it from the model and the count falls
    // back from four to three.
    ASSERT_TRUE(editor->open(3, fields(), true));
    QTest::keyClicks(nameEditor(), QStringLiteral("Delta"));
    QTest::keyClick(nameEditor(), Qt::Key_Escape);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(model.rowCount(), 3);

    ASSERT_TRUE(editor->open(2, fields()));
    nameEditor()->setText(QStringLiteral("Gamma ray"));
    editor->cancel(); // the owner's "Anuluj"
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.item(2, 1)->text(), QStringLiteral("Gamma"));
    EXPECT_TRUE(saves.isEmpty());
}

// Without a handler the accepted value is written straight to the model, as N and not as the shown
// Nie.
TEST_F(InPlaceEditorTest, AChoiceInTheOpenDropListAcceptsAndWithoutAHandlerGoesToTheModel)
{
    editor->setSaveHandler({});
    InPlaceEditor::Field kind = fields()[1];
    kind.acceptOnChoice = true;
    ASSERT_TRUE(editor->open(0, {kind}));
    // Keys on the closed drop list only move the choice; a click in its open list takes it.
    QTest::keyClick(kindEditor(), Qt::Key_Down);
    EXPECT_TRUE(editor->isOpen());
    EXPECT_EQ(kindEditor()->currentText(), QStringLiteral("Nie"));
    kindEditor()->showPopup();
    QAbstractItemView *list = kindEditor()->view();
    // Item 1 is already the current choice after the Down key, so taking it must accept the row
    // even though the index does not change.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(model.item(0, 2)->text(), QStringLiteral("N"));
}

TEST_F(InPlaceEditorTest, DoubleClickOrEnterOnARowAsksTheOwnerToOpenIt)
{
    QList<int> requested;
    QObject::connect(editor, &InPlaceEditor::openRequested, [&](int row) { requested << row; });
    view.setFocus();
    view.setCurrentIndex(model.index(1, 0));
    QTest::keyClick(&view, Qt::Key_Return);
    const QRect cell = view.visualRect(model.index(2, 1));
    // A single click must ask for nothing. The press, double click and release after it ask once,
    // so the expected list is row 1 from Enter and row 2 from the double click.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(requested, (QList<int>{1, 2}));
}
