/*
 * Keeps the rows' next ticks in a queue ordered by due time, with one single-shot timer set for
 * the earliest. A row is either in both queue_ and at_, which finds its queue entry for removal,
 * or in aside_, or in none of them. The pointers are not owned, so a row must call forget before
 * it dies.
 */
#include "Screens/RowTicks.h"

#include <chrono>
#include <cmath>
#include <vector>

#include "Screens/SessionRow.h"
#include "Screens/WorkingDots.h"

namespace brindlecove {

// Created on first use and never deleted, so a row destroyed late in shutdown can still call
// forget.
RowTicks& RowTicks::shared() {
    static RowTicks* ticks = new RowTicks();
    return *ticks;
}

RowTicks::RowTicks() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { fire(); });
}

std::int64_t RowTicks::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void RowTicks::due(SessionRow* row, double seconds) {
    if (auto it = at_.find(row); it != at_.end()) {
        queue_.erase(it->second);
        at_.erase(it);
    }
    aside_.erase(row);
    // Rounded up so that the timer does not come before the instant asked for: 0.2503 s waits 251
    // ms.
    const auto wait = static_cast<std::int64_t>(std::ceil(seconds * 1000));
    at_.emplace(row, queue_.emplace(nowMs() + wait, row));
    arm();
}

void RowTicks::forget(SessionRow* row) {
    if (auto it = at_.find(row); it != at_.end()) {
        queue_.erase(it->second);
        at_.erase(it);
    }
    aside_.erase(row);
    arm();
}

void RowTicks::shown(SessionRow* row) {
    if (aside_.erase(row)) row->tick();
}

void RowTicks::rest() {
    queue_.clear();
    at_.clear();
    aside_.clear();
    timer_.stop();
    armedFor_ = -1;
}

void RowTicks::arm() {
    if (queue_.empty()) {
        timer_.stop();
        armedFor_ = -1;
        return;
    }
    const std::int64_t first = queue_.begin()->first;
    if (timer_.isActive() && armedFor_ == first) return;
    armedFor_ = first;
    timer_.start(static_cast<int>(std::max<std::int64_t>(0, first - nowMs())));
}

void RowTicks::fire() {
    armedFor_ = -1;
    const std::int64_t now = nowMs();
    // Due rows are taken out of the queue before the first is ticked, because SessionRow::tick
    // calls due, which changes the queue and rearms the timer.
    std::vector<SessionRow*> dueNow;
    while (!queue_.empty() && queue_.begin()->first <= now) {
        SessionRow* row = queue_.begin()->second;
        at_.erase(row);
        queue_.erase(queue_.begin());
        dueNow.push_back(row);
    }
    for (SessionRow* row : dueNow) {
        if (row->isVisible() && DotsClock::inView(row)) {
            row->tick();
        } else {
            aside_.insert(row);
        }
    }
    arm();
}

}  // namespace brindlecove
