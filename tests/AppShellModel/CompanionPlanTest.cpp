/*
 * Checks plan(), which turns sessions, notices and the panel's geometry into the bubbles to show,
 * the home beside the panel and a line for the log. doneUnread() and notice() make the two halves
 * of a pair that plan() matches by session id and time, and inputs() puts them into a snapshot
 * with two places, Desk and Drawer. Sizes come from fixed lambdas, so positions can be worked out
 * by hand and no window is needed.
 */
#include "AppShellModel/CompanionPlan.h"

#include <gtest/gtest.h>

#include "support/ScreensModelFakes.h"

namespace brindlecove {
namespace {

using namespace CompanionPlanning;

// `since` must equal that of the notice with the same id, or the notice counts as stale. The
// default place is the Desk, the tab that inputs() shows.
SessionRecord doneUnread(const std::string& id, double since, const std::string& place = "desk") {
    SessionRecord r = testing::record(id);
    Live live;
    live.state = "done";
    live.unread = true;
    live.since = since;
    r.life = Life::live(live);
    r.place = PlaceID{place};
    r.title = id;
    return r;
}

// The title is "T" plus the id while the record's title is the bare id, so "Ta" in a result shows
// that the text came from the notice.
Notice notice(const std::string& id, double since) { return {id, "T" + id, "ready: " + id, since}; }

Inputs inputs(std::vector<SessionRecord> records, std::vector<Notice> notices) {
    Inputs in;
    PlaceInfo desk{PlaceID::desk, "Desk", "", std::nullopt, std::nullopt};
    PlaceInfo drawer{PlaceID{"drawer"}, "Drawer", "", std::nullopt, std::nullopt};
    std::vector<std::string> order;
    // The ids are collected before the records are moved into the Ledger below; afterwards the
    // vector can no longer be relied on.
    for (auto& r : records) order.push_back(r.id);
    in.snapshot = Snapshot(Ledger(std::move(records), order, {}, {}, {desk, drawer}, {}));
    in.notices = std::move(notices);
    in.panel = {1000, 500, 300, 400};  // far from the left edge: bubbles sit left and point right
    in.showing = "desk";
    in.eye = {270, 8, 20, 18};
    in.speechSize = [](const std::string&, const std::string&, bool) { return Size{230, 40}; };
    // With y pointing up, the panel's top is 500 + 400 = 900. A home 40 high that is level with it
    // starts at 860, and 52 to the left of the panel is 1000 - 52 = 948.
    in.homeSize = [](std::size_t) { return Size{40, 40}; };
    return in;
}

TEST(CompanionPlanTest, HiddenWhenTheCompanionMayNotShow) {
    Inputs in = inputs({doneUnread("a", 5)}, {notice("a", 5)});
    // The notice would be shown otherwise, so the empty plan is due to this flag alone.
    in.hidden = true;
    Plan p = plan(in);
    EXPECT_TRUE(p.hidden);
    EXPECT_TRUE(p.bubbles.empty());
    EXPECT_TRUE(p.pointedAt.empty());
}

TEST(CompanionPlanTest, FourActiveNoticesShowThreeAndTheHomeCountsTheFourth) {
    // The times 1 to 4 make "d" the newest and "a" the oldest, which is the one left over when
    // three bubbles are taken.
    Inputs in = inputs({doneUnread("a", 1), doneUnread("b", 2), doneUnread("c", 3), doneUnread("d", 4)},
                       {notice("a", 1), notice("b", 2), notice("c", 3), notice("d", 4)});
    in.rowFrames = {{"b", {0, 40, 300, 30}}, {"c", {0, 80, 300, 30}}, {"d", {0, 120, 300, 30}}};
    Plan p = plan(in);
    ASSERT_EQ(p.bubbles.size(), 3u);
    EXPECT_EQ(p.more, 1u);
    EXPECT_TRUE(p.homeVisible);
    EXPECT_TRUE(p.pointsRight);
    // Newest first in the log; "a" waits in the home.
    EXPECT_EQ(p.shown, "Td @row, Tc @row, Tb @row");
    EXPECT_EQ(p.pointedAt, (std::set<std::string>{"b", "c", "d"}));
    // Top to bottom by row.
    EXPECT_EQ(p.bubbles[0].notice.session, "b");
    EXPECT_EQ(p.bubbles[2].notice.session, "d");
    // The home: 52 left of the panel, level with its top.
    EXPECT_EQ(p.home, (Rect{948, 860, 40, 40}));
}

TEST(CompanionPlanTest, RowOutOfViewMovesTheBubbleToTheHeaderWithItsPlaceNamed) {
    Inputs in = inputs({doneUnread("a", 1, "drawer")}, {notice("a", 1)});
    in.rowFrames = {{"a", {0, 40, 300, 30}}};  // laid out, but the Drawer is not the shown tab
    Plan p = plan(in);
    ASSERT_EQ(p.bubbles.size(), 1u);
    EXPECT_FALSE(p.bubbles[0].atRow);
    EXPECT_EQ(p.bubbles[0].label, "Ta \u00B7 on the Drawer");
    // The key joins label, text and a flag, so a change in any of them gives another key.
    EXPECT_EQ(p.bubbles[0].key, "Ta \u00B7 on the Drawer|ready: a|true");
    EXPECT_EQ(p.shown, "Ta @home");
    EXPECT_FALSE(p.homeVisible);  // one shown, none waiting
}

TEST(CompanionPlanTest, ReadOrStaleNoticesAreNotShown) {
    SessionRecord read = doneUnread("a", 1);
    // std::get throws if the record is not live; doneUnread() makes sure that it is.
    std::get<Live>(read.life.value).unread = false;
    // "a" matches in time but has been read; "b" is unread, but its session says 2 and its notice
    // 1. Each fails one condition only.
    Inputs in = inputs({read, doneUnread("b", 2)}, {notice("a", 1), notice("b", 1)});
    Plan p = plan(in);
    EXPECT_TRUE(p.bubbles.empty());
    EXPECT_TRUE(p.homeVisible);  // the resting lantern
    EXPECT_EQ(p.shown, "");
    EXPECT_EQ(logLine(p.shown), "showing: nothing");
}

TEST(CompanionPlanTest, StoredHomeNeedsTwoNumbers) {
    // Negative and fractional numbers are kept. A short array, a string, a non-number or no value
    // at all gives the default, and the last line checks that storedHome() writes what
    // homeOffset() reads.
    EXPECT_EQ(homeOffset(Json::array({10, -4.5})), (Point{10, -4.5}));
    EXPECT_EQ(homeOffset(Json::array({10})), kDefaultHome);
    EXPECT_EQ(homeOffset(Json("text")), kDefaultHome);
    EXPECT_EQ(homeOffset(Json::array({"a", 1})), kDefaultHome);
    EXPECT_EQ(homeOffset(std::nullopt), kDefaultHome);
    EXPECT_EQ(homeOffset(storedHome({3, 7})), (Point{3, 7}));
}

}  // namespace
}  // namespace brindlecove
