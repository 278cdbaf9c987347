/*
 * Checks how kesta4 starts, stops and unloads, and that its start carries through to lusor1.
 * Sibling libraries leave their calls in a shared log, which entries() turns into a list of names
 * to compare with the expected row. The managers, the library data and the start itself live in
 * globals, so the tests depend on reload() before and after each of them: a library already
 * started ignores the next start.
 */
#include "support/Fixtures.h"

#include "kesta4/common/Exports.h"
#include "kesta4/common/LibraryFrame.h"
#include "product/LibraryFrame.h"
#include "lusor1/common/LibraryFrame.h"
#include "product/SiblingLog.h"

#include "platform/settings/INIClass.h"
#include "platform/ui/ErrorClass.h"

namespace {

using platform::settings::INIClass;
using platform::ui::ErrorClass;

// Both libraries as freshly loaded, the sibling log empty.
class LibraryFrameTest : public testsupport::ZqTest {
protected:
    void SetUp() override
    {
        ZqTest::SetUp();
        reload();
    }
    void TearDown() override
    {
        // The first test leaves ErrorManager and IniManager pointing at its own local objects,
        // which are gone by now; the reload drops those pointers.
        reload();
        ZqTest::TearDown();
    }
    // Kill and init run in mirrored order: kesta4 goes down first and comes up last. The log is
    // cleared at the end, so nothing the reload may log reaches a test.
    static void reload()
    {
        kesta4::DllGlobalDataKill();
        lusor1::DllGlobalDataKill();
        lusor1::DllGlobalDataInit();
        kesta4::DllGlobalDataInit();
        product::clearSiblingCalls();
    }
    static QStringList entries()
    {
        QStringList names;
        for (const product::SiblingCall &call : product::siblingCalls())
            names << call.entry;
        return names;
    }
};

// lusor1 starts its own siblings in its place in the row.
const QStringList kInitOrder{"ORMIT:INIT",  "VESSA:INIT",  "MORLEN:INIT", "KESTA1:INIT", "KESTA4C:INIT", "VESSA:INIT",
                             "ORMIT:INIT",  "KESTA1:INIT", "QUIDEL:INIT", "PIRUD:INIT",  "SELVIK:INIT",  "QUIDEL:INIT",
                             "SELVIK:INIT"};

TEST_F(LibraryFrameTest, InitStartsTheSiblingsOnceInOrderWithTheManagersAsGiven)
{
    platform::ui::ErrorStatusClass status;
    ErrorClass hostErrors;
    hostErrors.init(&status);
    INIClass hostSettings;
    const struct {
        ErrorClass *errors;
        INIClass *settings;
    } cases[] = {{nullptr, nullptr}, {&hostErrors, nullptr}, {&hostErrors, &hostSettings}};
    for (const auto &c : cases) {
        reload();
        kesta4::KESTA4_INIT(c.errors, c.settings);
        EXPECT_EQ(entries(), kInitOrder);
        for (const product::SiblingCall &call : product::siblingCalls()) {
            EXPECT_EQ(call.errors, c.errors) << call.entry.toStdString();
            EXPECT_EQ(call.settings, c.settings) << call.entry.toStdString();
        }
        // A null manager falls back to the one the library frame owns, while the siblings checked
        // above still get the null itself.
        EXPECT_EQ(kesta4::ErrorManager, c.errors ? c.errors : kesta4::libraryFrame().errors());
        EXPECT_EQ(kesta4::IniManager, c.settings ? c.settings : kesta4::libraryFrame().settings());
        EXPECT_TRUE(lusor1::LibraryInitDone);

        // A second start, with other managers or none, changes nothing.
        product::clearSiblingCalls();
        // In the second case the first start was given no settings, and offering hostSettings now
        // still leaves the frame's own in place.
        kesta4::KESTA4_INIT(nullptr, &hostSettings);
        EXPECT_TRUE(entries().isEmpty());
        EXPECT_EQ(kesta4::IniManager, c.settings ? c.settings : kesta4::libraryFrame().settings());
    }
}

TEST_F(LibraryFrameTest, KillStopsTheSiblingsOnceAndALaterInitDoesNothing)
{
    kesta4::KESTA4_KILL();
    kesta4::KESTA4_KILL();
    // Thirteen entries after two kills: the second adds none. The siblings stop in the order they
    // start, not in reverse.
    EXPECT_EQ(entries(), (QStringList{"ORMIT:KILL", "VESSA:KILL", "MORLEN:KILL", "KESTA1:KILL", "KESTA4C:KILL", "VESSA:KILL",
                                      "ORMIT:KILL", "KESTA1:KILL", "QUIDEL:KILL", "PIRUD:KILL", "SELVIK:KILL", "QUIDEL:KILL",
                                      "SELVIK:KILL"}));
    kesta4::KESTA4_INIT(nullptr, nullptr);
    product::clearSiblingCalls();
    kesta4::KESTA4_INIT(nullptr, nullptr);
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(LibraryFrameTest, UnloadDropsTheManagersAndTheLibraryData)
{
    kesta4::taxpayer().GLO_PODATNIK_NIP = QStringLiteral("1234563218");
    kesta4::registerMemory().vat7Year = 2013;
    kesta4::edeclarationExport().G_DOLACZ_VAT_ZD = true;
    kesta4::DllGlobalDataKill();
    EXPECT_EQ(kesta4::ErrorManager, nullptr);
    EXPECT_EQ(kesta4::IniManager, nullptr);
    EXPECT_EQ(kesta4::libraryFrame().errors(), nullptr);
    kesta4::DllGlobalDataInit();
    EXPECT_TRUE(kesta4::taxpayer().GLO_PODATNIK_NIP.isEmpty());
    EXPECT_EQ(kesta4::registerMemory().vat7Year, 0);
    EXPECT_FALSE(kesta4::edeclarationExport().G_DOLACZ_VAT_ZD);
    // Loading alone, with no KESTA4_INIT, already sets the frame's own error manager.
    EXPECT_EQ(kesta4::ErrorManager, kesta4::libraryFrame().errors());
    EXPECT_NE(kesta4::exports().find(QStringLiteral("KESTA4:INIT")), nullptr);
}

} // namespace
