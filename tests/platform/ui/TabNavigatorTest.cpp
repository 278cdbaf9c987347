/*
 * Checks the navigator that lets Enter and the arrow keys move between controls as Tab does. A
 * dialog with many kinds of control is shown, the navigator is attached to it, and Init() switches
 * the key handling on. Exclusions and explicit tab stops are set before Init() in these tests.
 * Keys are sent to whichever widget has the focus, and the tests then compare the name of the
 * control focused afterwards, or the state of a control that should have kept the key.
 */
#include "support/Fixtures.h"
#include "support/Waits.h"

#include "platform/ui/TabNavigator.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

using platform::ui::TabNavigatorClass;

namespace {

// An entry window with one control of every kind, in focus-chain order.
class EntryWindow : public QDialog {
public:
    // The order of creation is the focus order, and the tests' tables of from and to names rely on
    // it. A control added in the middle changes the expected neighbours.
    EntryWindow()
    {
        auto *layout = new QVBoxLayout(this);
        // Names and lays out a control in one step. The name is how the tests find a control and
        // report where the focus is.
        auto add = [&](const char *name, QWidget *widget) {
            widget->setObjectName(QString::fromLatin1(name));
            layout->addWidget(widget);
            return widget;
        };
        first = static_cast<QLineEdit *>(add("first", new QLineEdit(this)));
        second = static_cast<QLineEdit *>(add("second", new QLineEdit(this)));
        text = static_cast<QPlainTextEdit *>(add("text", new QPlainTextEdit(this)));
        richText = static_cast<QTextEdit *>(add("richText", new QTextEdit(this)));
        spin = static_cast<QSpinBox *>(add("spin", new QSpinBox(this)));
        combo = static_cast<QComboBox *>(add("combo", new QComboBox(this)));
        combo->setEditable(true);
        combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
        dropList = static_cast<QComboBox *>(add("dropList", new QComboBox(this)));
        dropList->addItems({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
        // Starts on the middle of three items, and the table below on its middle cell, so that an
        // arrow key kept by the control has room to move either way.
        dropList->setCurrentIndex(1);
        model.setRowCount(3);
        model.setColumnCount(3);
        list = static_cast<QTableView *>(add("list", new QTableView(this)));
        list->setModel(&model);
        list->setCurrentIndex(model.index(1, 1));
        button = static_cast<QPushButton *>(add("button", new QPushButton(QStringLiteral("OK"), this)));
        check = static_cast<QCheckBox *>(add("check", new QCheckBox(this)));
        radio = static_cast<QRadioButton *>(add("radio", new QRadioButton(this)));
        last = static_cast<QLineEdit *>(add("last", new QLineEdit(this)));
    }

    QLineEdit *first, *second, *last;
    QPlainTextEdit *text;
    QTextEdit *richText;
    QSpinBox *spin;
    QComboBox *combo, *dropList;
    QStandardItemModel model;
    QTableView *list;
    QPushButton *button;
    QCheckBox *check;
    QRadioButton *radio;
};

} // namespace

class TabNavigatorTest : public testsupport::ZqTest {
protected:
    void SetUp() override
    {
        ZqTest::SetUp();
        window.show();
        QApplication::setActiveWindow(&window);
        // Focus changes take effect only in an active window, so the tests may not start before
        // activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, testsupport::kStuckAfterMs));
    }

    QWidget *focused() const { return window.focusWidget(); }
    // The control that holds the focus (a spin box's editor counts as the spin box).
    QString focusedName() const
    {
        // Climbs from the focused widget to a direct child of the window that has a name. Without
        // the climb, a focused inner editor of a spin box or editable combo box would not be
        // recognised as its control. The result is empty when nothing suitable has the focus.
        for (QWidget *w = focused(); w && w != &window; w = w->parentWidget())
            if (!w->objectName().isEmpty() && w->parentWidget() == &window)
                return w->objectName();
        return {};
    }
    QWidget *named(const QString &name) const { return window.findChild<QWidget *>(name); }
    void focusOn(const QString &name)
    {
        // The check after it matters: a control that did not take the focus would make the
        // following key press test something else.
        named(name)->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(focusedName(), name);
    }
    // Sends the key to the widget that really has the focus, which may be an inner part of the
    // named control.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focused(), key, modifiers);
    }

