/*
 * Checks a tooltip that waits while the pointer rests on a control and then publishes its text and
 * frame to the window. The wait runs on a manual clock, and the steps used here place it above 0.4
 * s and at no more than 0.6 s. All tooltips of a window share one published tip, so much of the
 * checking is about who may clear it.
 */
#include "ScreensModel/Tooltip.h"

#include <gtest/gtest.h>

#include "support/ManualExecutor.h"
#include "support/WindowFeatureFakes.h"

namespace brindlecove {
namespace {

struct TipRig {
    testing::MemoryWindowSettings store;
    HUDWindow window{store};
    ManualExecutor main;
    ExecutorScheduler scheduler{main};

    std::optional<std::string> shown() const {
        if (!window.tip()) return std::nullopt;
        return window.tip()->text;
    }
};

TEST(TooltipTest, LeavingBeforeTheDelay_PublishesNothing) {
    TipRig t;
    Tooltip tip("New session", t.window, t.scheduler);
    tip.hover(true);
    t.main.advance(0.5);
    tip.hover(false);
    t.main.advance(1);
    EXPECT_FALSE(t.window.tip());
}

TEST(TooltipTest, Resting_PublishesTheFrameMeasuredAtThatMoment) {
    TipRig t;
    Tooltip tip("New session", t.window, t.scheduler);
    tip.measured({10, 10, 20, 20});
    tip.hover(true);
    t.main.advance(0.3);
    // The control moves halfway through the wait; the tip must carry the later frame, so the frame
    // is read on publishing, not on hover.
    tip.measured({40, 10, 20, 20});
    t.main.advance(0.3);
    ASSERT_TRUE(t.window.tip());
    EXPECT_EQ(*t.window.tip(), Tip("New session", Rect{40, 10, 20, 20}));
    EXPECT_FALSE(tip.waiting());
    tip.hover(false);
    EXPECT_FALSE(t.window.tip());
}

TEST(TooltipTest, AClickWhileWaiting_CancelsTheTip) {
    TipRig t;
    Tooltip tip("New session", t.window, t.scheduler);
    tip.hover(true);
    tip.withdraw();
    t.main.advance(1);
    EXPECT_FALSE(t.window.tip());
}

TEST(TooltipTest, ANewHover_RestartsTheWait) {
    TipRig t;
    Tooltip tip("New session", t.window, t.scheduler);
    tip.hover(true);
    t.main.advance(0.4);
    tip.hover(false);
    tip.hover(true);
    t.main.advance(0.4);  // the first wait's time has passed, but it was cancelled
    EXPECT_FALSE(t.window.tip());
    t.main.advance(0.2);
    EXPECT_EQ(t.shown(), "New session");
}

TEST(TooltipTest, OnlyItsOwnTextIsCleared) {
    TipRig t;
    Tooltip a("Start a session", t.window, t.scheduler);
    Tooltip b("Start in a folder", t.window, t.scheduler);
    Tooltip twin("Start a session", t.window, t.scheduler);
    a.hover(true);
    t.main.advance(0.6);
    b.hover(true);
    // B is already waiting, and its wait must survive A clearing the tip.
    a.hover(false);  // A's tip goes when the pointer leaves A
    EXPECT_FALSE(t.window.tip());
    t.main.advance(0.6);
    EXPECT_EQ(t.shown(), "Start in a folder");
    a.withdraw();  // a menu opens: A has nothing shown, B's tip stays
    EXPECT_EQ(t.shown(), "Start in a folder");
    b.withdraw();
    EXPECT_FALSE(t.window.tip());

    a.hover(true);
    t.main.advance(0.6);
    // Ownership goes by text, not by object: the twin was never hovered, yet it clears the tip A
    // published.
    twin.hover(false);  // the same text shares the tip
    EXPECT_FALSE(t.window.tip());
}

TEST(TooltipTest, AGoneControl_LeavesItsWaitHarmless) {
    TipRig t;
    {
        Tooltip tip("New session", t.window, t.scheduler);
        // The tooltip is destroyed with its wait still queued, so the queued task must notice that
        // and publish nothing.
        tip.hover(true);
    }
    t.main.advance(1);
    EXPECT_FALSE(t.window.tip());
}

}  // namespace
}  // namespace brindlecove
