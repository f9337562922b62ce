/*
 * Exercises the undo offer: which history entry is offered, how long it stays and what a click
 * sends. Each snapshot passed to show is compared with the highest entry id seen so far, so an id
 * is considered for an offer once. An offer ends when its entry leaves the history, when it is
 * undone or when its six seconds run out. Time comes from a manual executor that the tests
 * advance, and the triggers sent are collected in the rig, so nothing waits on a real clock.
 */
#include "ScreensModel/HUD.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/ScreensModelFakes.h"
#include "support/WindowFeatureFakes.h"

namespace brindlecove {
namespace {

using testing::HUDRig;
using testing::undoEntry;
using testing::undoSnapshot;

// Reduces the offer to its id, so that one comparison covers both "none" and "which one".
std::optional<std::int64_t> offered(const HUD& hud) {
    if (!hud.offer()) return std::nullopt;
    return hud.offer()->id;
}

TEST(HUDTest, EntriesAtLaunch_AreNeverOffered) {
    HUDRig rig(undoSnapshot({undoEntry(1, true), undoEntry(2, true), undoEntry(3, true)}));
    // The snapshot given at construction sets the mark to 3, so ids 1 to 3 stay unoffered even
    // when shown again.
    EXPECT_EQ(rig.hud.seen(), 3);
    EXPECT_FALSE(rig.hud.offer());
    rig.hud.show(undoSnapshot({undoEntry(1, true), undoEntry(2, true), undoEntry(3, true)}));
    EXPECT_FALSE(rig.hud.offer());
    // Entry 1 has left the history and 4 has joined, so the length is still three. The offer
    // follows the id, 4 being above 3, and not the number of entries.
    rig.hud.show(undoSnapshot({undoEntry(2, true), undoEntry(3, true), undoEntry(4, true)}));
    EXPECT_EQ(offered(rig.hud), 4);
}

TEST(HUDTest, Show_AlwaysAssignsTheSnapshot) {
    HUDRig rig;
    testing::Counter changes(rig.hud.willChange);
    rig.hud.show(undoSnapshot({}));
    rig.hud.show(undoSnapshot({}));
    // Two equal empty snapshots still announce twice, because show does not compare before it
    // assigns.
    EXPECT_EQ(changes.count, 2);
}

TEST(HUDTest, AnEntryNotOffered_StillRaisesSeen) {
    HUDRig rig;
    rig.hud.show(undoSnapshot({undoEntry(1, false)}));
    EXPECT_EQ(rig.hud.seen(), 1);
    EXPECT_FALSE(rig.hud.offer());
    rig.hud.show(undoSnapshot({undoEntry(1, true)}));  // the same id is not considered again
    EXPECT_FALSE(rig.hud.offer());
}

TEST(HUDTest, TheSameLastEntryTwice_IsOfferedOnce) {
    HUDRig rig;
    testing::Counter changes(rig.hud.willChange);
    rig.hud.show(undoSnapshot({undoEntry(1, true)}));
    rig.hud.show(undoSnapshot({undoEntry(1, true)}));
    EXPECT_EQ(offered(rig.hud), 1);
    EXPECT_EQ(changes.count, 3);  // two snapshots, one offer
}

TEST(HUDTest, AnOlderLastEntry_OffersNothingAndDropsAGoneOffer) {
    HUDRig rig;
    rig.hud.show(undoSnapshot({undoEntry(1, true), undoEntry(2, true)}));
    ASSERT_EQ(offered(rig.hud), 2);
    // The last id, 1, is below the mark of 2, so it is not offered in place of the lost entry, and
    // the mark does not move back.
    rig.hud.show(undoSnapshot({undoEntry(1, true)}));  // an undo took 2 back
    EXPECT_FALSE(rig.hud.offer());
    EXPECT_EQ(rig.hud.seen(), 2);
}

TEST(HUDTest, AnOfferStillInTheHistory_Stays) {
    HUDRig rig;
    rig.hud.show(undoSnapshot({undoEntry(5, true)}));
    // Entry 6 cannot be offered, but it does not push out 5, which is still in the history.
    rig.hud.show(undoSnapshot({undoEntry(5, true), undoEntry(6, false)}));
    EXPECT_EQ(offered(rig.hud), 5);
    rig.hud.show(undoSnapshot({}));
    EXPECT_FALSE(rig.hud.offer());
}

TEST(HUDTest, ANewerOffer_KeepsItsFullSixSeconds) {
    HUDRig rig;
    rig.hud.show(undoSnapshot({undoEntry(1, true)}));
    // The first offer would end at second 6 and the second, made at second 3, at second 9. The
    // steps below stop at 6, 8.9 and 9.
    rig.main.advance(3);
    rig.hud.show(undoSnapshot({undoEntry(1, true), undoEntry(2, true)}));
    EXPECT_EQ(offered(rig.hud), 2);
    rig.main.advance(3);  // the first timer fires and leaves the new offer alone
    EXPECT_EQ(offered(rig.hud), 2);
    rig.main.advance(2.9);
    EXPECT_EQ(offered(rig.hud), 2);
    rig.main.advance(0.1);  // six seconds after the second offer
    EXPECT_FALSE(rig.hud.offer());
}

TEST(HUDTest, TheTimer_DoesNothingOnceTheModelIsGone) {
    ManualExecutor main;
    ExecutorScheduler scheduler(main);
    {
        // The inner scope destroys the model while its six-second task is still queued in the
        // executor, which outlives it.
        HUD hud(Snapshot{}, {}, scheduler);
        hud.show(undoSnapshot({undoEntry(1, true)}));
    }
    EXPECT_EQ(main.advance(6), 1u);  // ran without touching the gone model
}

TEST(HUDTest, UndoOffer_DeliversTheOfferedIdOnce) {
    HUDRig rig;
    // With no offer, the click sends nothing.
    rig.hud.undoOffer();
    EXPECT_TRUE(rig.sent.empty());
    rig.hud.show(undoSnapshot({undoEntry(7, true)}));
    rig.hud.undoOffer();
    EXPECT_FALSE(rig.hud.offer());
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.sent[0], AnyTrigger(UndoClick{7}));
    // The first undo already cleared the offer, so a double click cannot send the id twice.
    rig.hud.undoOffer();
    EXPECT_EQ(rig.sent.size(), 1u);
}

TEST(HUDTest, UndoLast_AlwaysDeliversTheNewest) {
    HUDRig rig;
    rig.hud.show(undoSnapshot({undoEntry(7, true)}));
    rig.hud.undoLast();
    rig.hud.undoLast();
    ASSERT_EQ(rig.sent.size(), 2u);
    // An empty id stands for the newest entry, in contrast to undoOffer, which names the entry it
    // shows.
    EXPECT_EQ(rig.sent[1], AnyTrigger(UndoClick{std::nullopt}));
    EXPECT_EQ(offered(rig.hud), 7);  // the offer is left alone
}

TEST(HUDTest, OfferPublisher_SeesEachChange) {
    HUDRig rig;
    std::vector<std::optional<std::int64_t>> seen;
    rig.hud.offerPublisher().connect([&](const std::optional<UndoEntry>& e) {
        seen.push_back(e ? std::optional<std::int64_t>(e->id) : std::nullopt);
    });
    rig.hud.show(undoSnapshot({undoEntry(1, true)}));
    rig.main.advance(6);
    // The list starts with 1, so connecting does not replay the current empty offer. The second
    // value comes from the timer running out.
    EXPECT_EQ(seen, (std::vector<std::optional<std::int64_t>>{1, std::nullopt}));
}

}  // namespace
}  // namespace brindlecove
