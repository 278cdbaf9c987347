/*
 * Calls the 25 placeholder procedures by their exported names and checks that each one shows its
 * registered name, cancels the request, clears the key code and leaves message 27 in the error
 * status.
 */
#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/Placeholders.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/Runtime.h"

using testsupport::dialogs;

class PlaceholdersTest : public testsupport::ZqTest {};

TEST_F(PlaceholdersTest, EveryPlaceholderSaysItIsNotDefinedAndCancels)
{
    ASSERT_EQ(lusor1::placeholders().size(), 25);
    for (const lusor1::Placeholder &placeholder : lusor1::placeholders()) {
        const QString registered = QString::fromLatin1(placeholder.registeredName);
        // The response and the key code are set to the opposite of what is expected before each
        // call; otherwise a procedure that did nothing would pass on the values left by the one
        // before.
        vessa::GLOBALRESPONSE = vessa::RequestCompleted;
        platform::runtime::setKeyCode(13);
        dialogs().expectMessage(registered);
        const auto *exported = lusor1::exports().find(QString::fromLatin1(placeholder.exportName));
        ASSERT_NE(exported, nullptr) << placeholder.exportName;
        exported->call({});
        EXPECT_EQ(vessa::GLOBALRESPONSE, int(vessa::RequestCancelled)) << placeholder.exportName;
        EXPECT_EQ(platform::runtime::keyCode(), 0);
        EXPECT_EQ(lusor1::ErrorManager->status()->lastMessageId(), 27);
        EXPECT_TRUE(dialogs().shown().last().message.text.contains(registered));
    }
}
