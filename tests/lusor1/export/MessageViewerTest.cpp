/*
 * Checks the message viewer against rows written straight into KOMUNIKAT, with the signed-in
 * user's number set by hand. One test asks the logic object for counts and rows and then looks at
 * a window built on it; another clicks the window's action button and reads its result; the last
 * calls the exported procedure and clicks inside its window from a timer. Questions are answered
 * by the scripted dialogs, so an expected question has to be queued before the click that raises
 * it.
 */
#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/export/MessageViewer.h"
#include "product/vessa/Vessa.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

using lusor1::MessageViewer;
using lusor1::MessageViewerKind;
using lusor1::MessageViewerLogic;
using testsupport::dialogs;

// Messages of the signed-in user (3) and of someone else under two contexts.
class MessageViewerTest : public testsupport::DbTest {
protected:
    // The user number is a global of the program, so the value found here is kept and put back in
    // TearDown; tests run later in the same process would otherwise go on as user 3.
    void SetUp() override
    {
        DbTest::SetUp();
        m_user = vessa::DANE_ID_UZYTKOWNIKA_NR;
        vessa::DANE_ID_UZYTKOWNIKA_NR = 3;
    }
    void TearDown() override
    {
        vessa::DANE_ID_UZYTKOWNIKA_NR = m_user;
        DbTest::TearDown();
    }
    // The severity word is stored in TEKST6 and the listed text in TEKST1, so the bound values
    // follow the column order and not the order of the arguments.
    void message(int user, const QString &context, const QString &severity, const QString &text1, int resource = 0,
                 const QString &text2 = {})
    {
        db().exec(QStringLiteral("INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST1, TEKST2, TEKST6, ID_ZASOBU) VALUES (?, ?, ?, ?, ?, ?)"),
                  {user, context, text1, text2, severity, resource});
    }
    // Keeps the order of the rows, so one comparison checks both which rows came and how they are
    // sorted.
    static QStringList texts(const QList<lusor1::ServerMessageRow> &rows)
    {
        QStringList result;
        for (const auto &row : rows)
            result << row.text1;
        return result;
    }
    int m_user = 0;
};

// Counts and rows are the user's of the one context; an unknown severity is
// neither counted nor listed; the boxes choose the severities shown.
TEST_F(MessageViewerTest, ListsTheUsersMessagesOfTheContextBySeverity)
{
    const QString schema = QStringLiteral("LUSOR_SCHEMAT");
    // Inserted out of the expected order on purpose: the resources are 2, 5, 1, 1, so sorting
    // gives i1, b2, w1, b1, where i1 precedes b2 because it was written first.
    message(3, schema, QStringLiteral("Ostrzeżenie"), QStringLiteral("w1"), 2);
    message(3, schema, QStringLiteral("Błąd"), QStringLiteral("b1"), 5);
    message(3, schema, QStringLiteral("Informacja"), QStringLiteral("i1"), 1);
    message(3, schema, QStringLiteral("Błąd"), QStringLiteral("b2"), 1);
    // This row and the next two must stay out. The error count is 2; letting in the other user's
    // row or the other context's would make it 3, and both together 4.
    message(3, schema, QStringLiteral("Uwaga"), QStringLiteral("inna"), 1);
    message(4, schema, QStringLiteral("Błąd"), QStringLiteral("cudzy"), 1);
    message(3, QStringLiteral("LUSOR"), QStringLiteral("Błąd"), QStringLiteral("import"), 1);

    // The context is passed with three trailing blanks while the rows hold it without them, so the
    // counts below also show that the blanks do not spoil the match.
    MessageViewerLogic logic(MessageViewerKind::SchemaCheck, schema + QStringLiteral("   "));
    logic.countMessages();
    EXPECT_EQ(logic.caption(MessageViewerLogic::Error), QStringLiteral("Błędy 2"));
    EXPECT_EQ(logic.caption(MessageViewerLogic::Warning), QStringLiteral("Ostrzeżenia 1"));
    EXPECT_EQ(logic.caption(MessageViewerLogic::Information), QStringLiteral("Informacje 1"));
    // By resource, then message.
    EXPECT_EQ(texts(logic.rows(true, true, true)), (QStringList{"i1", "b2", "w1", "b1"}));
    // The first flag stands for errors: alone it leaves b2 (resource 1) before b1 (resource 5).
    EXPECT_EQ(texts(logic.rows(true, false, false)), (QStringList{"b2", "b1"}));
    EXPECT_EQ(texts(logic.rows(false, true, true)), (QStringList{"i1", "w1"}));
    EXPECT_TRUE(logic.rows(false, false, false).isEmpty());

    // The window: boxes with their counts; unticking hides rows, the counts stay.
    MessageViewer viewer(logic, lusor1::windowServices());
    EXPECT_EQ(viewer.severityBox(MessageViewerLogic::Error)->text().trimmed(), QStringLiteral("Błędy 2"));
    EXPECT_EQ(viewer.list()->rowCount(), 4);
    // Rows and columns count from 0, so this is the text of the second row in i1, b2, w1, b1.
    EXPECT_EQ(viewer.list()->item(1, 1)->text(), QStringLiteral("b2"));
    EXPECT_EQ(viewer.list()->item(1, 0)->background().color(), QColor(247, 247, 247));
    EXPECT_EQ(viewer.actionButton(), nullptr) << "the schema check prints nothing";
    // No event loop runs between these calls and the row count, so the list has to follow a change
    // of a box directly.
    viewer.severityBox(MessageViewerLogic::Error)->setChecked(false);
    viewer.severityBox(MessageViewerLogic::Warning)->setChecked(false);
    viewer.severityBox(MessageViewerLogic::Information)->setChecked(false);
    EXPECT_EQ(viewer.list()->rowCount(), 0);
    EXPECT_EQ(viewer.severityBox(MessageViewerLogic::Error)->text().trimmed(), QStringLiteral("Błędy 2"));
}

