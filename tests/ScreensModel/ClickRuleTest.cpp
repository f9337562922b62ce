/*
 * Sends a press at (10, 10) and a release through a new ClickRule per table row. The rule must be
 * disarmed after each release, click or not, so a refused press can't carry over into the next.
 */
#include "ScreensModel/ClickRule.h"

#include <gtest/gtest.h>

namespace brindlecove {
namespace {

TEST(ClickGlowRule, PressAndReleaseMakeAClick) {
    struct Case {
        const char* what;
        int clicks;
        bool control;
        bool pressInside;
        Point release;
        bool releaseInside;
        bool covered;
        bool fires;
    };
    // Each refusal changes one input of the plain click, so a failing row points at one condition.
    const Case cases[] = {
        {"plain click", 1, false, true, {10, 10}, true, false, true},
        {"moved 3.9", 1, false, true, {13.9, 10}, true, false, true},
        {"moved 4: a drag", 1, false, true, {14, 10}, true, false, false},
        {"control click", 1, true, true, {10, 10}, true, false, false},
        {"second press of a double click", 2, false, true, {10, 10}, true, false, false},
        {"pressed outside", 1, false, false, {10, 10}, true, false, false},
        {"released outside", 1, false, true, {10, 10}, false, false, false},
        {"on a control", 1, false, true, {10, 10}, true, true, false},
    };
    for (const auto& c : cases) {
        ClickRule rule;
        rule.down(c.clicks, c.control, {10, 10}, c.pressInside);
        EXPECT_EQ(rule.up(c.release, c.releaseInside, [&] { return c.covered; }), c.fires) << c.what;
        EXPECT_FALSE(rule.armed()) << c.what;
    }
    ClickRule idle;
    // No press came first, so the release is refused without a covered check being supplied.
    EXPECT_FALSE(idle.up({0, 0}, true, {}));
}

}  // namespace
}  // namespace brindlecove
