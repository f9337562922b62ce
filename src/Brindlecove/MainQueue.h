#pragma once

// The main queue of a run without a window: work posted from any thread waits here until
// the main thread drains it. Delayed work waits for its time. Nothing runs by itself.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "Kernel/Escaped.h"
#include "Kernel/Executor.h"
#include "Kernel/Queue.h"

namespace brindlecove {

class MainQueue final : public Executor {
public:
    void post(Work work) noexcept override {
        std::lock_guard<std::mutex> hold(lock_);
        posted_.push_back(std::move(work));
    }
    void postAfter(double seconds, Work work) noexcept override {
        std::lock_guard<std::mutex> hold(lock_);
        auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(seconds > 0 ? seconds : 0));
        delayed_.emplace(std::pair{due, ++sequence_}, std::move(work));
    }

    // One turn: the delayed work that is due moves to the queue, then everything queued
    // before this turn runs; work posted meanwhile waits for the next turn. Answers how many ran.
    std::size_t turn() {
        std::deque<Work> now;
        {
            std::lock_guard<std::mutex> hold(lock_);
            auto t = Clock::now();
            while (!delayed_.empty() && delayed_.begin()->first.first <= t) {
                posted_.push_back(std::move(delayed_.begin()->second));
                delayed_.erase(delayed_.begin());
            }
            now.swap(posted_);
        }
        const queues::Running named(Queue::main);
        for (auto& work : now) {
            try {
                work();
            } catch (...) {
                BC_ESCAPED();
            }
        }
        return now.size();
    }

    std::size_t waiting() const {
        std::lock_guard<std::mutex> hold(lock_);
        return posted_.size() + delayed_.size();
    }

private:
    using Clock = std::chrono::steady_clock;
    mutable std::mutex lock_;
    std::deque<Work> posted_;
    std::map<std::pair<Clock::time_point, std::uint64_t>, Work> delayed_;
    std::uint64_t sequence_ = 0;
};

}  // namespace brindlecove
