/*
 * Tests the context menu of a place: which items appear and what they send. The items depend on
 * the place, on the number of rows filed there and on its bar. A bar action enters the menu only
 * when it has both a button and a confirmation, and choosing it asks before anything is sent.
 */
#include <gtest/gtest.h>

#include "Core/WindowTriggers.h"
#include "ScreensModel/Menus.h"
#include "support/ScreensMenusFakes.h"

namespace brindlecove {
namespace {

using testing::described;
using testing::DialogScript;
using testing::filed;
using testing::MenuRig;
using testing::menuSnapshot;
using testing::outline;
using Lines = std::vector<std::string>;

// Gives a copy of the place a bar with a fixed note, varying just the two parts that decide
// whether the menu shows it.
PlaceInfo withBar(PlaceInfo place, std::optional<std::string> button, bool confirm) {
    BarInfo bar;
    bar.note = "2 ended";
    bar.button = std::move(button);
    if (confirm) bar.confirm = BarInfo::Confirm{"Delete 2?", "Deleted for good: not in Closed either."};
    place.bar = std::move(bar);
    return place;
}

TEST(PlaceMenuTest, Items_FollowThePlaceAndItsRows) {
    const auto places = testing::menuPlaces();
    const PlaceInfo &desk = places[0], &drawer = places[1], &bin = places[3];
    struct Case {
        const char* what;
        PlaceInfo place;
        Lines expected;
    };
    const Case cases[] = {
        {"drawer with rows", drawer, {"Clear Drawer (3)"}},
        {"desk cannot be cleared", desk, {}},
        {"empty bin", bin, {"Show Kept Transcripts\u2026"}},
        {"bin with a confirmed bar",
         withBar(bin, "Empty Bin", true),
         {"Empty Bin\u2026", "Show Kept Transcripts\u2026"}},
        {"bar without confirmation", withBar(drawer, "Resume", false), {"Clear Drawer (3)"}},
        {"bar without a button", withBar(drawer, std::nullopt, true), {"Clear Drawer (3)"}},
    };
    // Three rows in the drawer give the "(3)" in its title. The desk has a row but no clear item,
    // and the bin has no rows, so it offers nothing to clear.
    const Snapshot s = menuSnapshot(
        {filed("a", "drawer"), filed("b", "drawer"), filed("c", "drawer"), filed("d", PlaceID::desk)});
    for (const Case& c : cases) {
        MenuRig rig(s);
        EXPECT_EQ(outline(Menus::placeItems(rig.context, c.place)), c.expected) << c.what;
    }
}

TEST(PlaceMenuTest, Items_DeliverTheirTriggers_TheBarOnlyWhenConfirmed) {
    MenuRig rig(menuSnapshot({filed("a", PlaceID::bin)}));
    const Menu menu = Menus::placeItems(rig.context, withBar(testing::menuPlaces()[3], "Empty Bin", true));
    // The first answer cancels and the second confirms.
    rig.dialogs.answers = {DialogScript::button(1), DialogScript::button(0)};
    // "Empty Bin" is chosen twice, once for each answer. Clearing comes first and uses up no
    // answer, because it asks nothing.
    for (const Lines& path : {Lines{"Clear Bin (1)"}, Lines{"Empty Bin\u2026"}, Lines{"Empty Bin\u2026"},
                              Lines{"Show Kept Transcripts\u2026"}})
        ASSERT_TRUE(testing::choose(menu, path)) << path.back();
    EXPECT_EQ(rig.dialogs.asked[0],
              (Alert{"Delete 2?", "Deleted for good: not in Closed either.", {"Delete", "Cancel"}, {}}));
    // Four choices send three triggers, as the cancelled bar action leaves no trace.
    EXPECT_EQ(described(rig.sent()),
              described({ClearPlace{PlaceID::bin}, RunPlaceBar{PlaceID::bin}, ShowKeptTranscripts{}}));
}

}  // namespace
}  // namespace brindlecove
