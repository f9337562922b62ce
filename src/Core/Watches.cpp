/*
 * Decides which chores are due and when to wake next. Each rule turns a Situation into an interval
 * or none; plan groups the rules by chore, takes the shortest interval and counts it from the
 * chore's last run. Nothing is kept between calls, so the caller must record each run in last, or
 * a chore with an interval comes up as due again at the next call.
 */
#include "Core/Watches.h"

#include <algorithm>

#include "Kernel/Agent.h"
#include "Kernel/Config.h"

namespace brindlecove {
namespace {

bool workingInTerminal(const SessionRecord& record) {
    const Live* live = record.life.live();
    if (!live) return false;
    if (agent::home(record.agent) != agent::Home::terminal) return false;
    if (live->outsideTerminal || live->ambient) return false;
    return live->state == "working" || live->state == "shell";
}

bool unreadOrFlagged(const SessionRecord& record) {
    const Live* live = record.life.live();
    return live && (live->unread || record.flagged);
}

// Whether a live record answers `pred`: live records are rows, so the closed entries that are
// no row are never walked.
template <class Pred>
bool anyLiveRecord(const Snapshot& snapshot, Pred pred) {
    const auto& records = *snapshot.records().rows();
    return std::any_of(records.begin(), records.end(), [&](const auto& entry) { return pred(entry.second); });
}

}  // namespace

std::optional<double> WorkingTurns::every(const Situation& situation) const {
    if (anyLiveRecord(situation.snapshot, workingInTerminal)) return Config::Look::scanEvery;
    return std::nullopt;
}

std::optional<double> FrontTab::every(const Situation& situation) const {
    // The flag is tested first, so the records are not walked when no terminal is in front.
    if (situation.terminalFrontmost && anyLiveRecord(situation.snapshot, unreadOrFlagged))
        return Config::Look::scanEvery;
    return std::nullopt;
}

std::optional<double> Dragging::every(const Situation& situation) const {
    if (situation.dragging) return Config::Look::dragEvery;
    return std::nullopt;
}

std::optional<double> SafetyNet::every(const Situation&) const {
    return Config::Look::net;
}

const Watches& Watches::all() {
    static const Watches watches({std::make_shared<WorkingTurns>(), std::make_shared<FrontTab>(),
                                  std::make_shared<Dragging>(), std::make_shared<SafetyNet>()});
    return watches;
}

WakePlan Watches::plan(const Situation& situation, const std::map<Chore, double>& last, double now) const {
    WakePlan out;
    for (Chore chore : kAllChores) {
        std::optional<double> interval;
        for (const auto& watch : watches_) {
            // The constructor accepts null entries, so they are skipped here.
            if (!watch || watch->chore() != chore) continue;
            if (auto every = watch->every(situation))
                interval = interval ? std::min(*interval, *every) : *every;
        }
        if (!interval) continue;  // idle: neither due nor counted for the next wake

        auto ran = last.find(chore);
        // A chore with no recorded run is due at once. With a run at 10 and an interval of 5, now
        // 12 gives a next wake at 15; now 17 makes it due and gives 22, counted from now, so a
        // late wake leaves no backlog of runs.
        double dueAt = ran == last.end() ? now : ran->second + *interval;
        double candidate = dueAt;
        if (dueAt <= now) {
            out.due.push_back(chore);
            candidate = now + *interval;
        }
        out.next = out.next ? std::min(*out.next, candidate) : candidate;
    }
    return out;
}

}  // namespace brindlecove
