#include "PlatformAdapter/WorkerQueue.h"
#include <algorithm>
#include <new>

#include "Kernel/Escaped.h"

namespace brindlecove {

namespace {
// Delays beyond this are clamped: a day is as good as forever for our timers
// and keeps the clock arithmetic far from overflow.
constexpr double kLongestDelay = 24 * 60 * 60;
}  // namespace

WorkerThreads::WorkerThreads(std::size_t workers, Queue queue) {
    threads_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this, queue] { workerLoop(queue); });
}

WorkerThreads::~WorkerThreads() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
    // Remaining work is destroyed here, outside the lock.
    std::map<Key, Work> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(queue_);
}

void WorkerThreads::post(Work work) noexcept { enqueue(std::chrono::steady_clock::now(), std::move(work)); }

void WorkerThreads::postAfter(double seconds, Work work) noexcept {
    double delay = std::clamp(seconds, 0.0, kLongestDelay);
    if (!(delay >= 0)) delay = 0;  // NaN
    auto due = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(delay));
    enqueue(due, std::move(work));
}

bool WorkerThreads::isWorkerThread() const noexcept {
    auto me = std::this_thread::get_id();
    return std::any_of(threads_.begin(), threads_.end(), [me](const std::thread& t) { return t.get_id() == me; });
}

void WorkerThreads::enqueue(TimePoint due, Work work) noexcept {
    if (!work) return;
    try {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        queue_.emplace(Key{due, ++sequence_}, std::move(work));
    } catch (const std::bad_alloc&) {
        return;  // out of memory: the work is dropped
    } catch (...) {
        BC_ESCAPED();
        // Anything else is a fault: told once, with the same answer.
        return;
    }
    wake_.notify_one();
}

void WorkerThreads::workerLoop(Queue queue) {
    const queues::Running named(queue);
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_) return;
        if (queue_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto first = queue_.begin();
        if (first->first.first > std::chrono::steady_clock::now()) {
            wake_.wait_until(lock, first->first.first);
            continue;
        }
        Work work = std::move(first->second);
        queue_.erase(first);
        lock.unlock();
        try {
            work();
        } catch (...) {
            BC_ESCAPED();
        }
        work = nullptr;  // release what the work held before taking the lock again
        lock.lock();
    }
}

}  // namespace brindlecove
