/*
 * Tests how a place's rows are split into ambient, grouped and ungrouped sections, and how the bar
 * asks before it acts. The split is computed from a snapshot, the place, the id of a dragged row
 * and the group it hovers over. A drag therefore changes the result without changing the snapshot.
 * The bar is a small state machine driven by clicks and a timeout, whose note, button and color
 * depend on whether it is asking.
 */
#include <gtest/gtest.h>

#include "ScreensModel/PlaceSections.h"
#include "support/ScreensFixture.h"

namespace brindlecove {
namespace {

using namespace testing;

std::vector<std::string> ids(const std::vector<RowPlacement>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.record->id);
    return out;
}

TEST(PlaceListSections, OnlyAmbientRowsGiveOnlyTheAmbientSection) {
    const auto snap = screensSnapshot({liveRecord("a", ambientLive()), liveRecord("b", ambientLive())});
    // The last two arguments are the dragged row and its target, both unset when nothing is being
    // dragged.
    const auto s = PlaceSections::of(snap, snap.places()[0], std::nullopt, std::nullopt);
    EXPECT_EQ(s.ambient.size(), 2u);
    // Ambient rows do not count as ungrouped, so there is no header for rows without a group.
    EXPECT_EQ(s.noGroup, PlaceSections::NoGroup::absent);
    EXPECT_TRUE(s.ungrouped.empty());
    EXPECT_EQ(ambientHeader(s.ambient.size()), "Ambient \u00B7 2");
}

TEST(PlaceListSections, GroupedRowsThenDividerAndHeaderUsingTheFirstGroupedFolder) {
    auto a = liveRecord("a", liveState("done"), "desk", "Brook", "/w/brook");
    auto b = endedRecord("b", 5);
    b.project = "Brook";
    const auto snap = screensSnapshot({a, b}, {project("Brook", {"a", "b"})});
    const auto s = PlaceSections::of(snap, snap.places()[0], std::nullopt, std::nullopt);
    ASSERT_EQ(s.groups.size(), 1u);
    EXPECT_EQ(ids(s.groups[0].rows), (std::vector<std::string>{"a", "b"}));
    // An ended session stays in its group beside the live one, told apart by its look.
    EXPECT_EQ(s.groups[0].rows[1].look, RowPlacement::Look::dormant);
    // No ungrouped row exists, but the header still appears because "a" has a folder that a new
    // session can start from.
    EXPECT_EQ(s.noGroup, PlaceSections::NoGroup::header);
    EXPECT_TRUE(s.divider);
    EXPECT_EQ(s.baseRow, "a");
    EXPECT_TRUE(s.ungrouped.empty());
}

TEST(PlaceListSections, AnUngroupedRowWithAFolderIsTheBase) {
    auto grouped = liveRecord("g", liveState("done"), "desk", "Brook", "/w/brook");
    auto loose = liveRecord("l", liveState("done"), "desk", std::nullopt, "/w/loose");
    auto bare = liveRecord("n", liveState("done"), "desk", std::nullopt, std::nullopt);
    // "bare" comes before "loose" on purpose: it is ungrouped but has no folder, so the base moves
    // on to "l". The grouped row's folder is not used while an ungrouped row has one.
    const auto snap = screensSnapshot({grouped, bare, loose}, {project("Brook", {"g"})});
    const auto s = PlaceSections::of(snap, snap.places()[0], std::nullopt, std::nullopt);
    EXPECT_EQ(s.baseRow, "l");
    EXPECT_EQ(ids(s.ungrouped), (std::vector<std::string>{"n", "l"}));
}

TEST(PlaceListSections, RowsWithoutFoldersShowNoHeader) {
    const auto snap = screensSnapshot({liveRecord("n", liveState("done"), "desk", std::nullopt, std::nullopt)});
    const auto s = PlaceSections::of(snap, snap.places()[0], std::nullopt, std::nullopt);
    // With no folder to serve as a base, the header is left out even though there is an ungrouped
    // row.
    EXPECT_EQ(s.noGroup, PlaceSections::NoGroup::absent);
    EXPECT_FALSE(s.divider);
}

TEST(PlaceListSections, EmptyGroupsShowOutsideTheDeskOrWhenPinned) {
    const auto snap = screensSnapshot({liveRecord("x", liveState("done"), "drawer")},
                                      {project("Empty", {}), project("Pinned", {}, {"desk"})});
    auto names = [](const PlaceSections& s) {
        std::vector<std::string> out;
        for (const auto& g : s.groups) out.push_back(g.project.name);
        return out;
    };
    // On the desk an empty group needs a pin, so "Empty" is hidden.
    EXPECT_EQ(names(PlaceSections::of(snap, snap.places()[0], std::nullopt, std::nullopt)),
              (std::vector<std::string>{"Pinned"}));
    // Away from the desk both show, even though "Pinned" is pinned to the desk and not to the
    // drawer.
    EXPECT_EQ(names(PlaceSections::of(snap, snap.places()[1], std::nullopt, std::nullopt)),
              (std::vector<std::string>{"Empty", "Pinned"}));
}

TEST(PlaceListSections, AGroupOfOnlyAnAmbientMemberGetsNoSectionFromIt) {
    auto a = liveRecord("a", ambientLive(), "desk", "Quiet");
    const auto snap = screensSnapshot({a}, {project("Quiet", {"a"})});
    const auto s = PlaceSections::of(snap, snap.places()[0], std::nullopt, std::nullopt);
    // The group has a member, so it is not empty, but that member is drawn in the ambient section
    // and leaves nothing to list here.
    EXPECT_TRUE(s.groups.empty());
    EXPECT_EQ(s.ambient.size(), 1u);
}

TEST(PlaceListSections, DraggedRowLandsInTheTargetGroup) {
    auto a = liveRecord("a", liveState("done"), "desk", "A");
    auto b = liveRecord("b", liveState("done"), "desk", "B");
    auto loose = liveRecord("l", liveState("done"));
    const auto snap = screensSnapshot({a, b, loose}, {project("A", {"a"}), project("B", {"b"})});
    const auto& desk = snap.places()[0];

    // Over B's header: collapsed in A, drawn with the slot look among B's rows, in list order.
    auto s = PlaceSections::of(snap, desk, std::string("a"), std::string("B"));
    ASSERT_EQ(s.groups.size(), 2u);
    // The dragged row keeps its entry in its old group, marked as lifted, so it occurs in two
    // sections at once. Code that looks up a row by id must allow for that.
    ASSERT_EQ(s.groups[0].rows.size(), 1u);
    EXPECT_TRUE(s.groups[0].rows[0].lifted);
    // "a" comes before "b" because the place's order decides, not the order in which rows joined
    // the group.
    EXPECT_EQ(ids(s.groups[1].rows), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s.groups[1].rows[0].look, RowPlacement::Look::visiting);
    EXPECT_TRUE(s.groups[1].rows[0].slot);
    // While a grouped row is dragged, the normal header gives way to a drop target, and the
    // divider goes with it.
    EXPECT_EQ(s.noGroup, PlaceSections::NoGroup::dropHeader);
    EXPECT_FALSE(s.divider);

    // Nothing hovered yet: it stays in place with the slot look.
    s = PlaceSections::of(snap, desk, std::string("a"), std::nullopt);
    EXPECT_FALSE(s.groups[0].rows[0].lifted);
    EXPECT_TRUE(s.groups[0].rows[0].slot);

    // Over the drop header: among the ungrouped rows.
    s = PlaceSections::of(snap, desk, std::string("a"), std::string(""));
    EXPECT_EQ(ids(s.ungrouped), (std::vector<std::string>{"a", "l"}));

    // Dragging an ungrouped row keeps the normal header.
    s = PlaceSections::of(snap, desk, std::string("l"), std::nullopt);
    // "l" is already outside the groups, so it needs no target for leaving one.
    EXPECT_EQ(s.noGroup, PlaceSections::NoGroup::header);
}

TEST(PlaceListBar, ConfirmationTakesASecondClick) {
    BarInfo bar{"2 ended", std::string("Empty Bin"),
                BarInfo::Confirm{"Delete 2?", "Deleted for good: not in Closed either."}};
    PlaceBarState state(bar);
    EXPECT_EQ(state.note(), "2 ended");
    // False means that the action must not run yet. This click only switches the bar to its
    // question.
    EXPECT_FALSE(state.click());
    EXPECT_EQ(state.button(), "Delete 2?");
    EXPECT_EQ(state.note(), "Deleted for good: not in Closed either.");
    EXPECT_TRUE(state.red());
    // The second click returns true, telling the caller to run the action, and puts the bar back
    // in its first state.
    EXPECT_TRUE(state.click());
    EXPECT_FALSE(state.asking());
    // A further click starts over with the question, so one confirmation does not cover the next
    // run. The timeout then withdraws the question and the original button returns.
    EXPECT_FALSE(state.click());
    state.timedOut();
    EXPECT_EQ(state.button(), "Empty Bin");

    PlaceBarState plain(BarInfo{"1 paused by a restart", std::string("Resume"), std::nullopt});
    // Without a confirmation the first click already runs the action.
    EXPECT_TRUE(plain.click());
    PlaceBarState noteOnly(BarInfo{"3 paused by a restart", std::nullopt, std::nullopt});
    // A bar may consist of a note alone, so callers have to check that there is a button.
    EXPECT_FALSE(noteOnly.button());
}

}  // namespace
}  // namespace brindlecove