    EntryWindow window;
    // Declared after the window it is built on, so it is destroyed first.
    TabNavigatorClass navigator{&window};
};

// The kind of control decides which keys move. Line edits give up Enter, Up and Down but keep Left
// and Right for the cursor; the spin box keeps Up for its value; the table keeps Down for its
// rows. Buttons and check boxes have no use for arrows, so these move the focus. From dropList,
// for example, Right goes to list and Left goes back to combo.
TEST_F(TabNavigatorTest, EnterAndArrowsMoveLikeTabAndShiftTab)
{
    navigator.Init(0);
    struct Case {
        const char *from;
        Qt::Key key;
        const char *to;
    };
    const Case cases[] = {
        {"first", Qt::Key_Return, "second"},
        {"first", Qt::Key_Enter, "second"},
        {"first", Qt::Key_Down, "second"},
        {"second", Qt::Key_Up, "first"},
        {"first", Qt::Key_Left, "first"},
        {"first", Qt::Key_Right, "first"},
        {"spin", Qt::Key_Return, "combo"},
        {"spin", Qt::Key_Up, "spin"},
        {"combo", Qt::Key_Return, "dropList"},
        {"dropList", Qt::Key_Return, "list"},
        {"dropList", Qt::Key_Right, "list"},
        {"dropList", Qt::Key_Left, "combo"},
        {"list", Qt::Key_Return, "button"},
        {"list", Qt::Key_Right, "button"},
        {"list", Qt::Key_Left, "dropList"},
        {"list", Qt::Key_Down, "list"},
        {"button", Qt::Key_Up, "list"},
        {"button", Qt::Key_Left, "list"},
        {"button", Qt::Key_Down, "check"},
        {"button", Qt::Key_Right, "check"},
        {"check", Qt::Key_Return, "radio"},
        {"check", Qt::Key_Up, "button"},
        {"check", Qt::Key_Down, "radio"},
        {"radio", Qt::Key_Return, "last"},
    };
    for (const Case &c : cases) {
        focusOn(QString::fromLatin1(c.from));
        press(c.key);
        EXPECT_EQ(focusedName(), QString::fromLatin1(c.to)) << c.from << " key " << c.key;
    }
}

// Staying in place is not enough; the control must also act on the key. The cursor goes from 3 to
// 2, the spin box from 5 to 6, and the table from row 1 to row 2.
TEST_F(TabNavigatorTest, KeysNotTakenKeepTheirMeaningInTheControl)
{
    navigator.Init(0);
    window.first->setText(QStringLiteral("abc"));
    focusOn(QStringLiteral("first"));
    window.first->setCursorPosition(3);
    press(Qt::Key_Left);
    EXPECT_EQ(window.first->cursorPosition(), 2);

    window.spin->setValue(5);
    focusOn(QStringLiteral("spin"));
    press(Qt::Key_Up);
    EXPECT_EQ(window.spin->value(), 6);

    focusOn(QStringLiteral("list"));
    press(Qt::Key_Down);
    EXPECT_EQ(window.list->currentIndex().row(), 2);

    // Enter on a check box moves on without ticking it.
    focusOn(QStringLiteral("check"));
    press(Qt::Key_Return);
    EXPECT_FALSE(window.check->isChecked());
}

TEST_F(TabNavigatorTest, EnterInAMultiLineTextBreaksTheLineInPlace)
{
    navigator.Init(0);
    // The casts give both editors the common type that the list in the loop needs.
    for (QWidget *control : {static_cast<QWidget *>(window.text), static_cast<QWidget *>(window.richText)}) {
        QTextDocument *document = control == window.text ? window.text->document() : window.richText->document();
        document->setPlainText(QStringLiteral("ab"));
        focusOn(control->objectName());
        // Puts the cursor after "ab", so that the break is expected at the end of the text.
        QTest::keyClick(focused(), Qt::Key_End, Qt::ControlModifier);
        press(Qt::Key_Return);
        EXPECT_EQ(focusedName(), control->objectName());
        // toPlainText() shows a line separator and a paragraph end alike as a newline, so only the
        // block count can tell them apart.
        EXPECT_EQ(document->toPlainText(), QStringLiteral("ab\n")) << qPrintable(control->objectName());
        // A line break within the paragraph, as Shift+Enter gives, not a new paragraph.
        EXPECT_EQ(document->blockCount(), 1) << qPrintable(control->objectName());
    }
}

TEST_F(TabNavigatorTest, NothingIsTakenBeforeInit)
{
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The return value tells whether the navigator took the event: 0 leaves it to the control, 1
    // means it is used up. The same event object is passed again after Init() to show that only
    // the initialisation makes the difference.
    EXPECT_EQ(navigator.TakeEvent(window.first, &enter), 0);
    focusOn(QStringLiteral("first"));
    press(Qt::Key_Down);
    EXPECT_EQ(focusedName(), QStringLiteral("first"));

    navigator.Init(0);
    EXPECT_TRUE(navigator.INITED);
    focusOn(QStringLiteral("first"));
    EXPECT_EQ(navigator.TakeEvent(window.first, &enter), 1);
    EXPECT_EQ(focusedName(), QStringLiteral("second"));
    // Keys that are not alerted, and other events, are left alone.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // Only the press of Enter may move the focus; if the release were taken as well, one stroke
    // could move it twice.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(navigator.TakeEvent(window.second, &letter), 0);
    EXPECT_EQ(navigator.TakeEvent(window.second, &release), 0);
    EXPECT_EQ(navigator.TakeEvent(window.radio, &letter), 0);
}

TEST_F(TabNavigatorTest, ExcludedControlsKeepTheirKeys)
{
    navigator.ExcludeControl(window.first);
    navigator.ExcludeControl(window.list);
    // Excluding the same control again must not add a second entry, so the size stays 2.
    navigator.ExcludeControl(window.first);
    EXPECT_EQ(navigator.EXCLUDEDCONTROL.size(), 2);
    navigator.Init(0);

    // Shows that Enter really arrives in the excluded field, where it raises the field's own
    // signal once, and is not merely swallowed.
    QSignalSpy returnPressed(window.first, &QLineEdit::returnPressed);
    focusOn(QStringLiteral("first"));
    press(Qt::Key_Return);
    press(Qt::Key_Down);
    EXPECT_EQ(focusedName(), QStringLiteral("first"));
    EXPECT_EQ(returnPressed.count(), 1);

    focusOn(QStringLiteral("list"));
    press(Qt::Key_Right);
    EXPECT_EQ(focusedName(), QStringLiteral("list"));
    // The table started in column 1, so the kept Right key leaves it in column 2.
    EXPECT_EQ(window.list->currentIndex().column(), 2);

    // Controls not excluded still move on.
    focusOn(QStringLiteral("second"));
    press(Qt::Key_Return);
    EXPECT_EQ(focusedName(), QStringLiteral("text"));
}

// With 1 instead of 0, Left and Right stay with the table and the drop list, which otherwise give
// them up for moving. Enter is not affected and still leads from dropList to list.
TEST_F(TabNavigatorTest, FlagKeepsLeftAndRightOnListsAndDropLists)
{
    navigator.Init(1);
    focusOn(QStringLiteral("list"));
    press(Qt::Key_Right);
    EXPECT_EQ(focusedName(), QStringLiteral("list"));
    EXPECT_EQ(window.list->currentIndex().column(), 2);
    focusOn(QStringLiteral("dropList"));
    press(Qt::Key_Left);
    EXPECT_EQ(focusedName(), QStringLiteral("dropList"));
    press(Qt::Key_Return);
    EXPECT_EQ(focusedName(), QStringLiteral("list"));
}

// One pair is enough for both directions: Tab from first skips to button, and Shift+Tab from
// button returns to first. Enter and the arrows follow the same pair. Controls outside it keep the
// ordinary order, so second still leads to text, and check leads back to button.
TEST_F(TabNavigatorTest, ExplicitStopsLeadTabAndShiftTab)
{
    navigator.NEXTTABSTOPCONTROLQ << TabNavigatorClass::TabStop{window.first, window.button};
    navigator.Init(0);
    struct Case {
        const char *from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *to;
    };
    const Case cases[] = {
        {"first", Qt::Key_Tab, Qt::NoModifier, "button"},
        {"first", Qt::Key_Return, Qt::NoModifier, "button"},
        {"first", Qt::Key_Down, Qt::NoModifier, "button"},
        {"button", Qt::Key_Backtab, Qt::ShiftModifier, "first"},
        {"button", Qt::Key_Up, Qt::NoModifier, "first"},
        {"second", Qt::Key_Tab, Qt::NoModifier, "text"},
        {"check", Qt::Key_Backtab, Qt::ShiftModifier, "button"},
    };
    for (const Case &c : cases) {
        focusOn(QString::fromLatin1(c.from));
        // Shift+Tab arrives as Key_Backtab with the Shift modifier, which is why the cases carry
        // modifiers of their own.
        press(c.key, c.modifiers);
        EXPECT_EQ(focusedName(), QString::fromLatin1(c.to)) << c.from << " key " << c.key;
    }
}

// The window is destroyed first, then the navigator is asked to press Tab and is destroyed itself.
// Neither step may touch the deleted window; the test passes by reaching its end without a crash.
TEST_F(TabNavigatorTest, TheNavigatorMayOutliveItsWindow)
{
    auto dialog = std::make_unique<EntryWindow>();
    auto navigatorOfDialog = std::make_unique<TabNavigatorClass>(dialog.get());
    navigatorOfDialog->Init(0);
    dialog.reset();
    navigatorOfDialog->PressKey(TabNavigatorClass::TabKey);
    navigatorOfDialog.reset();
    SUCCEED();
}
