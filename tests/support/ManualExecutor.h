#pragma once

// An executor for tests. Nothing runs until the test says so, and delayed work
// falls due on a virtual clock that only `advance` moves. Work may be posted from
// any thread; it runs on the thread that calls `runOne`, `runPending` or `advance`.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "Kernel/Executor.h"
#include "Kernel/Queue.h"

namespace brindlecove {

class ManualExecutor final : public Executor {
public:
    // Each item runs marked as work of `queue` (Kernel/Queue.h); an unnamed one passes every check.
    explicit ManualExecutor(Queue queue = Queue::any) : queue_(queue) {}

    void post(Work work) noexcept override;
    void postAfter(double seconds, Work work) noexcept override;

    // The virtual time in seconds; starts at 0.
    double now() const;

    // Runs the oldest posted item; false when there was none.
    bool runOne();
    // Runs posted items, including those they post, until none is left;
    // answers how many ran. Delayed work is left alone.
    std::size_t runPending();
    // Moves the virtual time forward by `seconds`, running each delayed item
    // at its due time, earliest first (equal times in the order of posting),
    // and the posted work after each. Answers how many items ran.
    std::size_t advance(double seconds);

    std::size_t pendingCount() const;
    std::size_t delayedCount() const;
    // Seconds from now until the earliest delayed item, if any.
    std::optional<double> nextDelay() const;

    // Waits until at least one posted item is waiting, for work posted from
    // another thread; false when `timeout` passed first.
    bool waitForPending(std::chrono::milliseconds timeout) const;

private:
    using Key = std::pair<double, std::uint64_t>;

    mutable std::mutex mutex_;
    mutable std::condition_variable posted_;
    std::deque<Work> pending_;
    std::map<Key, Work> delayed_;
    std::uint64_t sequence_ = 0;
    double now_ = 0;
    Queue queue_;
};

}  // namespace brindlecove
