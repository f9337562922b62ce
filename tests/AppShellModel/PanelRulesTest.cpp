/*
 * Checks the rules for the panel's modes and for placing things around it. Most are plain
 * functions from values to a value; toggleHidden(), reveal() and toggleSkittish() change a
 * HUDWindow, here with settings in memory. Panel and screen rectangles have y pointing up, while
 * controls inside the panel are measured down from its top, so the expected values turn one into
 * the other. Functions that take an optional screen must also work without one.
 */
#include "AppShellModel/PanelRules.h"

#include <gtest/gtest.h>

#include "WindowFeature/HUDWindow.h"
#include "support/WindowFeatureFakes.h"

namespace brindlecove {
namespace {

using namespace PanelRules;
using testing::MemoryWindowSettings;

TEST(PanelRulesTest, ShowHideTurnsAModeOffBeforeItHidesOrShows) {
    // Invisible is looked at first, then skittish, and only then the panel's visibility. SetHidden
    // carries the new state: a visible panel gives true, a hidden one false.
    EXPECT_EQ(hiddenToggle(true, true, true), HiddenToggle(TurnInvisibleOff{}));
    EXPECT_EQ(hiddenToggle(false, true, true), HiddenToggle(TurnSkittishOff{}));
    EXPECT_EQ(hiddenToggle(false, false, true), HiddenToggle(SetHidden{true}));
    EXPECT_EQ(hiddenToggle(false, false, false), HiddenToggle(SetHidden{false}));

    MemoryWindowSettings settings;
    HUDWindow window(settings);
    window.setInvisible(true);
    // The first call only ends invisible mode and leaves the panel shown; the second one hides it.
    toggleHidden(window, true);
    EXPECT_FALSE(window.invisible());
    EXPECT_FALSE(window.hidden());
    toggleHidden(window, true);
    EXPECT_TRUE(window.hidden());
}

TEST(PanelRulesTest, RevealBringsAStubbedHiddenInvisiblePanelBackExpanded) {
    MemoryWindowSettings settings;
    HUDWindow window(settings);
    // All three flags are set, since clearing just one or two would still leave the panel out of
    // sight or folded.
    window.setStub(true);
    window.setHidden(true);
    window.setInvisible(true);
    reveal(window);
    EXPECT_FALSE(window.invisible());
    EXPECT_FALSE(window.hidden());
    EXPECT_FALSE(window.stub());
    // A fleeing panel comes back too: without a tray icon and the S key, a second start is the way out.
    window.setSkittish(true);
    reveal(window);
    EXPECT_FALSE(window.skittish());
}

TEST(PanelRulesTest, SkittishNoteNamesOnlyTheWaysOutThatExist) {
    const std::string fades = "The HUD fades when your mouse is over it and comes back when you move away. ";
    // An empty key stands for a hot key that does not work. With neither key nor tray, starting
    // the app again is the way out, which relies on reveal() ending skittish mode.
    const struct {
        std::string key;
        bool tray;
        std::string rest;
    } cases[] = {
        {"Ctrl+Alt+Super+S", true, "Press Ctrl+Alt+Super+S again, or use the tray icon, to turn skittish mode off."},
        {"Ctrl+Alt+Super+S", false, "Press Ctrl+Alt+Super+S again to turn skittish mode off."},
        {"", true, "Use the tray icon to turn skittish mode off."},
        {"", false, "Start Brindlecove again to turn skittish mode off."},
    };
    for (const auto& c : cases) EXPECT_EQ(skittishNote(c.key, c.tray), fades + c.rest) << c.key << c.tray;
}

TEST(PanelRulesTest, SkittishItemDoesNothingWhileThePanelIsHidden) {
    MemoryWindowSettings settings;
    HUDWindow window(settings);
    // The second argument tells whether the panel is visible; with false the mode stays as it was.
    toggleSkittish(window, false);
    EXPECT_FALSE(window.skittish());
    toggleSkittish(window, true);
    EXPECT_TRUE(window.skittish());
}

TEST(PanelRulesTest, FaintPanelsLetTheMouseThrough) {
    // Opacity and letting the mouse through change together: a faint panel must not catch clicks
    // meant for what lies beneath it.
    EXPECT_EQ(look(true), (Look{0.15, true}));
    EXPECT_EQ(look(false), (Look{1.0, false}));
}

TEST(PanelRulesTest, ShowButtonSitsCentredOnTheEye) {
    // Panel at (100, 500) 300x60, y up; eye 20x18 at (250, 10) inside, y down.
    Rect frame = showButtonFrame({100, 500, 300, 60}, {250, 10, 20, 18});
    // The eye's centre is 100 + 250 + 10 = 360 across and 10 + 9 = 19 below the panel's top at
    // 560, so 541. Taking off half of the 26 wide button gives (347, 528).
    EXPECT_EQ(frame, (Rect{100 + 260 - 13, 560 - 19 - 13, 26, 26}));
}

TEST(PanelRulesTest, TooltipGoesBelowItsControlOrAboveNearTheBottomAndStaysOnScreen) {
    const Rect screen{0, 0, 1000, 800};
    // Control 40x20 at (10, 10) in a panel at (500, 600) 300x100.
    Rect below = tipFrame({500, 600, 300, 100}, {10, 10, 40, 20}, {60, 16}, screen);
    // The panel's top is 700 and the control ends 30 below it, at 670. A gap of 4 and the tip's
    // height of 16 lead to 650.
    EXPECT_EQ(below, (Rect{500, 700 - 30 - 4 - 16, 60, 16}));
    // Near the bottom: above the control.
    Rect above = tipFrame({500, 0, 300, 40}, {10, 10, 40, 20}, {60, 16}, screen);
    // Below the control the tip would start at 40 - 30 - 4 - 16 = -10, off the screen. It goes 4
    // above the control's top at 30 instead, to 34.
    EXPECT_EQ(above.y, 40 - 10 + 4);
    // Near the right edge: pushed left.
    Rect right = tipFrame({900, 600, 100, 100}, {80, 10, 20, 20}, {200, 16}, screen);
    // The control starts at 980, where a tip 200 wide would end at 1180; the screen's edge moves
    // it back to 1000 - 200.
    EXPECT_EQ(right.x, 800);
    // No screen: nothing limits it.
    Rect free = tipFrame({500, 0, 300, 40}, {10, 10, 40, 20}, {60, 16}, std::nullopt);
    EXPECT_EQ(free.y, 40 - 30 - 4 - 16);
}

TEST(PanelRulesTest, UndoToastHangsUnderThePanelOrAboveAtTheBottom) {
    const Rect screen{0, 0, 1000, 800};
    // The right edges line up: 600 + 300 - 120 = 780. Below the panel there is a gap of 6: 400 - 6
    // - 30 = 364.
    EXPECT_EQ(toastOrigin({600, 400, 300, 100}, {120, 30}, screen), (Point{780, 364}));
    // Below would be 10 - 36 = -26, off the screen, so the toast sits 6 above the panel's top at
    // 110.
    EXPECT_EQ(toastOrigin({600, 10, 300, 100}, {120, 30}, screen), (Point{780, 116}));
    // Lining up the right edges would give -50 + 100 - 120 = -70, which is held at the screen's
    // left edge.
    EXPECT_EQ(toastOrigin({-50, 400, 100, 100}, {120, 30}, screen).x, 0);
    // A panel from the bottom of the usable screen to its top: no room either
    // side, so the toast sits just inside the panel's bottom edge.
    const Rect tall{600, 25, 300, 850};
    // Below would be 25 - 36 = -11 and above would start at 881, past the area's top at 875. What
    // remains is 6 inside the bottom: 25 + 6 = 31.
    EXPECT_EQ(toastOrigin(tall, {120, 30}, Rect{0, 25, 1440, 850}), (Point{780, 31}));
    // The panel reaching below the usable area: inside the area's bottom instead.
    EXPECT_EQ(toastOrigin({600, -40, 300, 915}, {120, 30}, Rect{0, 25, 1440, 850}), (Point{780, 31}));
}

TEST(PanelRulesTest, LiveResizeKeepsTheHeightAndTheHudIsSixNarrower) {
    // The first size is the present one, the second the proposed one. The width stays at 400
    // either way; the proposed height is taken only when the flag is true.
    EXPECT_EQ(willResize({400, 300}, {350, 120}, true), (Size{400, 120}));
    EXPECT_EQ(willResize({400, 300}, {350, 120}, false), (Size{400, 300}));
    EXPECT_EQ(hudWidth(356), 350);
}

TEST(PanelRulesTest, RoomAndFirstPosition) {
    // Room is measured from the panel's top down to the bottom of the usable area: 300 + 100 - 25
    // = 375.
    EXPECT_EQ(room({0, 300, 300, 100}, Rect{0, 25, 1000, 800}), 375);
    EXPECT_EQ(room({0, 300, 300, 100}, std::nullopt), std::nullopt);
    // The first position is 320 from the right edge (1440 - 1120) and 20 below the top (875 -
    // 855).
    EXPECT_EQ(firstTopLeft({0, 0, 1440, 875}), (Point{1120, 855}));
}

TEST(PanelRulesTest, FledPanelSettlesOnlyAfterStayingOutside) {
    // The first argument is whether the mouse is inside, the second whether settling is already
    // scheduled. Inside cancels in both cases; outside, a pending one is kept and not started
    // again, so the wait is not prolonged.
    EXPECT_EQ(settleStep(true, true), SettleStep::cancel);
    EXPECT_EQ(settleStep(true, false), SettleStep::cancel);
    EXPECT_EQ(settleStep(false, false), SettleStep::schedule);
    EXPECT_EQ(settleStep(false, true), SettleStep::keep);
}

TEST(PanelRulesTest, FlipIsItsOwnInverse) {
    Rect r{10, 20, 30, 40};
    EXPECT_EQ(flipped(flipped(r)), r);
    // The rectangle spans y from 20 to 60. Flipped it spans -60 to -20, so its old lower edge
    // becomes the upper one with the sign changed.
    EXPECT_EQ(flipped(r).maxY(), -20);
}

}  // namespace
}  // namespace brindlecove
