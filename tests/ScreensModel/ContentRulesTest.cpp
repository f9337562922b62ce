/*
 * Calls the static content rules on small snapshots and rigs to check what the panel shows for a
 * given tab, pin, width and stub state. The rules return a value to compare, except acknowledge,
 * which writes into the rig's navigation state.
 */
#include <gtest/gtest.h>

#include "ScreensModel/ContentRules.h"
#include "support/ScreensFixture.h"
#include "support/ScreensRig.h"

namespace brindlecove {
namespace {

using namespace testing;

TEST(HUDContentRules, UnknownTabFallsBackToTheFirstPlace) {
    const auto snap = screensSnapshot({});
    EXPECT_EQ(ContentRules::shownPlace(snap, {"drawer"})->title, "Drawer");
    EXPECT_EQ(ContentRules::shownPlace(snap, {"attic"})->title, "Desk");
    // With no places there is nothing to fall back to, so the result is null and has to be checked
    // before use.
    EXPECT_EQ(ContentRules::shownPlace(screensSnapshot({}, {}, {}), {"desk"}), nullptr);
}

TEST(HUDContentRules, PinnedGroupShowsTheListOtherwiseTheHint) {
    const auto snap = screensSnapshot({liveRecord("a", liveState("done"), "bin")}, {project("P", {}, {"drawer"})});
    // P has no members: its pin is enough for a list here, while places()[3] gets one from its
    // single row.
    EXPECT_TRUE(ContentRules::showsList(snap, snap.places()[1]));   // pinned
    EXPECT_FALSE(ContentRules::showsList(snap, snap.places()[2]));  // neither
    EXPECT_TRUE(ContentRules::showsList(snap, snap.places()[3]));   // a row
}

TEST(HUDContentRules, NeedsAreAcknowledgedOnlyWhileTheListShows) {
    ScreensRig rig(screensSnapshot({liveRecord("w", liveState("waiting", 10))}));
    rig.window.setStub(true);
    // As a stub the window shows no list, so the waiting need stays unacknowledged; the same call
    // after setStub(false) records its keys under the place.
    ContentRules::acknowledge(rig.hud().snapshot(), rig.nav, rig.window);
    EXPECT_TRUE(rig.nav.acknowledged().empty());
    rig.window.setStub(false);
    ContentRules::acknowledge(rig.hud().snapshot(), rig.nav, rig.window);
    EXPECT_EQ(rig.nav.acknowledged().at("desk"), rig.hud().snapshot().needKeys("desk"));
}

TEST(HUDContentRules, PanelMenuItems) {
    using K = ContentRules::PanelMenuEntry::Kind;
    auto kinds = [](const std::vector<ContentRules::PanelMenuEntry>& menu) {
        std::vector<K> out;
        for (const auto& e : menu) out.push_back(e.kind);
        return out;
    };
    ScreensRig rig(screensSnapshot({}));
    EXPECT_EQ(kinds(ContentRules::panelMenu(rig.hud().snapshot(), rig.nav, rig.window)),
              (std::vector<K>{K::placeItems, K::separator, K::sessionLog, K::hide, K::quit}));
    // The width of 400 brings in Reset size. The unknown tab loses the place items together with
    // their separator, so the menu doesn't start with a divider.
    rig.window.resized(400);
    rig.nav.setTab({"attic"});
    const auto menu = ContentRules::panelMenu(rig.hud().snapshot(), rig.nav, rig.window);
    EXPECT_EQ(kinds(menu), (std::vector<K>{K::sessionLog, K::resetSize, K::hide, K::quit}));
    EXPECT_EQ(menu[0].title, "Session log");
    EXPECT_EQ(menu[1].title, "Reset size");
    EXPECT_EQ(menu[2].title, "Hide to tray");
    EXPECT_EQ(menu[3].title, "Quit Brindlecove");
}

TEST(HUDContentRules, GripLimitsTheLiveWidth) {
    // Widths are clamped to 260 through 900.
    EXPECT_EQ(ContentRules::gripDragged(100), 260);
    EXPECT_EQ(ContentRules::gripDragged(1200), 900);
    EXPECT_EQ(ContentRules::gripDragged(420), 420);
}

}  // namespace
}  // namespace brindlecove
