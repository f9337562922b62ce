#pragma once

#include <functional>

namespace brindlecove {

// Where work runs: stands in for the platform's queues. The app's main loop,
// a serial worker queue, a pool and a manual executor with virtual time for
// tests all implement it. Work may be posted from any thread; it never runs
// inside the call that posts it.
class Executor {
public:
    using Work = std::function<void()>;

    virtual ~Executor() = default;

    // Runs `work` soon, after the work posted before it (on a serial executor).
    virtual void post(Work work) noexcept = 0;
    // Runs `work` once `seconds` have passed (zero or less: as soon as possible).
    virtual void postAfter(double seconds, Work work) noexcept = 0;
};

}  // namespace brindlecove
