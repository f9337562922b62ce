#pragma once

// The one timer behind every session row's running time.
//
// A row's subtitle changes at the instants of its tick schedule (each second of
// a turn's first minute, each minute after). Rather than a timer per row, every
// row hands its next instant here (`due`), and one timer fires at the earliest.
// A row that comes due while it is out of view (scrolled away, its section or
// panel hidden) is not recomputed then: it is put aside and recomputed, for the
// moment it is seen again, when it shows (`shown`) or when the list reports it in
// its viewport (`seen`). So the rows on screen show the same texts at the same
// instants as with a timer each, and the rows off it cost nothing.
//
// Main thread only.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace brindlecove {

class SessionRow;

class RowTicks : public QObject {
    Q_OBJECT
public:
    static RowTicks& shared();

    // The row's next tick, `seconds` from now (it replaces any earlier one).
    void due(SessionRow* row, double seconds);
    // The row goes: nothing of it is kept.
    void forget(SessionRow* row);
    // The row is on screen again (shown, or in the list's viewport): one put aside is
    // recomputed now.
    void shown(SessionRow* row);
    void seen(SessionRow* row) { shown(row); }

    // The rows waiting for a tick, and the rows put aside out of view.
    std::size_t waiting() const noexcept { return at_.size(); }
    std::size_t asideCount() const noexcept { return aside_.size(); }
    bool aside(const SessionRow* row) const { return aside_.count(const_cast<SessionRow*>(row)) > 0; }
    bool running() const { return timer_.isActive(); }
    // The timer's work: ticks every row due by now that is in view, puts the others aside.
    void fire();
    // Forgets every row and stops (for tests: rows one test left are not ticked in the next).
    void rest();

private:
    RowTicks();
    void arm();
    static std::int64_t nowMs();

    QTimer timer_;
    std::multimap<std::int64_t, SessionRow*> queue_;  // by when each row is due, on the monotonic clock
    std::unordered_map<SessionRow*, std::multimap<std::int64_t, SessionRow*>::iterator> at_;
    std::unordered_set<SessionRow*> aside_;
    std::int64_t armedFor_ = -1;
};

}  // namespace brindlecove
