/*
 * Feeds plain pointer events to three small state machines: one tells a click on a tab from a
 * move, one starts a move from an area press, and one turns pointer travel into a width. Each
 * needs an accepted press first; without it, later events give none, false or std::nullopt. A
 * release ends the gesture.
 */
#include "ScreensModel/GrabRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace brindlecove {
namespace {

using Outcome = TabGrabRule::Outcome;

TEST(TabGrabRuleTest, TellsAClickFromAMove) {
    // Each case: a press at (0,0), the pointer's moves, then the end: a release or the wait running out.
    enum class End { release, expiredHeld, expiredLetGo };
    struct Case {
        const char* what;
        std::vector<Point> moves;
        End end;
        Outcome outcome;
    };
    // Distance is measured straight from the press: (3, 4) is 5 away and moves the panel, while
    // (0, 4) is 4 away and still a click. ClickRule already calls 4 a drag.
    const Case cases[] = {
        {"released at once", {}, End::release, Outcome::click},
        {"held still for the whole wait", {}, End::expiredHeld, Outcome::move},
        {"let go unseen before the wait ran out", {}, End::expiredLetGo, Outcome::click},
        {"moved 3 points and released", {{3, 0}}, End::release, Outcome::click},
        {"moved exactly 4 points and released", {{0, 4}}, End::release, Outcome::click},
        {"moved 5 points", {{1, 1}, {3, 4}}, End::release, Outcome::move},
    };
    for (const auto& c : cases) {
        TabGrabRule rule;
        ASSERT_TRUE(rule.press(true, false, {0, 0})) << c.what;
        Outcome outcome = Outcome::none;
        for (Point at : c.moves) {
            if (Outcome o = rule.moved(at); o != Outcome::none) outcome = o;
        }
        if (outcome == Outcome::none) {
            // Reached when no move has decided the outcome. A wait that runs out means a move if
            // the button is still held, and a click if it was let go.
            outcome = c.end == End::release ? rule.released() : rule.expired(c.end == End::expiredHeld);
        } else {
            // Once the panel moves, neither the release nor the wait is a click.
            EXPECT_EQ(rule.released(), Outcome::none) << c.what;
            EXPECT_EQ(rule.expired(false), Outcome::none) << c.what;
        }
        EXPECT_EQ(outcome, c.outcome) << c.what;
        EXPECT_FALSE(rule.waiting()) << c.what;
    }
}

TEST(TabGrabRuleTest, RightAndControlClicksGoThroughToTheMenu) {
    TabGrabRule rule;
    EXPECT_FALSE(rule.press(false, false, {0, 0}));
    EXPECT_FALSE(rule.press(true, true, {0, 0}));
    // The refused presses left nothing waiting, so even a 20 point move has no effect.
    EXPECT_EQ(rule.released(), Outcome::none);
    EXPECT_EQ(rule.moved({20, 0}), Outcome::none);
}

TEST(AreaGrabTest, DoubleClicksActAndOtherPressesMoveOncePerPress) {
    AreaGrab grab;
    EXPECT_EQ(grab.press(false, 1, false, {}), AreaGrab::Press::pass);
    EXPECT_EQ(grab.press(true, 1, true, {}), AreaGrab::Press::pass);
    EXPECT_FALSE(grab.moved());
    EXPECT_EQ(grab.press(true, 2, false, {}), AreaGrab::Press::doubleClick);
    EXPECT_EQ(grab.press(true, 1, false, {5, 6}), AreaGrab::Press::armed);
    EXPECT_EQ(grab.pressedAt(), (Point{5, 6}));
    // The first movement after an armed press reports true so the move starts once; later ones
    // report false until a new press.
    EXPECT_TRUE(grab.moved());
    EXPECT_FALSE(grab.moved());
    grab.released();
    EXPECT_FALSE(grab.moving());
    EXPECT_FALSE(grab.moved());
}

TEST(WidthGripRuleTest, TheWidthFollowsThePointerLeftwards) {
    WidthGripRule rule;
    EXPECT_EQ(rule.dragged(10), std::nullopt);
    EXPECT_EQ(rule.released(), std::nullopt);
    rule.press(500, 350);
    // The width is the one at the press plus the leftward travel since then: 350 + (500 - 490) =
    // 360. It is not added up from event to event.
    EXPECT_EQ(rule.dragged(490), 360);
    EXPECT_EQ(rule.dragged(470), 380);  // 30 points left of the press
    EXPECT_EQ(rule.released(), 380);
    EXPECT_FALSE(rule.dragging());
    rule.press(500, 350);
    EXPECT_EQ(rule.released(), 350);  // no movement: the width at the press
}

}  // namespace
}  // namespace brindlecove
