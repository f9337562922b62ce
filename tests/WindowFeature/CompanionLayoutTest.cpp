/*
 * Checks the choosing of notes and the placing of bubbles beside the HUD, by passing literal
 * values in and comparing exact results. Notes are filtered against a ledger snapshot and capped;
 * bubbles are placed from a row or header frame and spread apart where they overlap. Two y axes
 * meet here: panel and bubble rects grow upwards from their bottom edge, while row and header
 * frames count down from the panel's top.
 */
#include "WindowFeature/CompanionLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace brindlecove {
namespace {

namespace CL = CompanionLayout;

// The filter reads a note only through the two lambdas it is given, so a plain struct will do.
struct Note {
    std::string session;
    double since;
};

SessionRecord liveRecord(std::string id, std::string state, bool unread, double since) {
    SessionRecord r;
    r.id = std::move(id);
    r.place = PlaceID::desk;
    Live live;
    live.state = std::move(state);
    live.unread = unread;
    live.since = since;
    r.life = Life::live(live);
    return r;
}

// A note stays only while its session is live, done and unread, and its time has not fallen behind
// the session's. "newer" drops out on time alone: its session has moved on to 45 while the note
// still says 44.
TEST(CompanionLayoutTest, Active_KeepsUnreadDoneTurnsNewestFirst) {
    SessionRecord ended;
    ended.id = "ended";
    ended.life = Life::ended(50);
    const Ledger ledger(
        {liveRecord("a", "done", true, 10), liveRecord("b", "done", true, 20),
         liveRecord("c", "done", true, 30), liveRecord("newer", "done", true, 45),
         liveRecord("read", "done", false, 40), liveRecord("working", "working", true, 41), ended},
        {"a", "b", "c", "newer", "read", "working"}, {"ended"}, {}, {}, {});
    const Snapshot snapshot(ledger);
    // The notes run oldest first, so getting c, b, a back proves a sort. "ended" carries the
    // matching time 50, so time is not what rules it out, and "gone" has no record at all.
    const std::vector<Note> notes = {{"a", 10},    {"b", 20},       {"c", 30},     {"newer", 44},
                                     {"read", 40}, {"working", 41}, {"ended", 50}, {"gone", 5}};
    auto kept = CL::active(
        notes, snapshot, [](const Note& n) { return n.session; }, [](const Note& n) { return n.since; });
    std::vector<std::string> ids;
    for (const auto& n : kept) ids.push_back(n.session);
    EXPECT_EQ(ids, (std::vector<std::string>{"c", "b", "a"}));
}

TEST(CompanionLayoutTest, CapAndHome) {
    const std::vector<int> four = {1, 2, 3, 4};
    auto c = CL::cap(four, 3);
    EXPECT_EQ(c.shown, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(c.more, 1u);
    // Home shows when something is left over or when nothing is shown at all, but not when the
    // list fits exactly.
    EXPECT_TRUE(CL::homeShows(c.shown.size(), c.more));
    auto exact = CL::cap(std::vector<int>{1, 2, 3}, 3);
    EXPECT_EQ(exact.shown.size(), 3u);
    EXPECT_EQ(exact.more, 0u);
    EXPECT_FALSE(CL::homeShows(exact.shown.size(), exact.more));
    EXPECT_TRUE(CL::homeShows(0, 0));
    EXPECT_EQ(CL::cap(four, 0).more, 4u);
}

TEST(CompanionLayoutTest, PointsRight_OnlyWithRoomForABubbleAndMargin) {
    EXPECT_TRUE(CL::pointsRight({400, 0, 350, 500}, 0));
    EXPECT_FALSE(CL::pointsRight({310, 0, 350, 500}, 0));
    EXPECT_FALSE(CL::pointsRight({300, 0, 350, 500}, 0));
    // Distance counts, not x alone: 1700 - 1440 leaves 260, less than the 272 wide bubble used
    // below.
    EXPECT_FALSE(CL::pointsRight({1700, 0, 350, 500}, 1440));
}

TEST(CompanionLayoutTest, Row_OnlyWhollyVisibleRowsOfTheShownTab) {
    // Comparisons with NaN are false, so the check must accept rows that are inside; one that
    // rejects rows found outside would keep this one.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::optional<Rect> frame;
        std::optional<PlaceID> place;
        bool kept;
    };
    // The height is 400 and both edges are inclusive: 370 + 30 = 400 is kept, 371 + 30 = 401 is
    // not.
    const Case cases[] = {
        {"visible", Rect{0, 40, 300, 30}, PlaceID::desk, true},
        {"touching the top", Rect{0, 0, 300, 30}, PlaceID::desk, true},
        {"touching the bottom", Rect{0, 370, 300, 30}, PlaceID::desk, true},
        {"scrolled above", Rect{0, -1, 300, 30}, PlaceID::desk, false},
        {"below the panel", Rect{0, 371, 300, 30}, PlaceID::desk, false},
        {"another place", Rect{0, 40, 300, 30}, PlaceID::bin, false},
        {"no place", Rect{0, 40, 300, 30}, std::nullopt, false},
        {"no frame", std::nullopt, PlaceID::desk, false},
        {"not a number", Rect{0, nan, 300, 30}, PlaceID::desk, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CL::row(c.frame, c.place, "desk", 400).has_value(), c.kept);
    }
}

TEST(CompanionLayoutTest, Label) {
    EXPECT_EQ(CL::label("fix tests", std::nullopt), "fix tests");
    EXPECT_EQ(CL::label("fix tests", std::string("Drawer")), "fix tests \u00B7 on the Drawer");
}

TEST(CompanionLayoutTest, AtRowAndAtHeader_PlaceTheBubbleBesideTheHUD) {
    const Rect panel{1000, 300, 350, 500};  // top at 800
    const Size size{272, 60};
    // Row 100...140 in the HUD (middle 120): the bubble is centred 120 below the top.
    EXPECT_EQ(CL::atRow({8, 100, 330, 40}, size, panel, true),
              (Rect{1000 + 8 + 4 - 272, 800 - 120 - 30, 272, 60}));
    EXPECT_EQ(CL::atRow({8, 100, 330, 40}, size, panel, false), (Rect{1000 + 338 - 4, 650, 272, 60}));

    // The header frame's x plays no part; the bubble overlaps the panel's own edge by 4. Its
    // middle, 4 + 8 = 12, is raised to 18, as is the empty frame's 0, while 20 + 10 = 30 is used
    // as it is.
    EXPECT_EQ(CL::atHeader({300, 4, 16, 16}, size, panel, true),
              (Rect{1000 + 4 - 272, 800 - 18 - 30, 272, 60}));
    EXPECT_EQ(CL::atHeader({}, size, panel, false), (Rect{1350 - 4, 800 - 18 - 30, 272, 60}));
    EXPECT_EQ(CL::atHeader({300, 20, 16, 20}, size, panel, false), (Rect{1346, 800 - 30 - 30, 272, 60}));
}

// In the first case the walk gives 100, 60 and 20, so the pushes are 0, 30 and 60. Their mean, 30,
// lifts the whole cluster to 130, 90 and 50.
TEST(CompanionLayoutTest, Spread_PushesOverlapsDownAndCentresClusters) {
    // Three overlapping bubbles with unlimited room above: each is pushed down off the one before, and the cluster is centred on where they were.
    EXPECT_EQ(CL::spread({{0, 100, 10, 40}, {0, 90, 10, 40}, {0, 80, 10, 40}}),
              (std::vector<Rect>{{0, 130, 10, 40}, {0, 90, 10, 40}, {0, 50, 10, 40}}));
    // A following bubble clear of them starts its own cluster.
    EXPECT_EQ(CL::spread({{0, 100, 10, 40}, {0, 90, 10, 40}, {0, 80, 10, 40}, {0, -100, 10, 40}}),
              (std::vector<Rect>{{0, 130, 10, 40}, {0, 90, 10, 40}, {0, 50, 10, 40}, {0, -100, 10, 40}}));
    // A second cluster rises by its mean push only as far as the gap above it.
    // First: alone at 200 (bottom 200). Then 150 and 140 overlap: walk gives 150, 110;
    // pushes 0 and 30, mean 15; the room above is 200 - 190 = 10.
    EXPECT_EQ(CL::spread({{0, 200, 10, 40}, {0, 150, 10, 40}, {0, 140, 10, 40}}),
              (std::vector<Rect>{{0, 200, 10, 40}, {0, 160, 10, 40}, {0, 120, 10, 40}}));
    EXPECT_TRUE(CL::spread({}).empty());
    EXPECT_EQ(CL::spread({{5, 1, 2, 3}}), (std::vector<Rect>{{5, 1, 2, 3}}));
}

// The sign is dropped, and with 40 the first 14 count for nothing: 30 - 14 = 16.
TEST(CompanionLayoutTest, Lift) {
    EXPECT_DOUBLE_EQ(CL::lift(0, 40), 0);
    EXPECT_DOUBLE_EQ(CL::lift(30, 40), 16);
    EXPECT_DOUBLE_EQ(CL::lift(-30, 40), 16);
    EXPECT_DOUBLE_EQ(CL::lift(14, 40), 0);
}

}  // namespace
}  // namespace brindlecove
