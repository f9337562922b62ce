#pragma once

// The periodic chores and the rules that say how often each is wanted. The
// rules are pure: they read no clock and hold no timer. The app shell's look
// clock asks `plan` whenever it wakes or a snapshot is published, runs the due
// chores, records their times in `last`, and sleeps until `next`.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Core/Snapshot.h"

namespace brindlecove {

enum class Chore {
    scanTabs,  // scan the terminals' tabs
    endDrag,   // check whether a drag in the HUD has ended
    net,       // the safety-net scan with its heartbeat
};

inline constexpr std::array<Chore, 3> kAllChores{Chore::scanTabs, Chore::endDrag, Chore::net};

// What the HUD shows now, and the two facts the watches need besides.
struct Situation {
    Snapshot snapshot;
    bool terminalFrontmost = false;
    bool dragging = false;

    Situation(Snapshot s, bool terminalFrontmost_, bool dragging_)
        : snapshot(std::move(s)), terminalFrontmost(terminalFrontmost_), dragging(dragging_) {}
};

// Names the interval at which its chore is wanted, or none when it has nothing to watch.
class Watch {
public:
    virtual ~Watch() = default;
    virtual Chore chore() const noexcept = 0;
    virtual std::optional<double> every(const Situation& situation) const = 0;
};

// A terminal session that is working or running a shell command: scan the tabs.
struct WorkingTurns final : Watch {
    Chore chore() const noexcept override { return Chore::scanTabs; }
    std::optional<double> every(const Situation& situation) const override;
};
// A live session unread or flagged while a terminal is in front: scan the tabs.
struct FrontTab final : Watch {
    Chore chore() const noexcept override { return Chore::scanTabs; }
    std::optional<double> every(const Situation& situation) const override;
};
// A drag under way: check for its end.
struct Dragging final : Watch {
    Chore chore() const noexcept override { return Chore::endDrag; }
    std::optional<double> every(const Situation& situation) const override;
};
// Always: the safety net.
struct SafetyNet final : Watch {
    Chore chore() const noexcept override { return Chore::net; }
    std::optional<double> every(const Situation& situation) const override;
};

// The chores to run now, in chore order, and when the earliest one next falls due
// (none when no watch has anything to watch).
struct WakePlan {
    std::vector<Chore> due;
    std::optional<double> next;
    bool operator==(const WakePlan&) const = default;
};

class Watches {
public:
    explicit Watches(std::vector<std::shared_ptr<const Watch>> watches) : watches_(std::move(watches)) {}

    // The program's set: WorkingTurns, FrontTab, Dragging, SafetyNet.
    static const Watches& all();

    const std::vector<std::shared_ptr<const Watch>>& watches() const noexcept { return watches_; }

    // `last` holds when each chore last ran (a chore that never ran is absent).
    WakePlan plan(const Situation& situation, const std::map<Chore, double>& last, double now) const;

private:
    std::vector<std::shared_ptr<const Watch>> watches_;
};

}  // namespace brindlecove
