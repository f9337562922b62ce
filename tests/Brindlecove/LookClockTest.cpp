/*
 * Tests when LookClock runs its periodic chores, on virtual time so that nothing really waits. A
 * typical test flips flags on a ClockRig, calls rearm() so that the clock takes the change into
 * account, advances the executor, then checks which chores ran and what is armed next. The clock
 * has to be started first, since rearm() arms nothing before start().
 */
#include "Brindlecove/LookClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/ManualExecutor.h"
#include "support/BrindlecoveShellFakes.h"

namespace brindlecove {
namespace {

constexpr double kBase = testing::kShellEpoch;
using testing::VirtualClock;

// Asks for a tab scan every 3 seconds while the test says sessions work.
struct BusyWatch final : Watch {
    explicit BusyWatch(const bool& busy) : busy(busy) {}
    Chore chore() const noexcept override { return Chore::scanTabs; }
    std::optional<double> every(const Situation&) const override {
        // No interval means the chore is not wanted now, so it drops out of what the clock arms.
        return busy ? std::optional<double>(3) : std::nullopt;
    }
    // A reference, so a test's change to the rig's flag reaches the watch already handed to the
    // clock; the flag must outlive it.
    const bool& busy;
};

struct ClockRig {
    ManualExecutor exec;
    // Built on exec, so it has to be declared after it.
    VirtualClock wall{exec};
    bool busy = false;
    bool dragging = false;
    bool menuOpen = false;
    std::vector<std::pair<Chore, double>> ran;  // chore and the virtual time it ran at
    // Declared last and so destroyed first, while the flags, executor and list its callbacks use
    // still exist.
    std::unique_ptr<LookClock> clock;

    ClockRig() {
        Watches watches(
            {std::make_shared<BusyWatch>(busy), std::make_shared<Dragging>(), std::make_shared<SafetyNet>()});
        clock = std::make_unique<LookClock>(
            watches, [this] { return Situation(Snapshot(), false, dragging); }, [this] { return menuOpen; },
            [this](Chore c) { ran.emplace_back(c, exec.now()); }, exec, wall);
    }
    std::vector<Chore> chores() const {
        std::vector<Chore> out;
        for (auto& [c, at] : ran) out.push_back(c);
        return out;
    }
};

TEST(LookClock, StartWithNothingWorking_ArmsTheSafetyNetOneMinuteLater) {
    ClockRig rig;
    EXPECT_FALSE(rig.clock->armed());
    rig.clock->rearm();  // before start: the timer stays suspended
    EXPECT_EQ(rig.exec.delayedCount(), 0u);

    rig.clock->start();
    ASSERT_TRUE(rig.clock->armed());
    EXPECT_EQ(*rig.clock->armed(), (LookClock::Arm{kBase + 60, 1000}));
    rig.exec.advance(59.9);
    EXPECT_TRUE(rig.ran.empty());
    rig.exec.advance(0.1);
    EXPECT_EQ(rig.chores(), std::vector<Chore>{Chore::net});
    EXPECT_EQ(rig.clock->armed()->at, kBase + 120);
}

TEST(LookClock, BusySessions_ScanAtOnceThenEveryThreeSecondsUntilTheyFinish) {
    ClockRig rig;
    rig.clock->start();
    rig.busy = true;
    rig.clock->rearm();
    // The scan has never run, so it is due now rather than in 3 s; a zero delay gets the minimum
    // leeway of 50 ms.
    EXPECT_EQ(*rig.clock->armed(), (LookClock::Arm{kBase, 50}));  // due at once
    rig.exec.runPending();
    rig.exec.advance(0);
    ASSERT_EQ(rig.chores(), std::vector<Chore>{Chore::scanTabs});
    EXPECT_EQ(*rig.clock->armed(), (LookClock::Arm{kBase + 3, 300}));

    rig.exec.advance(6);
    EXPECT_EQ(rig.chores(), (std::vector<Chore>{Chore::scanTabs, Chore::scanTabs, Chore::scanTabs}));

    // Finished: only the net is left, counted from the start.
    rig.busy = false;
    rig.clock->rearm();
    // Scans ran at 0, 3 and 6 s, yet the net stays at 60 s: another chore's run does not push it
    // back.
    EXPECT_EQ(rig.clock->armed()->at, kBase + 60);
    rig.exec.advance(50);
    EXPECT_EQ(rig.ran.size(), 3u);  // the old three-second fires do nothing
}

TEST(LookClock, Drag_EndCheckedAtOnceThenEveryHalfSecondWhileItLasts) {
    ClockRig rig;
    rig.clock->start();
    rig.dragging = true;
    rig.clock->rearm();
    rig.exec.advance(1.0);
    // Runs at 0, 0.5 and 1.0 s.
    EXPECT_EQ(rig.chores(), (std::vector<Chore>{Chore::endDrag, Chore::endDrag, Chore::endDrag}));
    rig.dragging = false;
    rig.clock->rearm();
    rig.exec.advance(5);
    EXPECT_EQ(rig.ran.size(), 3u);
}

TEST(LookClock, MenuOpen_PostponesByHalfSecondsThenRunsAllDueChoresTogetherInChoreOrder) {
    ClockRig rig;
    rig.clock->start();
    rig.exec.advance(58);
    rig.menuOpen = true;
    rig.busy = true;
    rig.dragging = true;
    rig.clock->rearm();
    rig.exec.advance(3.2);  // 61.2 s: the net is due too, but nothing runs
    EXPECT_TRUE(rig.ran.empty());
    // A postponed chore is not recorded as run, so it stays due.
    EXPECT_EQ(rig.clock->last().count(Chore::scanTabs), 0u);
    // Postponed from 58 s in half-second steps: 58.5, 59 and so on to 61, then 61.5.
    EXPECT_EQ(rig.clock->armed()->at, kBase + 61.5);

    rig.menuOpen = false;
    rig.exec.advance(0.3);
    ASSERT_EQ(rig.chores(), (std::vector<Chore>{Chore::scanTabs, Chore::endDrag, Chore::net}));
    // Run times come from the executor, which counts from zero, while armed times include kBase.
    for (auto& [c, at] : rig.ran) EXPECT_DOUBLE_EQ(at, 61.5);
    EXPECT_EQ(rig.clock->last().at(Chore::scanTabs), rig.clock->last().at(Chore::net));
}

TEST(LookClock, LeewayIsATenthOfTheDelayBetweenFiftyMillisecondsAndOneSecond) {
    struct Case {
        double delay;
        std::int64_t ms;
    };
    // 0.75 s gives 75 ms; 0.5 s and 10 s land exactly on the limits, and an overdue -2 s is raised
    // to 50 ms.
    for (Case c : {Case{0, 50}, Case{0.4, 50}, Case{0.5, 50}, Case{0.75, 75}, Case{3, 300}, Case{10, 1000},
                   Case{60, 1000}, Case{-2, 50}})
        EXPECT_EQ(LookClock::leewayMs(c.delay), c.ms) << c.delay;
}

TEST(LookClock, AClockThatIsGone_LeavesItsPendingFireHarmless) {
    ClockRig rig;
    rig.clock->start();
    rig.clock.reset();
    // Goes well past the 60 s at which the net was armed.
    EXPECT_NO_FATAL_FAILURE(rig.exec.advance(120));
    EXPECT_TRUE(rig.ran.empty());
}

}  // namespace
}  // namespace brindlecove
