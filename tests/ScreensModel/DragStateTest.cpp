/*
 * Simulates drags of sessions and groups over rows, headers and the slot, and checks the triggers
 * sent and the state left behind. Hovering sends reorder triggers at once and remembers a target
 * group in DragState; a drop then sends DropSession if a target is set, and ends the drag. Group
 * drags reorder on hover too but set no target.
 */
#include "ScreensModel/DragState.h"

#include <gtest/gtest.h>

#include "Core/WindowTriggers.h"
#include "support/ScreensModelFakes.h"
#include "support/WindowFeatureFakes.h"

namespace brindlecove {
namespace {

using testing::record;
using testing::snapshotWith;

// Sessions a1 and a2 in group A, b1 in group B, u ungrouped.
Snapshot groups() {
    return snapshotWith({record("a1", "A"), record("a2", "A"), record("b1", "B"), record("u")},
                        {"a1", "a2", "b1", "u"});
}

// The drag reads held through the captured this pointer, so a copied or moved rig would still read
// the old one's field.
struct DragRig {
    testing::HUDRig rig{groups()};
    unsigned held = 1;
    DragState drag{[this] { return held; }};

    // Each call builds a new drop object, so what enter leaves for a later drop has to live in
    // drag.
    SessionDrop row(const std::string& id, double height = 40) {
        return SessionDrop{id, height, drag, rig.hud};
    }
    ProjectDrop header(const std::string& name) { return ProjectDrop{name, drag, rig.hud}; }
    SlotDrop slot() { return SlotDrop{drag, rig.hud}; }
    const std::vector<AnyTrigger>& sent() const { return rig.sent; }
};

TEST(DragStateTest, OverARowOfItsOwnGroup_OnlyReorders) {
    DragRig t;
    t.drag.setSession(std::string("a1"));
    // At 30 of 40 the pointer is in the lower half, hence the true in the trigger. Both rows are
    // in group A, so no target is set and the drop adds nothing.
    t.row("a2").enter(30);
    EXPECT_FALSE(t.drag.target());
    t.row("a2").drop();
    EXPECT_EQ(t.sent(), (std::vector<AnyTrigger>{ReorderSession{"a1", "a2", true}}));
    EXPECT_FALSE(t.drag.active());
}

TEST(DragStateTest, OverARowOfAnotherGroup_DropsIntoIt) {
    DragRig t;
    t.drag.setSession(std::string("u"));
    // Crossing the middle sends a second reorder: 10 of 40 gives false, 25 gives true.
    t.row("b1").enter(10);
    t.row("b1").update(25);
    EXPECT_EQ(t.drag.target(), "B");
    t.row("b1").drop();
    EXPECT_EQ(t.sent(), (std::vector<AnyTrigger>{ReorderSession{"u", "b1", false},
                                                 ReorderSession{"u", "b1", true}, DropSession{"u", "B"}}));
}

TEST(DragStateTest, TheUngroupedHeader_TakesAGroupedSessionOutOfItsGroup) {
    DragRig t;
    t.drag.setSession(std::string("u"));
    t.header("").enter();
    EXPECT_FALSE(t.drag.target());  // already ungrouped

    t.drag.setSession(std::string("a1"));
    t.header("").enter();
    EXPECT_EQ(t.drag.target(), "");
    t.header("").drop();
    EXPECT_EQ(t.sent(), (std::vector<AnyTrigger>{DropSession{"a1", ""}}));
}

TEST(DragStateTest, TheSlot_FilesIntoTheGroupLastHovered) {
    DragRig t;
    t.drag.setSession(std::string("u"));
    t.row("a1").enter(5);
    t.row("u").enter(5);  // its own row: nothing
    // The slot has no group of its own and uses the target left by a1's row, which hovering over
    // u's own row did not clear.
    t.slot().drop();
    EXPECT_EQ(t.sent(), (std::vector<AnyTrigger>{ReorderSession{"u", "a1", false}, DropSession{"u", "A"}}));
}

TEST(DragStateTest, AGroupDrag_ReordersOverNamedHeadersAndNeverDrops) {
    DragRig t;
    t.drag.setProject(std::string("A"));
    t.header("").enter();
    t.header("B").enter();
    t.header("A").enter();  // its own header reorders before itself
    t.row("b1").enter(5);   // rows ignore a group drag
    EXPECT_FALSE(t.drag.target());
    t.header("B").drop();
    // The ungrouped header, the row and the drop add no trigger.
    EXPECT_EQ(t.sent(), (std::vector<AnyTrigger>{ReorderProject{"A", "B"}, ReorderProject{"A", "A"}}));
    EXPECT_FALSE(t.drag.active());
}

TEST(DragStateTest, Hover_WithoutADraggedSessionDoesNothing) {
    DragRig t;
    t.drag.hover("A", t.rig.hud);
    EXPECT_FALSE(t.drag.target());
    t.drag.commit(t.rig.hud);
    EXPECT_TRUE(t.sent().empty());
}

TEST(DragStateTest, After_IsTheLowerHalfOfTheRow) {
    // Half of 40 is 20, and a pointer exactly there still counts as the upper half.
    EXPECT_FALSE(SessionDrop::after(20, 40));
    EXPECT_TRUE(SessionDrop::after(21, 40));
    EXPECT_FALSE(SessionDrop::after(0, 40));
}

TEST(DragStateTest, SetProject_AnnouncesOnlyWhenAGroupDragStartsOrStops) {
    DragRig t;
    testing::Counter changes(t.drag.willChange);
    t.drag.setProject(std::string("A"));
    // Switching from A to B keeps a group drag running, so it isn't announced.
    t.drag.setProject(std::string("B"));
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(t.drag.project(), "B");
    EXPECT_TRUE(t.drag.active());
    t.drag.setProject(std::nullopt);
    EXPECT_EQ(changes.count, 2);
}

TEST(DragStateTest, EndIfReleased_ResetsOnlyWithNoButtonHeld) {
    DragRig t;
    t.drag.setSession(std::string("a1"));
    // Sets a target as well, so the reset below has two values to clear.
    t.drag.hover("B", t.rig.hud);
    t.drag.endIfReleased();
    EXPECT_TRUE(t.drag.active());
    t.held = 0;
    // Counting starts here, which leaves out the changes made while the drag was set up.
    testing::Counter changes(t.drag.willChange);
    t.drag.endIfReleased();
    EXPECT_FALSE(t.drag.active());
    EXPECT_FALSE(t.drag.session());
    EXPECT_EQ(changes.count, 2);  // session and target; no group was dragged
    t.drag.endIfReleased();       // idle: nothing to reset
    EXPECT_EQ(changes.count, 2);
    EXPECT_TRUE(t.sent().empty());
}

}  // namespace
}  // namespace brindlecove
