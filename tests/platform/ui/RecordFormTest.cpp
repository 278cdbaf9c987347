/*
 * Checks how forms and browse windows turn keys into work, and how database errors end up in a
 * message. Two small subclasses stand in for real windows: one counts its saves and can refuse
 * them, the other records the requests and choices it receives. The tests press keys on the child
 * widgets, so that the base classes must catch them, and then read the counters and the response
 * variable. The last test runs the SQL guard against scripted dialogs, where each message has to
 * be expected before it is shown.
 */
#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include "platform/sql/SqlError.h"
#include "platform/ui/BrowseWindow.h"
#include "platform/ui/RecordForm.h"
#include "platform/ui/SqlGuard.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace platform;
using testsupport::dialogs;

namespace {

// A form with one field that must not stay empty.
class NameForm : public ui::RecordForm {
public:
    // The services are built by a static method because the base class needs them before this
    // object's own members exist.
    explicit NameForm(int *response) : ui::RecordForm(QStringLiteral("Nazwa_Upd"), services(response))
    {
        auto *layout = new QVBoxLayout(this);
        other = new QLineEdit(this);
        name = new QLineEdit(this);
        layout->addWidget(other);
        layout->addWidget(name);
        addSaveCancel(layout);
    }
    static Services services(int *response)
    {
        Services s;
        // The form keeps only a pointer to the caller's variable, so that variable has to outlive
        // the form.
        s.response = response;
        return s;
    }
    // A name of spaces alone counts as empty. The refusal carries the field to correct, and the
    // base class moves the focus there; the counter goes up before the check, so refused attempts
    // count as well.
    SaveResult save() override
    {
        ++saves;
        if (name->text().trimmed().isEmpty())
            return SaveResult::refused(name);
        return SaveResult::saved();
    }
    QLineEdit *other = nullptr;
    QLineEdit *name = nullptr;
    int saves = 0;
};

// A list of three rows with the standard requests, one of them disabled.
class ThreeRows : public ui::BrowseWindow {
public:
    explicit ThreeRows(bool choosing) : ui::BrowseWindow(QStringLiteral("Wiersze_Brw"), {})
    {
        auto *layout = new QVBoxLayout(this);
        rows = new QListWidget(this);
        rows->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        layout->addWidget(rows);
        setList(rows);
        QPushButton *choose = chooseButton();
        // Whether the choose button is shown decides what Enter and a double click do: with it
        // they choose the row, without it they ask for a change.
        choose->setVisible(choosing);
        // Kept so that a test can disable it; the Delete key follows the state of this button.
        remove = requestButton(ui::DeleteRequest);
        addButtonRow(layout, {choose, requestButton(ui::InsertRequest), requestButton(ui::ChangeRequest), remove});
    }
    void request(int request) override { requests << request; }
    void choose() override { ++chosen; }
    QListWidget *rows = nullptr;
    QPushButton *remove = nullptr;
    QList<int> requests;
    int chosen = 0;
};

} // namespace

class RecordFormTest : public testsupport::ZqTest {};

// Three forms share one response variable. The first is saved twice: with an empty name it stays
// open and the response stays 0, then with a name it closes as accepted. Esc closes the second
// without calling save(), and in the third the save button must not reach save() at all.
TEST_F(RecordFormTest, F10SavesEscCancelsAndTheResponseFollows)
{
    int response = 0;
    NameForm form(&response);
    form.show();
    form.other->setFocus();
    // F10 is pressed in the other field, so that the focus found on the name afterwards can only
    // come from the refusal.
    QTest::keyClick(form.other, Qt::Key_F10);
    EXPECT_EQ(form.saves, 1);
    EXPECT_EQ(response, 0) << "a refused save gives no answer";
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.focusWidget(), form.name) << "the field the check named";

    QTest::keyClicks(form.name, QStringLiteral("Kowalski"));
    QTest::keyClick(form.name, Qt::Key_F10);
    EXPECT_EQ(response, ui::Completed);
    EXPECT_EQ(form.result(), QDialog::Accepted);

    NameForm cancelled(&response);
    cancelled.show();
    QTest::keyClick(cancelled.name, Qt::Key_Escape);
    EXPECT_EQ(response, ui::Cancelled);
    EXPECT_EQ(cancelled.saves, 0);

    NameForm viewer(&response);
    viewer.setViewOnly(true);
    viewer.show();
    QTest::mouseClick(viewer.saveButton(), Qt::LeftButton);
    EXPECT_EQ(viewer.saves, 0) << "a form that only shows writes nothing";
    EXPECT_EQ(response, ui::Cancelled);
}

