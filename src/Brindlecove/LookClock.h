#pragma once

// The program's periodic chores: the tab scan while sessions are busy or a terminal is in
// front, the check that ends a released drag, and the safety-net scan with its heartbeat.
// The clock does not tick at a fixed rate: each time it is armed it asks the watches which
// chores are due in the present situation and when the next one falls due, and sets one
// one-shot timer on the main queue for that moment; with nothing to watch it is disarmed.
// While `paused` (a menu is being tracked) it holds the chores back and looks again every
// half second.
//
//   LookClock clock(Watches::all(), situation, paused, run, mainQueue, clock);
//   clock.start();
//   ...
//   clock.rearm();  // after every snapshot, activation and drag change
//
// Main thread only. Times are wall-clock seconds since 1970 from the given clock; the timer
// is work posted on the main executor after the delay, and a later arming makes every
// earlier pending fire do nothing.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "Core/Watches.h"
#include "Kernel/Clock.h"
#include "Kernel/Executor.h"
#include "Kernel/Lifeline.h"

namespace brindlecove {

class LookClock {
public:
    using SituationNow = std::function<Situation()>;
    using Paused = std::function<bool()>;
    using Run = std::function<void(Chore)>;

    // How long a menu holds the chores back before the clock looks again.
    static constexpr double kPausedRetry = 0.5;

    // One pending fire: when, and how much later the system may let it slip.
    struct Arm {
        double at = 0;
        std::int64_t leewayMs = 0;
        bool operator==(const Arm&) const = default;
    };

    // The clock is made stopped: nothing is scheduled until `start()`.
    LookClock(Watches watches, SituationNow situation, Paused paused, Run run, Executor& main,
              const Clock& clock);
    ~LookClock();
    LookClock(const LookClock&) = delete;
    LookClock& operator=(const LookClock&) = delete;

    // Starts the clock; the safety net first runs one full interval from now.
    void start();
    // Plans afresh from the present situation and reschedules the one timer.
    void rearm();

    // The pending fire, or none while disarmed (or not started).
    std::optional<Arm> armed() const noexcept { return started_ ? armed_ : std::nullopt; }
    bool started() const noexcept { return started_; }
    // When each chore last ran.
    const std::map<Chore, double>& last() const noexcept { return last_; }

    // The leeway of a fire `delay` seconds away: a tenth of it, at least 50 ms, at most 1 s.
    static std::int64_t leewayMs(double delay) noexcept;

private:
    void wake();
    void schedule(std::optional<double> at);

    Watches watches_;
    SituationNow situation_;
    Paused paused_;
    Run run_;
    Executor& main_;
    const Clock& clock_;

    std::map<Chore, double> last_;
    bool started_ = false;
    std::optional<Arm> armed_;
    // Each scheduling bumps it; a pending fire of an older generation does nothing.
    std::uint64_t generation_ = 0;
    // Pending fires hold this weakly and do nothing once the clock is gone.
    Lifeline<LookClock> life_{*this};
};

}  // namespace brindlecove
