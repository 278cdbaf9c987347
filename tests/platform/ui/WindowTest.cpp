/*
 * Checks windows, message boxes and the error class through dialogs that are scripted rather than
 * clicked. A test first queues the dialog it expects, with the number of the button to press where
 * that matters, and then makes the call that raises it. What was shown can be read back afterwards
 * for captions, buttons and text. Handlers for help and for program end are set from the tests and
 * replaced by empty ones at the end.
 */
#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include "platform/runtime/Runtime.h"
#include "platform/settings/INIClass.h"
#include "platform/ui/ClassLibrary.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorClass.h"
#include "platform/ui/Help.h"
#include "platform/ui/Window.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace platform;
using testsupport::dialogs;

class WindowTest : public testsupport::ZqTest {};

TEST_F(WindowTest, AWindowRegistersItselfRestoresItsPlaceAndOpensItsHelp)
{
    QTemporaryDir dir;
    settings::INIClass ini;
    ini.init(dir.filePath(QStringLiteral("zq.ini")));
    ui::ErrorStatusClass status;
    ui::ErrorClass errors;
    errors.init(&status);
    ui::XTooltipClass tooltips;
    QString helpTopic;
    ui::Help::setHandler([&](const QString &topic) { helpTopic = topic; });

    {
        // The inner scope destroys this window before the next one is built, so the size can only
        // reach the second window through the shared ini file.
        ui::Window window(QStringLiteral("Deklaracje_Browser"), {&ini, &errors, &tooltips});
        window.resize(500, 300);
        window.show();
        EXPECT_EQ(errors.procedureName(), QStringLiteral("Deklaracje_Browser"));
        EXPECT_EQ(tooltips.windowCount(), 1);
        QTest::keyClick(&window, Qt::Key_F1);
        EXPECT_EQ(helpTopic, QStringLiteral("Deklaracje_Browser"));
        // Differs from the 500 by 300 set above, so the check on the second window proves the last
        // size was kept.
        window.resize(610, 330);
        window.accept();
        EXPECT_EQ(errors.procedureName(), QString());
        EXPECT_EQ(tooltips.windowCount(), 0);
    }
    ui::Window again(QStringLiteral("Deklaracje_Browser"), {&ini, &errors, &tooltips});
    again.show();
    EXPECT_EQ(again.size(), QSize(610, 330));
    again.reject();
    // The handler holds a reference to the local helpTopic and must be gone before that variable
    // is.
    ui::Help::setHandler({});
}

TEST_F(WindowTest, MessagesCarryTheSystemsCaptionsAndButtons)
{
    // Buttons count from 1: answer 2 is "&Nie", and question() returns the same number.
    dialogs().expectMessage(QStringLiteral("Usunąć"), 2);
    EXPECT_EQ(ui::question(QStringLiteral("Usunąć deklarację?")), 2);
    dialogs().expectMessage(QStringLiteral("Zapisano"));
    ui::information(QStringLiteral("Zapisano.|Koniec."));
    const auto &shown = dialogs().shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].message.caption, QStringLiteral("ZQ-Telvo: Pytanie"));
    EXPECT_EQ(shown[0].message.buttons, (QStringList{QStringLiteral("&Tak"), QStringLiteral("&Nie")}));
    EXPECT_EQ(shown[1].message.caption, QStringLiteral("ZQ-Telvo: Informacja"));
    EXPECT_EQ(ui::displayText(shown[1].message.text), QStringLiteral("Zapisano.\nKoniec."));
}

TEST_F(WindowTest, TheStopWindowEndsTheProgramOnlyWhenTheUserSaysSo)
{
    int ends = 0;
    // The handler only counts, so the test carries on after stop(): answer 2 leaves the count at
    // 0, answer 1 raises it to 1.
    runtime::setProgramEndHandler([&] { ++ends; });
    dialogs().expectMessage(QStringLiteral("deadlock"), 2);
    ui::stop(QStringLiteral("deadlock detected"));
    EXPECT_EQ(ends, 0);
    dialogs().expectMessage(QStringLiteral("deadlock"), 1);
    ui::stop(QStringLiteral("deadlock detected"));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(dialogs().shown().last().message.caption, QStringLiteral("ZQ-Telvo: Ostrzeżenie"));
    runtime::setProgramEndHandler({});
}

TEST_F(WindowTest, MessageTwentySevenNamesTheProcedure)
{
    ui::ErrorStatusClass status;
    ui::ErrorClass errors;
    errors.init(&status);
    dialogs().expectMessage(QStringLiteral("Export_lata1"));
    errors.throwMessage(ui::ErrorClass::ProcedureNotDefined, QStringLiteral("Export_lata1"));
    // The id is read from the status object, which the error class knows only through init().
    EXPECT_EQ(status.lastMessageId(), 27);
    EXPECT_EQ(dialogs().shown().last().message.caption, QStringLiteral("ZQ-Telvo: Ostrzeżenie"));
}
