/*
 * Follows the library through loading, start, stop and unloading, and checks which error and
 * settings managers are in use at each stage. Loading installs the library's own, LUSOR1_INIT puts
 * the host's in their place and starts the sibling libraries, LUSOR1_KILL stops the siblings, and
 * unloading clears the references. All of this is global state, so the fixture reloads the library
 * around each test. A log of sibling calls shows which entries ran, in what order and with which
 * managers.
 */
#include "support/Fixtures.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "product/LibraryFrame.h"
#include "product/SiblingLog.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/Runtime.h"

using namespace lusor1;

namespace {
const QStringList kStarts{"VESSA:INIT", "ORMIT:INIT", "KESTA1:INIT", "QUIDEL:INIT", "PIRUD:INIT", "SELVIK:INIT"};
// The siblings stop in the order in which they start, not in reverse.
const QStringList kStops{"VESSA:KILL", "ORMIT:KILL", "KESTA1:KILL", "QUIDEL:KILL", "PIRUD:KILL", "SELVIK:KILL"};

// Reduces the log to entry names, so that one list comparison covers the order, missing calls and
// repeated ones.
QStringList entries()
{
    QStringList list;
    for (const auto &call : product::siblingCalls())
        list << call.entry;
    return list;
}
} // namespace

// Each test starts from a freshly loaded library.
class LibraryFrameTest : public testsupport::ZqTest {
protected:
    // Unloading first drops whatever the previous test left, including the marks that INIT or KILL
    // has run. The log is cleared last, so it holds only the calls the test makes itself.
    void SetUp() override
    {
        ZqTest::SetUp();
        DllGlobalDataKill();
        DllGlobalDataInit();
        product::clearSiblingCalls();
    }
    // The global references may still point at hostErrors and hostSettings, which die with the
    // fixture, so the library is reloaded with its own managers before that.
    void TearDown() override
    {
        DllGlobalDataKill();
        DllGlobalDataInit();
        product::clearSiblingCalls();
        ZqTest::TearDown();
    }
    ErrorClass hostErrors;
    INIClass hostSettings;
};

TEST_F(LibraryFrameTest, LoadingUsesTheLibrarysOwnManagers)
{
    ASSERT_NE(libraryFrame().errors(), nullptr);
    EXPECT_EQ(ErrorManager, libraryFrame().errors());
    EXPECT_EQ(IniManager, libraryFrame().settings());
    EXPECT_EQ(IniManager->fileName(), vessa::GGG_SCIEZKA_SET);
    // Until init() gives it another status, the library's manager records errors in the status of
    // the current thread.
    EXPECT_EQ(libraryFrame().errors()->status(), &threadErrorStatus());
    EXPECT_EQ(libraryFrame().fuzzy()->option(1), 1);
    EXPECT_EQ(libraryFrame().fuzzy()->option(2), 0);
    EXPECT_TRUE(vessa::XTOOLTIP.isInitialised());
    EXPECT_EQ(vessa::XTOOLTIP.mode(), 2);
    EXPECT_EQ(vessa::XTOOLTIP.helpText(), QStringLiteral("Help"));
    EXPECT_EQ(libraryQueues().size(), 14);
    EXPECT_EQ(libraryQueues().first().name, QStringLiteral("QADRESPRAC"));
    EXPECT_EQ(libraryQueues().last().name, QStringLiteral("TXM"));
    // The text starts as 300 blanks and not as an empty string, so code that tests it for
    // emptiness has to allow for them.
    EXPECT_EQ(threadText(), QString(300, QLatin1Char(' ')));
    EXPECT_FALSE(LibraryInitDone);
}

TEST_F(LibraryFrameTest, InitTakesTheHostsManagersOnceAndStartsTheSiblingsInOrder)
{
    LUSOR1_INIT(&hostErrors, &hostSettings);
    EXPECT_EQ(ErrorManager, &hostErrors);
    EXPECT_EQ(IniManager, &hostSettings);
    EXPECT_EQ(entries(), kStarts);
    for (const auto &call : product::siblingCalls()) {
        EXPECT_EQ(call.errors, &hostErrors);
        EXPECT_EQ(call.settings, &hostSettings);
    }

    // Different managers in the second call show that the first pair is kept, and not merely that
    // the same pair was set again.
    ErrorClass otherErrors;
    INIClass otherSettings;
    LUSOR1_INIT(&otherErrors, &otherSettings);
    EXPECT_EQ(ErrorManager, &hostErrors);
    EXPECT_EQ(IniManager, &hostSettings);
    EXPECT_EQ(entries(), kStarts) << "no sibling started twice";
}