// The budget export goes on at once without errors; with one it asks (default "Nie").
TEST_F(MessageViewerTest, BudgetExportAsksOnlyWhenTheValidationFoundErrors)
{
    struct Case {
        bool withError;
        int answer; // 0: no question
        int result;
    };
    // Button 1 goes on and button 2 refuses, so the result is 1 without errors, 0 after "Nie" and
    // 1 after consent.
    for (const Case &c : {Case{false, 0, 1}, Case{true, 2, 0}, Case{true, 1, 1}}) {
        SCOPED_TRACE(c.answer);
        // The rounds share one database: without this the second round would list 2 + 3 = 5 rows
        // instead of 3.
        db().exec(QStringLiteral("DELETE FROM KOMUNIKAT"));
        message(3, QStringLiteral("SprBtXML"), QStringLiteral("Ostrzeżenie"), QStringLiteral("w1"));
        message(3, QStringLiteral("SprBtXML"), QStringLiteral("Ostrzeżenie"), QStringLiteral("w2"));
        if (c.withError)
            message(3, QStringLiteral("SprBtXML"), QStringLiteral("Błąd"), QStringLiteral("b1"));
        // The rows stand under SprBtXML and are found although another context is passed, so for
        // this kind the argument does not choose the messages.
        MessageViewerLogic logic(MessageViewerKind::BudgetExport, QStringLiteral("ignored"));
        MessageViewer viewer(logic, lusor1::windowServices());
        EXPECT_EQ(viewer.list()->rowCount(), c.withError ? 3 : 2);
        if (c.answer)
            dialogs().expectMessage(QStringLiteral("Podczas walidacji sprawozdania wykyto błędy."), c.answer);
        viewer.actionButton()->click();
        EXPECT_EQ(viewer.result(), c.result);
    }
    // Closing the window gives 0, the same result as refusing the question.
    MessageViewerLogic logic(MessageViewerKind::BudgetExport, {});
    MessageViewer viewer(logic, lusor1::windowServices());
    viewer.closeClicked();
    EXPECT_EQ(viewer.result(), 0);
}

// The menu's entry opens the budget validation alone: after "Wykonaj eksport"
// it tells what the validation found and what the answer means, never the
// bare go-on byte; closing the list or answering "Nie" tells nothing.
TEST_F(MessageViewerTest, TheMenusBudgetValidationTellsWhatItFound)
{
    struct Case {
        const char *name;
        int errors, warnings, information;
        bool close;  // "Zamknij" instead of "Wykonaj eksport"
        int answer;  // to the question after errors; 0: none asked
        QString told;
    };
    // The numbers are picked for the Polish plural forms: 1 informację, 2 ostrzeżenia, and błędów
    // after 0 and 5. The bar parts the two sentences. An empty text stands for nothing told.
    const Case cases[] = {
        {"no error", 0, 2, 1, false, 0,
         QStringLiteral("Wykryto 0 błędów, 2 ostrzeżenia i 1 informację.|Sprawozdanie można wyeksportować do pliku XML.")},
        {"nothing found", 0, 0, 0, false, 0,
         QStringLiteral("Wykryto 0 błędów, 0 ostrzeżeń i 0 informacji.|Sprawozdanie można wyeksportować do pliku XML.")},
        {"errors, exported all the same", 5, 0, 2, false, 1,
         QStringLiteral("Wykryto 5 błędów, 0 ostrzeżeń i 2 informacje.|Eksport sprawozdania do pliku XML potwierdzono mimo błędów.")},
        {"errors, not exported", 1, 0, 0, false, 2, {}},
        {"closed", 0, 1, 0, true, 0, {}},
    };
    const auto *procedure = lusor1::exports().find(QStringLiteral("WALEKSPORTXMLSPRBUDZET"));
    ASSERT_NE(procedure, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("DELETE FROM KOMUNIKAT"));
        const QString budget = QStringLiteral("SprBtXML");
        for (int i = 0; i < c.errors; ++i)
            message(3, budget, QStringLiteral("Błąd"), QStringLiteral("b%1").arg(i));
        for (int i = 0; i < c.warnings; ++i)
            message(3, budget, QStringLiteral("Ostrzeżenie"), QStringLiteral("w%1").arg(i));
        for (int i = 0; i < c.information; ++i)
            message(3, budget, QStringLiteral("Informacja"), QStringLiteral("i%1").arg(i));
        // Another user's error and another context's are not the validation's.
        message(4, budget, QStringLiteral("Błąd"), QStringLiteral("cudzy"));
        message(3, QStringLiteral("LUSOR"), QStringLiteral("Ostrzeżenie"), QStringLiteral("import"));
        // Drops what the previous round left, so that the pending count at the end speaks of this
        // round alone.
        dialogs().reset();
        if (c.answer)
            dialogs().expectMessage(QStringLiteral("Podczas walidacji sprawozdania wykyto błędy."), c.answer);
        bool opened = false;
        // Has to be set before the call: the timer fires once an event loop runs, which happens
        // while the procedure waits on its window. The visibility check passes over viewers that
        // exist without being shown.
        QTimer::singleShot(0, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *viewer = qobject_cast<MessageViewer *>(w); viewer && viewer->isVisible()) {
                    opened = true;
                    (c.close ? viewer->closeButton() : viewer->actionButton())->click();
                }
        });
        EXPECT_EQ(procedure->call({}), c.told);
        // Without this check a call that never opened the window would pass the last two cases,
        // where an empty text is expected.
        EXPECT_TRUE(opened);
        EXPECT_EQ(dialogs().pendingCount(), 0);
    }
}
