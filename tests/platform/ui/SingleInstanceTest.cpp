/*
 * Checks that a window opens once and that a second opening hands over to the first. The shared
 * state is one number, passed by reference to each instance: an instance that takes the place
 * writes its own number there, and its end sets the variable back to 0. A later instance finding
 * the number of a live one reports a hand-over, and its caller must then open nothing.
 */
#include "support/Fixtures.h"

#include "platform/ui/SingleInstance.h"

#include <QDialog>
#include <QTimer>

using platform::ui::SingleInstance;

class SingleInstanceTest : public testsupport::ZqTest {};

TEST_F(SingleInstanceTest, ASecondOpeningBringsTheOpenWindowBackAndOpensNothing)
{
    qint64 openInstance = 0;
    {
        SingleInstance first(openInstance);
        ASSERT_FALSE(first.handedOver());
        EXPECT_EQ(openInstance, first.number());
        EXPECT_NE(openInstance, 0);
        QDialog window;
        first.setWindow(&window);
        window.show();
        window.showMinimized();
        ASSERT_TRUE(window.isMinimized());
        {
            // This instance lives in its own scope so that its end is tested too: it never held
            // the place, so it must leave the number alone.
            SingleInstance second(openInstance);
            EXPECT_TRUE(second.handedOver());
            EXPECT_EQ(second.number(), 0);
        }
        EXPECT_FALSE(window.isMinimized());
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(openInstance, first.number()) << "a hand-over must not release the open instance";
    }
    EXPECT_EQ(openInstance, 0);
    SingleInstance again(openInstance);
    EXPECT_FALSE(again.handedOver());
}

TEST_F(SingleInstanceTest, ASelectionOpensBesideTheOpenWindowWithoutTakingItsPlace)
{
    qint64 openInstance = 0;
    SingleInstance first(openInstance);
    const qint64 number = first.number();
    {
        // With true the instance gets its own number but does not write it to the shared variable,
        // neither at its start nor at its end.
        SingleInstance selection(openInstance, true);
        EXPECT_FALSE(selection.handedOver());
        EXPECT_NE(selection.number(), number);
        EXPECT_EQ(openInstance, number);
    }
    EXPECT_EQ(openInstance, number);
    SingleInstance third(openInstance);
    EXPECT_TRUE(third.handedOver());
}

TEST_F(SingleInstanceTest, ANumberNoOpenWindowAnswersToDoesNotBlockOpening)
{
    // A leftover number that belongs to no live instance; the opening must replace it with its
    // own.
    qint64 openInstance = 987654321;
    SingleInstance opening(openInstance);
    EXPECT_FALSE(opening.handedOver());
    EXPECT_EQ(openInstance, opening.number());
}

TEST_F(SingleInstanceTest, AnOpeningFromInsideTheModalLoopReturnsAtOnce)
{
    qint64 openInstance = 0;
    int opened = 0;
    bool nestedHandedOver = false;
    // The lambda takes itself as a parameter because it cannot name itself, and it has to call
    // itself from inside the modal loop.
    auto openWindow = [&](auto &self) -> void {
        SingleInstance instance(openInstance);
        if (instance.handedOver()) {
            nestedHandedOver = true;
            return;
        }
        ++opened;
        QDialog window;
        instance.setWindow(&window);
        // Runs once exec() processes events, so the second call happens while the first window is
        // modal; reject() then ends the loop.
        QTimer::singleShot(0, &window, [&] {
            self(self);
            window.reject();
        });
        window.exec();
    };
    openWindow(openWindow);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(nestedHandedOver);
    EXPECT_EQ(openInstance, 0);
}
