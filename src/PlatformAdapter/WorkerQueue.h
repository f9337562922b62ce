#pragma once

// Executors on threads of their own: a serial queue (one worker, first in,
// first out) and a small pool. Delayed work waits on the same workers' timer.
// Work that throws is dropped; the worker goes on with the next item.
// Destroying an executor waits for the items being run and drops the rest;
// it must not be destroyed by its own work.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Kernel/Executor.h"
#include "Kernel/Queue.h"

namespace brindlecove {

// Worker threads over one timed queue; the base of SerialQueue and WorkerPool.
class WorkerThreads : public Executor {
public:
    // Each worker marks its thread as running `queue` (Kernel/Queue.h).
    WorkerThreads(std::size_t workers, Queue queue);
    ~WorkerThreads() override;
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    void post(Work work) noexcept override;
    void postAfter(double seconds, Work work) noexcept override;

    // True when called from one of this executor's own workers.
    bool isWorkerThread() const noexcept;

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Key = std::pair<TimePoint, std::uint64_t>;  // due time, then order of posting

    void enqueue(TimePoint due, Work work) noexcept;
    void workerLoop(Queue queue);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<Key, Work> queue_;
    std::uint64_t sequence_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// One worker: items run one at a time, in the order they fall due (posted
// items in the order they were posted).
class SerialQueue final : public WorkerThreads {
public:
    explicit SerialQueue(Queue queue = Queue::any) : WorkerThreads(1, queue) {}
};

// A few workers; items start in the order they fall due but may overlap.
class WorkerPool final : public WorkerThreads {
public:
    explicit WorkerPool(std::size_t workers = 4, Queue queue = Queue::any)
        : WorkerThreads(workers == 0 ? 1 : workers, queue) {}
};

}  // namespace brindlecove
