/*
 * Turns the watches' plan into one pending timer and back into chores. `start` and `rearm` get a
 * plan and pass its time to `schedule`; the work posted there calls `wake`, which runs what is due
 * and rearms. `last_` carries the run times into the next plan.
 */
#include "Brindlecove/LookClock.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace brindlecove {

LookClock::LookClock(Watches watches, SituationNow situation, Paused paused, Run run, Executor& main,
                     const Clock& clock)
    : watches_(std::move(watches)),
      situation_(std::move(situation)),
      paused_(std::move(paused)),
      run_(std::move(run)),
      main_(main),
      clock_(clock) {}

LookClock::~LookClock() = default;

std::int64_t LookClock::leewayMs(double delay) noexcept {
    // A delay of 5 s gives 500 ms, 0.2 s is raised to 50 ms and 60 s is cut to 1000 ms.
    double leeway = delay / 10;
    leeway = leeway >= 0.05 ? std::min(leeway, 1.0) : 0.05;
    return static_cast<std::int64_t>(std::trunc(leeway * 1000));
}

void LookClock::start() {
    last_[Chore::net] = clock_.now();
    started_ = true;
    rearm();
}

void LookClock::rearm() {
    WakePlan plan = watches_.plan(situation_(), last_, clock_.now());
    // Due chores are posted with no delay instead of run here, so `wake` still checks `paused_`
    // first.
    if (!plan.due.empty())
        schedule(clock_.now());
    else
        schedule(plan.next);
}

void LookClock::wake() {
    double now = clock_.now();
    if (paused_ && paused_()) {
        schedule(now + kPausedRetry);  // postponed: nothing runs, `last` stays
        return;
    }
    WakePlan plan = watches_.plan(situation_(), last_, now);
    for (Chore chore : plan.due) {
        // Stamped before the run, so a `rearm` from inside the chore already counts it.
        last_[chore] = now;
        if (run_) run_(chore);
    }
    rearm();
}

void LookClock::schedule(std::optional<double> at) {
    // Bumped when disarming too, so a fire already posted returns.
    ++generation_;
    if (!at) {
        armed_.reset();
        return;
    }
    double delay = std::max(0.0, *at - clock_.now());
    armed_ = Arm{*at, leewayMs(delay)};
    if (!started_) return;  // the timer is still suspended; `start()` arms it
    auto weak = life_.weak();
    std::uint64_t generation = generation_;
    main_.postAfter(delay, [weak, generation] {
        auto* self = weak.get();
        if (!self || self->generation_ != generation) return;
        self->wake();
    });
}

}  // namespace brindlecove