TEST_F(LibraryFrameTest, NullManagersLeaveTheLibrarysOwnAndPassOnAsNull)
{
    const struct {
        bool giveErrors;
        bool giveSettings;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const auto &c : cases) {
        // Reloads the library for each case; after the first INIT a further one would do nothing,
        // and the later cases would see the managers of the first.
        SetUp();
        LUSOR1_INIT(c.giveErrors ? &hostErrors : nullptr, c.giveSettings ? &hostSettings : nullptr);
        EXPECT_EQ(ErrorManager, c.giveErrors ? &hostErrors : libraryFrame().errors());
        EXPECT_EQ(IniManager, c.giveSettings ? static_cast<INIClass *>(&hostSettings) : libraryFrame().settings());
        ASSERT_EQ(entries(), kStarts);
        for (const auto &call : product::siblingCalls()) {
            // The siblings receive the pointers exactly as the host gave them. For {true, false}
            // they get hostErrors and a null settings manager, although this library goes on with
            // its own settings.
            EXPECT_EQ(call.errors, c.giveErrors ? &hostErrors : nullptr);
            EXPECT_EQ(call.settings, c.giveSettings ? &hostSettings : nullptr);
        }
    }
}

TEST_F(LibraryFrameTest, KillStopsTheSiblingsOnceEvenWithoutInit)
{
    LUSOR1_KILL();
    EXPECT_EQ(entries(), kStops);
    LUSOR1_KILL();
    EXPECT_EQ(entries(), kStops);
    EXPECT_FALSE(LibraryInitDone);
    LUSOR1_INIT(&hostErrors, nullptr); // the two flags are independent
    EXPECT_EQ(entries(), kStops + kStarts);
}

TEST_F(LibraryFrameTest, UnloadLeavesNoManagers)
{
    LUSOR1_INIT(&hostErrors, &hostSettings);
    LUSOR1_KILL();
    EXPECT_EQ(ErrorManager, &hostErrors) << "the references keep their values until unload";
    // TearDown unloads once more after this test, so unloading has to work on a library that is
    // already unloaded.
    DllGlobalDataKill();
    EXPECT_EQ(ErrorManager, nullptr);
    EXPECT_EQ(IniManager, nullptr);
    EXPECT_EQ(libraryFrame().errors(), nullptr);
    EXPECT_FALSE(vessa::XTOOLTIP.isInitialised());
    // A failing view afterwards reports to no manager that is gone.
    vessa::VAX_XV().exec(QStringLiteral("SELECT 1"));
    EXPECT_EQ(platform::runtime::errorCode(), int(platform::runtime::FileSystemError));
}

TEST_F(LibraryFrameTest, DataLibraryObjectsReportThroughTheErrorManagerInUse)
{
    LUSOR1_INIT(&hostErrors, nullptr);
    // A status of the test's own shows that the error went through hostErrors; the library's
    // manager would have written to the thread's status instead.
    platform::ui::ErrorStatusClass status;
    hostErrors.init(&status);
    vessa::VAX_XV().exec(QStringLiteral("SELECT 1")); // no database is open here
    EXPECT_EQ(platform::runtime::errorCode(), int(platform::runtime::FileSystemError));
    EXPECT_EQ(status.lastMessageId(), int(ErrorClass::FileAccessError));
    EXPECT_TRUE(status.lastText().startsWith(QStringLiteral("VAX_XV")));
}

TEST_F(LibraryFrameTest, TheStartAndStopEntriesAreOpenedByTheirExportedNames)
{
    const auto *init = exports().find(QStringLiteral("LUSOR1:INIT"));
    const auto *kill = exports().find(QStringLiteral("LUSOR1:KILL"));
    ASSERT_NE(init, nullptr);
    ASSERT_NE(kill, nullptr);
    // The exported entries take no managers, so a start by name keeps the library's own, as the
    // checks after the loop confirm.
    EXPECT_TRUE(init->parameters.isEmpty());
    EXPECT_TRUE(kill->parameters.isEmpty());

    // The second round finds both marks set and adds nothing to the log, yet each call still
    // returns empty text without failing.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(init->call({}), QString());
        EXPECT_EQ(kill->call({}), QString());
    }
    EXPECT_TRUE(LibraryInitDone);
    EXPECT_TRUE(LibraryKillDone);
    EXPECT_EQ(ErrorManager, libraryFrame().errors());
    EXPECT_EQ(IniManager, libraryFrame().settings());
    EXPECT_EQ(entries(), kStarts + kStops) << "each runs once";
}
