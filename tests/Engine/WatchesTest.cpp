/*
 * Checks which chores `Watches` calls due and when it wants to be woken next. A plan comes from
 * three things: the situation, the time each chore last ran, and now. A chore is due when it never
 * ran or when its interval has passed, and the wake time is the earliest next run among the active
 * chores. The tests pin the intervals at 60 seconds for the net, 3 for scanning tabs and half a
 * second for ending a drag.
 */
#include "Core/Watches.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "EngineTestKit.h"

namespace brindlecove {
namespace {

using testing::endedRecord;
using testing::ledgerOf;
using testing::liveRecord;
using testing::withLive;

const double kNow = 1000;

Situation situation(std::vector<SessionRecord> records, bool terminalFrontmost = false,
                    bool dragging = false) {
    return Situation(Snapshot(ledgerOf(std::move(records))), terminalFrontmost, dragging);
}

// Uses the full set of watches at the fixed `kNow`. An empty `last` means that no chore has run
// yet, so each active one is due at once.
WakePlan plan(const Situation& s, std::map<Chore, double> last = {}) {
    return Watches::all().plan(s, last, kNow);
}

TEST(WatchesTest, QuietHudWatchesOnlyTheSafetyNet) {
    auto quiet = situation({liveRecord("a", "done"), endedRecord("b")});
    EXPECT_EQ(plan(quiet), (WakePlan{{Chore::net}, kNow + 60}));
    EXPECT_EQ(plan(quiet, {{Chore::net, kNow - 30}}), (WakePlan{{}, kNow + 30}));
    EXPECT_EQ(plan(quiet, {{Chore::net, kNow - 60}}),
              (WakePlan{{Chore::net}, kNow + 60}));  // due exactly now
    // A chore that is idle ignores what `last` says of it.
    EXPECT_EQ(plan(quiet, {{Chore::net, kNow - 30}, {Chore::scanTabs, kNow - 100}, {Chore::endDrag, kNow}}),
              (WakePlan{{}, kNow + 30}));
}

TEST(WatchesTest, WhichSessionsCountAsWorkingInATerminal) {
    struct Case {
        const char* what;
        SessionRecord record;
        bool scans;
    };
    SessionRecord app = liveRecord("a", "working");
    app.agent = Agent::codexApp;
    SessionRecord codex = liveRecord("c", "working");
    codex.agent = Agent::codex;
    const Case cases[] = {
        {"working", liveRecord("a", "working"), true},
        {"shell", liveRecord("a", "shell"), true},
        {"codex in a terminal", codex, true},
        {"waiting", liveRecord("a", "waiting"), false},
        {"Working in another case", liveRecord("a", "Working"), false},
        {"codex app", app, false},
        {"ambient", withLive(liveRecord("a", "working"), [](Live& l) { l.ambient = true; }), false},
        {"outside a terminal",
         withLive(liveRecord("a", "working"), [](Live& l) { l.outsideTerminal = true; }), false},
        {"ended", endedRecord("a"), false},
    };
    for (const auto& c : cases) {
        // The net is marked as just run, so it is not due and its wake lies 60 seconds off. What
        // is left in the plan shows whether the record asks for a scan.
        auto p = plan(situation({c.record}), {{Chore::net, kNow}});
        if (c.scans) {
            EXPECT_EQ(p, (WakePlan{{Chore::scanTabs}, kNow + 3})) << c.what;
        } else {
            EXPECT_EQ(p, (WakePlan{{}, kNow + 60})) << c.what;
        }
    }
}

TEST(WatchesTest, FrontTabNeedsATerminalInFrontAndAnUnreadOrFlaggedLiveSession) {
    // The state is `done` in all three records, so the watch for working sessions stays idle and a
    // scan can only come from the front tab.
    SessionRecord flagged = liveRecord("f", "done");
    flagged.flagged = true;
    SessionRecord flaggedEnded = endedRecord("e");
    flaggedEnded.flagged = true;
    SessionRecord unread = withLive(liveRecord("u", "done"), [](Live& l) { l.unread = true; });
    std::map<Chore, double> netRan{{Chore::net, kNow}};

    EXPECT_EQ(plan(situation({flagged}, true), netRan).due, std::vector<Chore>{Chore::scanTabs});
    EXPECT_EQ(plan(situation({unread}, true), netRan).due, std::vector<Chore>{Chore::scanTabs});
    EXPECT_TRUE(plan(situation({unread}, false), netRan).due.empty());
    EXPECT_TRUE(plan(situation({flaggedEnded}, true), netRan).due.empty());
}

TEST(WatchesTest, TwoScanWatchesGiveOneIntervalAndOnePlace) {
    auto both = situation(
        {liveRecord("w", "working"), withLive(liveRecord("u", "done"), [](Live& l) { l.unread = true; })},
        true);
    // w asks for the scan by working and u by being unread in front, yet `scanTabs` is listed
    // once, ahead of the net.
    EXPECT_EQ(plan(both), (WakePlan{{Chore::scanTabs, Chore::net}, kNow + 3}));
}

TEST(WatchesTest, DueChoreCountsItsNextRunFromNow) {
    auto working = situation({liveRecord("w", "working")});
    // The scan is 7 seconds overdue, but its next run is 3 seconds from now and not 3 seconds
    // after the missed one. The net has 59 seconds left, so the scan sets the wake.
    EXPECT_EQ(plan(working, {{Chore::scanTabs, kNow - 10}, {Chore::net, kNow - 1}}),
              (WakePlan{{Chore::scanTabs}, kNow + 3}));
    // One second of the scan's three has passed, which leaves 2.
    EXPECT_EQ(plan(working, {{Chore::scanTabs, kNow - 1}, {Chore::net, kNow - 1}}), (WakePlan{{}, kNow + 2}));
}

TEST(WatchesTest, DragJoinsWithHalfASecondAndLeavesWhenItEnds) {
    std::map<Chore, double> last{{Chore::net, kNow}, {Chore::endDrag, kNow - 0.2}};
    // The last run was 0.2 seconds ago, so 0.3 of the half second remain.
    EXPECT_EQ(plan(situation({}, false, true), last), (WakePlan{{}, kNow + 0.3}));
    EXPECT_EQ(plan(situation({}, false, true), {{Chore::net, kNow}}),
              (WakePlan{{Chore::endDrag}, kNow + 0.5}));
    // The entry for `endDrag` is still in `last`, but without a drag it counts for nothing and the
    // net alone sets the wake.
    EXPECT_EQ(plan(situation({}, false, false), last), (WakePlan{{}, kNow + 60}));
}

TEST(WatchesTest, EveryChoreIdleMeansNoWake) {
    // Neither watch has a reason to run for a session that is done, and without the net no
    // interval is left to set a wake time.
    Watches noNet({std::make_shared<WorkingTurns>(), std::make_shared<Dragging>()});
    EXPECT_EQ(noNet.plan(situation({liveRecord("a", "done")}), {}, kNow), (WakePlan{{}, std::nullopt}));
}

}  // namespace
}  // namespace brindlecove
