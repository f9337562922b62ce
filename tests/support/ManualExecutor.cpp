/*
 * Posted work waits in a first-in, first-out queue and delayed work in a map sorted by due time,
 * both under one mutex. Items are taken out under the lock but run after it is released, so work
 * can post more work or read the clock without deadlocking. Only advance moves the clock, and it
 * drains the queue before the first delayed item and after each one.
 */
#include "support/ManualExecutor.h"

#include <cmath>

#include "Kernel/Escaped.h"

namespace brindlecove {

void ManualExecutor::post(Work work) noexcept {
    if (!work) return;
    try {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(work));
    } catch (...) {
        BC_ESCAPED();
        return;
    }
    posted_.notify_all();
}

void ManualExecutor::postAfter(double seconds, Work work) noexcept {
    if (!work) return;
    // A negative, infinite or NaN delay counts as 0, yet the item still goes into the delayed map,
    // so runPending leaves it for advance.
    double delay = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    try {
        std::lock_guard lock(mutex_);
        // The rising sequence number keeps keys unique, so items due at the same time all stay and
        // run in posting order.
        delayed_.emplace(Key{now_ + delay, ++sequence_}, std::move(work));
    } catch (...) {
        BC_ESCAPED();
    }
}

double ManualExecutor::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

bool ManualExecutor::runOne() {
    Work work;
    {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) return false;
        work = std::move(pending_.front());
        pending_.pop_front();
    }
    const queues::Running named(queue_);
    work();
    return true;
}

std::size_t ManualExecutor::runPending() {
    std::size_t ran = 0;
    while (runOne()) ++ran;
    return ran;
}

std::size_t ManualExecutor::advance(double seconds) {
    std::size_t ran = runPending();
    double target;
    {
        std::lock_guard lock(mutex_);
        target = now_ + (std::isfinite(seconds) && seconds > 0 ? seconds : 0);
    }
    for (;;) {
        Work work;
        {
            std::lock_guard lock(mutex_);
            auto first = delayed_.begin();
            // From time 0, advance(5) also runs an item due at exactly 5. An item run at 2 that
            // asks for a delay of 1 lands at 3 and runs in the same call.
            if (first == delayed_.end() || first->first.first > target) {
                now_ = target;
                break;
            }
            now_ = std::max(now_, first->first.first);
            work = std::move(first->second);
            delayed_.erase(first);
        }
        {
            const queues::Running named(queue_);
            work();
        }
        ++ran;
        ran += runPending();
    }
    // Catches work another thread posted after the last drain; it runs with the clock already at
    // the target.
    return ran + runPending();
}

std::size_t ManualExecutor::pendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

std::size_t ManualExecutor::delayedCount() const {
    std::lock_guard lock(mutex_);
    return delayed_.size();
}

std::optional<double> ManualExecutor::nextDelay() const {
    std::lock_guard lock(mutex_);
    if (delayed_.empty()) return std::nullopt;
    return delayed_.begin()->first.first - now_;
}

bool ManualExecutor::waitForPending(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return posted_.wait_for(lock, timeout, [this] { return !pending_.empty(); });
}

}  // namespace brindlecove
