#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ScreensModel/HeaderRules.h"
#include "support/ScreensFixture.h"
#include "support/ScreensRig.h"

namespace brindlecove {
namespace {

using namespace testing;

// Eight points per character, whatever the size and weight.
double eightPerChar(const std::string& text, double, bool) { return 8.0 * static_cast<double>(text.size()); }

TEST(HeaderFit, AllTabsShowWhenTheyFit) {
    // The 18 is three gaps of 6 between four tabs. As everything fits, the 44 for "More" is not
    // taken from the room.
    const auto f = TabFit::fit({60, 60, 60, 40}, 0, 244, 44);  // 220 + 18 = 238
    EXPECT_EQ(f.shown, (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_FALSE(f.more());
    EXPECT_TRUE(TabFit::fit({}, std::nullopt, 0, 44).shown.empty());
}

TEST(HeaderFit, FittingStopsAtTheFirstTabThatDoesNotFit) {
    const std::vector<double> widths{60, 70, 80, 50};  // Desk, Drawer, Cabinet, Bin
    struct Case {
        std::optional<std::size_t> selected;
        std::vector<std::size_t> shown;
        std::vector<std::size_t> hidden;
    };
    // All four tabs need 260 + 18 = 278, over 244, so "More" takes its 44. Desk, Drawer and
    // Cabinet with two gaps make 222, too much beside it. Desk, Drawer and Bin make 192, and with
    // another gap and "More" 242, which fits once Bin is selected and placed first.
    const Case cases[] = {
        {0, {0, 1}, {2, 3}},        // Bin would fit but the fitting has stopped at Cabinet
        {3, {0, 1, 3}, {2}},        // the selected Bin comes first, order kept after
        {std::nullopt, {0, 1}, {2, 3}},
    };
    for (const auto& c : cases) {
        const auto f = TabFit::fit(widths, c.selected, 244, 44);
        EXPECT_EQ(f.shown, c.shown);
        EXPECT_EQ(f.hidden, c.hidden);
    }
    // A selected tab wider than the room still shows; every other goes under "More".
    const auto wide = TabFit::fit({60, 400, 80}, 1, 244, 44);
    EXPECT_EQ(wide.shown, (std::vector<std::size_t>{1}));
    EXPECT_EQ(wide.hidden, (std::vector<std::size_t>{0, 2}));
}

TEST(HeaderFit, WidthsRoundUpAndAddTheirPieces) {
    // At size 13 a character is 6.5 wide, or 7.25 in bold, so "Desk" gives 26 and 29. Using
    // different factors shows whether the bold flag reaches the measuring function.
    auto measure = [](const std::string& text, double size, bool bold) {
        return (bold ? 7.25 : 6.5) * static_cast<double>(text.size()) * size / 13;
    };
    EXPECT_EQ(TabFit::width("Desk", false, 1, measure), 26);
    EXPECT_EQ(TabFit::width("Desk", true, 1, measure), 29);
    // "More": its title at 1.25 (32.5, rounded up) and 14k.
    EXPECT_EQ(TabFit::moreWidth(1.25, measure), 33 + 17.5);
    // unread 1 and working 2: (3 + 6 + ceil(6)) + (3 + 15 + ceil(6)) + 8.
    const std::vector<TabStatus::Count> summary{{TabStatus::Kind::unread, 1}, {TabStatus::Kind::working, 2}};
    // The two pieces are 15 and 24 wide, and the 8 between them brings the sum to 47.
    EXPECT_EQ(TabFit::summaryWidth(summary, 1, measure), 47);
    // An empty summary takes no width, not even a gap.
    EXPECT_EQ(TabFit::summaryWidth({}, 1, measure), 0);
}

TEST(HeaderRules, StatusSummaryCountsByKind) {
    // A flagged session counts as unread even while it waits, which is why the result has two
    // unread and no waiting.
    auto flaggedWaiting = liveRecord("f", liveState("waiting"));
    flaggedWaiting.flagged = true;
    auto unread = liveRecord("u", liveState("done"));
    std::get<Live>(unread.life.value).unread = true;
    // An ambient session is left out of the counts, so working stays at 2 although three records
    // are working.
    auto ambient = liveRecord("a", liveState("working"));
    std::get<Live>(ambient.life.value).ambient = true;
    const std::vector<SessionRecord> records{unread,
                                             flaggedWaiting,
                                             liveRecord("w1", liveState("working")),
                                             liveRecord("w2", liveState("working")),
                                             liveRecord("s", liveState("shell")),
                                             liveRecord("d", liveState("done")),
                                             ambient,
                                             endedRecord("e", 10)};
    using K = TabStatus::Kind;
    EXPECT_EQ(TabStatus::counts(records),
              (std::vector<TabStatus::Count>{{K::unread, 2}, {K::working, 2}, {K::shell, 1}}));
}

// Puts a waiting and a working session on the desk, and a waiting and an ended one in the bin.
// Drawer and cabinet stay empty.
struct HeaderFixture : ::testing::Test {
    HeaderFixture()
        : rig(screensSnapshot({liveRecord("w", liveState("waiting", 100)), liveRecord("x", liveState("working")),
                               liveRecord("b", liveState("waiting", 200), "bin"), endedRecord("e", 5, false, false, "bin")})) {}
    // Builds fresh rules on each call, so a test can change the navigation or window and see the
    // effect in its next line.
    HeaderRules rules() { return HeaderRules(rig.hud().snapshot(), rig.nav, rig.window, 1, eightPerChar); }
    // The order is desk, drawer, cabinet, bin.
    const PlaceInfo& place(std::size_t i) { return rig.hud().snapshot().places()[i]; }
    ScreensRig rig;
};

TEST_F(HeaderFixture, LabelsCountEveryRowOfThePlace) {
    EXPECT_EQ(rules().label(place(0)), "Desk 2");
    // An empty place shows its title alone, without a zero.
    EXPECT_EQ(rules().label(place(1)), "Drawer");
    EXPECT_EQ(rules().label(place(3)), "Bin 2");  // live and dormant alike
}

TEST_F(HeaderFixture, BadgesCountUnseenNeedsExceptOnTheTabOnScreen) {
    EXPECT_EQ(rules().tab(place(0)).alert, 0);  // the Desk is seen
    EXPECT_EQ(rules().tab(place(3)).alert, 1);
    // Acknowledging the bin's current needs clears its badge without opening the tab.
    rig.nav.acknowledge(rig.hud().snapshot().needKeys("bin"), "bin");
    EXPECT_EQ(rules().tab(place(3)).alert, 0);
    // The desk is still the selected tab here, but its waiting session counts as unseen once the
    // panel is folded.
    rig.window.setStub(true);  // a minimized panel sees no tab
    EXPECT_EQ(rules().tab(place(0)).alert, 1);
}

TEST_F(HeaderFixture, MinimizedDeskShowsItsSummaryInsteadOfItsNumber) {
    EXPECT_TRUE(rules().summary("desk").empty());
    rig.window.setStub(true);
    using K = TabStatus::Kind;
    EXPECT_EQ(rules().summary("desk"), (std::vector<TabStatus::Count>{{K::waiting, 1}, {K::working, 1}}));
    // The bin has a waiting session too, but it is not the tab on screen and gets no summary.
    EXPECT_TRUE(rules().summary("bin").empty());
    // Summary (3+8+8) + (3+15+8) + 8 + 8, "Desk" 32, padding 12.
    EXPECT_EQ(rules().tabWidth(place(0), false), 53 + 8 + 32 + 12);
}

TEST_F(HeaderFixture, TabWidthAddsTheNumber) {
    // The "2" is 8 wide, followed by a gap of 3, "Bin" at 24 and padding of 12, 47 in all. The
    // empty drawer in the next line has neither number nor gap.
    EXPECT_EQ(rules().tabWidth(place(3), true), 8 + 3 + 24 + 12);
    EXPECT_EQ(rules().tabWidth(place(1), false), 48 + 12);
}

TEST_F(HeaderFixture, NarrowPanelPutsTabsUnderMoreWithTheirBadges) {
    // The four tabs are 55, 60, 68 and 47 wide, which with gaps makes 248, so some must move under
    // "More".
    rig.window.resizing(260);  // room 160
    const auto layout = rules().layout();
    std::vector<std::string> shown;
    for (const auto& t : layout.shown) shown.push_back(t.title);
    ASSERT_FALSE(layout.hidden.empty());
    EXPECT_EQ(shown.front(), "Desk");
    EXPECT_EQ(layout.hidden.back().title, "Bin");
    // The bin's badge would vanish with its tab, so "More" carries it.
    EXPECT_EQ(layout.moreAlert, 1);
}

TEST_F(HeaderFixture, SelectingFoldsTheTabOnScreenAndOpensAnyOther) {
    // The desk is already on screen, so choosing it folds the panel, and choosing it again unfolds
    // it.
    selectTab(place(0), rig.nav, rig.window);
    EXPECT_TRUE(rig.window.stub());
    selectTab(place(0), rig.nav, rig.window);
    EXPECT_FALSE(rig.window.stub());
    // Folding first shows that choosing another tab both switches to it and opens the panel.
    rig.window.setStub(true);
    selectTab(place(2), rig.nav, rig.window);
    EXPECT_EQ(rig.nav.tab().place, PlaceID("cabinet"));
    EXPECT_FALSE(rig.window.stub());
}

TEST(HeaderHintsTest, ExactTexts) {
    EXPECT_EQ(HeaderHints::hideTip(nullptr), "Hide to tray  Ctrl+Alt+Super+H");
    EXPECT_EQ(HeaderHints::stub(Expanded{}, nullptr), "Minimize  Ctrl+Alt+Super+M");
    EXPECT_EQ(HeaderHints::stub(Minimized{}, nullptr), "Expand  Ctrl+Alt+Super+M");
    EXPECT_STREQ(HeaderHints::eyeSymbol(true), "hare");
    EXPECT_STREQ(HeaderHints::eyeSymbol(false), "eye.slash");
}

TEST(HeaderEye, OptionChoosesSkittish) {
    ScreensRig rig;
    eyeClicked(false, rig.window);
    EXPECT_TRUE(rig.window.invisible());
    // The two modes exclude each other: turning on skittish also ends the invisible mode set by
    // the plain click.
    eyeClicked(true, rig.window);
    EXPECT_TRUE(rig.window.skittish());
    EXPECT_FALSE(rig.window.invisible());
}

}  // namespace
}  // namespace brindlecove