TEST_F(RecordFormTest, BrowseKeysReachTheWindowBeforeTheListButNotPastAnEntryField)
{
    ThreeRows window(false);
    window.show();
    window.rows->setCurrentRow(1);
    window.rows->setFocus();
    const struct {
        Qt::Key key;
        int request;
    } cases[] = {{Qt::Key_Insert, ui::InsertRequest}, {Qt::Key_F2, ui::ChangeRequest}, {Qt::Key_Delete, ui::DeleteRequest}};
    for (const auto &c : cases) {
        // Cleared for each key, so the comparison also shows that one key press gives one request
        // and not two.
        window.requests.clear();
        QTest::keyClick(window.rows, c.key);
        EXPECT_EQ(window.requests, QList<int>{c.request}) << c.key;
    }

    window.requests.clear();
    window.remove->setEnabled(false);
    QTest::keyClick(window.rows, Qt::Key_Delete);
    EXPECT_TRUE(window.requests.isEmpty()) << "a disabled button's key does nothing";

    // Enter and a double click change the row where the window does not choose.
    QTest::keyClick(window.rows, Qt::Key_Return);
    EXPECT_EQ(window.chosen, 0);
    emit window.rows->doubleClicked(window.rows->model()->index(0, 0));
    EXPECT_EQ(window.requests, QList<int>{ui::ChangeRequest});

    ThreeRows chooser(true);
    chooser.show();
    QTest::keyClick(chooser.rows, Qt::Key_Return);
    emit chooser.rows->doubleClicked(chooser.rows->model()->index(0, 0));
    // One choice comes from Enter and one from the double click, and neither may also send a
    // change request.
    EXPECT_EQ(chooser.chosen, 2);
    EXPECT_TRUE(chooser.requests.isEmpty());

    // An entry field keeps the keys it edits with; the function keys still go to the window.
    auto *entry = new QLineEdit(QStringLiteral("abc"), &window);
    window.requests.clear();
    window.remove->setEnabled(true);
    entry->setFocus();
    // With the cursor in front of the a, Delete has a character to remove; "abc" becomes "bc" and
    // no delete request may follow.
    entry->setCursorPosition(0);
    QTest::keyClick(entry, Qt::Key_Delete);
    EXPECT_EQ(entry->text(), QStringLiteral("bc"));
    QTest::keyClick(entry, Qt::Key_F2);
    EXPECT_EQ(window.requests, QList<int>{ui::ChangeRequest});
}

// Work that returns nothing counts as done when it does not throw, while work that returns a bool
// passes its own answer on. An error gives false in both cases, after a message of the Stop kind,
// or of the kind asked for in the second argument.
TEST_F(RecordFormTest, ADatabaseErrorGoesToTheStopWindowAndTheWorkCountsAsNotDone)
{
    EXPECT_TRUE(ui::sqlGuard([] {}));
    EXPECT_FALSE(ui::sqlGuard([] { return false; }));
    dialogs().expectMessage(QStringLiteral("deadlock"), 2);
    // The written return type matters: a lambda that only throws would be deduced as void, and the
    // bool path would go untested.
    EXPECT_FALSE(ui::sqlGuard([]() -> bool { throw sql::SqlError(QStringLiteral("deadlock detected")); }));
    EXPECT_EQ(dialogs().shown().last().message.kind, ui::MessageKind::Stop);
    dialogs().expectMessage(QStringLiteral("brak tabeli"));
    EXPECT_FALSE(ui::sqlGuard([] { throw sql::SqlError(QStringLiteral("brak tabeli")); }, ui::warning));
    EXPECT_EQ(dialogs().shown().last().message.kind, ui::MessageKind::Warning);
}
