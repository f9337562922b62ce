/*
 * Checks the room left for the offer's text and the guard on its undo button. The guard compares
 * the id the button was drawn with to the offer the model holds at the time of the click, so a
 * late click cannot undo a different entry.
 */
#include "ScreensModel/OfferRules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/ScreensModelFakes.h"

namespace brindlecove {
namespace {

using testing::HUDRig;
using testing::undoEntry;
using testing::undoSnapshot;

TEST(OfferRulesTest, TheDescriptionGetsWhatThePillLeavesBesideTheButton) {
    // The width, the padding and the gap grow with the scale, but the button's width is taken as
    // given. This leaves 248 here and 372 at scale 1.5.
    EXPECT_DOUBLE_EQ(OfferRules::textRoom(1, 40), 320 - 24 - 8 - 40);
    EXPECT_DOUBLE_EQ(OfferRules::textRoom(1.5, 60), 480 - 36 - 12 - 60);
    // 320 - 24 - 8 - 400 is -112, which is raised to 0.
    EXPECT_DOUBLE_EQ(OfferRules::textRoom(1, 400), 0);
}

TEST(OfferRulesTest, UndoTakesBackOnlyTheEntryStillOffered) {
    struct Case {
        const char* what;
        std::vector<UndoEntry> undo;  // published in turn
        std::int64_t shown;
        bool undone;
    };
    const Case cases[] = {
        {"the offer shown", {undoEntry(7, true)}, 7, true},
        {"replaced by a newer offer", {undoEntry(7, true), undoEntry(8, true)}, 7, false},
        {"nothing offered", {undoEntry(7, false)}, 7, false},
    };
    for (const auto& c : cases) {
        HUDRig rig;
        std::vector<UndoEntry> history;
        for (const auto& e : c.undo) {
            // Earlier entries stay in the history, so in the second case 7 is still there but 8
            // has replaced it as the offer.
            history.push_back(e);
            rig.hud.show(undoSnapshot(history));
        }
        const auto before = rig.hud.offer();
        EXPECT_EQ(OfferRules::undoShown(rig.hud, c.shown), c.undone) << c.what;
        if (c.undone) {
            ASSERT_EQ(rig.sent.size(), 1u) << c.what;
            EXPECT_EQ(rig.sent[0], AnyTrigger(UndoClick{c.shown})) << c.what;
            EXPECT_FALSE(rig.hud.offer()) << c.what;
        } else {
            EXPECT_TRUE(rig.sent.empty()) << c.what;
            // A refused click must leave the current offer in place as well as send nothing.
            EXPECT_EQ(rig.hud.offer(), before) << c.what;
        }
    }
}

}  // namespace
}  // namespace brindlecove
