/*
 * Turns a sweep of the session files into triggers, and passes the engine's other calls on to the
 * sessions model. A scan sends its verdicts first and then decides on Scanned by comparing the
 * sorted files with those of the previous scan. The noexcept calls run their work through guarded,
 * because an exception leaving one of them would end the program.
 */
#include "RuntimeSubsystem/Runtime.h"
#include "Kernel/Guarded.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>
#include <utility>

namespace brindlecove {

Fingerprint Fingerprint::of(std::vector<Session> listed) {
    // std::string's ordering compares bytes as unsigned, which for UTF-8 is code point order.
    // The positions are sorted and each record is moved once, not once per merge pass.
    std::vector<std::size_t> at(listed.size());
    std::iota(at.begin(), at.end(), std::size_t{0});
    // The comparison reads the records through their positions, so none may be moved until the
    // sort is over. Ids c, a, b give the positions 1, 2, 0.
    std::stable_sort(at.begin(), at.end(),
                     [&](std::size_t a, std::size_t b) { return listed[a].session_id < listed[b].session_id; });
    Fingerprint out;
    out.files.reserve(listed.size());
    for (std::size_t i : at) out.files.push_back(std::move(listed[i]));
    return out;
}

Runtime::Runtime(Sessions& sessions, Send send) : sessions_(sessions), send_(std::move(send)) {}

void Runtime::emit(AnyTrigger trigger) const {
    // Calling an empty std::function throws, so the test is what makes a missing `send` drop the
    // trigger.
    if (send_) send_(std::move(trigger));
}

void Runtime::scan(ScanReport report) noexcept {
    guarded([&] { scanOnce(report); });
}

void Runtime::scanOnce(ScanReport report) {
    Sweep sweep = sessions_.sweep();

    // The verdicts go out before Scanned, so its receiver has already been sent what this sweep
    // found. Those that carry a time share the sweep's single `at`.
    for (const auto& id : sweep.gone) emit(SessionGone{id, sweep.at});
    for (const auto& id : sweep.quiet) emit(TurnEndedQuietly{id, sweep.at});
    for (const auto& id : sweep.answered) emit(PermissionAnswered{id, sweep.at});
    for (const auto& id : sweep.abandoned) emit(StartAbandoned{id});
    for (const auto& pair : sweep.replaced) emit(SessionReplaced{pair.old, pair.new_});

    // This moves only the file list out of the sweep; the verdict lists are still read below.
    Fingerprint next = Fingerprint::of(std::move(sweep.files));
    const bool foundVerdicts = !sweep.gone.empty() || !sweep.quiet.empty() || !sweep.answered.empty() ||
                               !sweep.abandoned.empty() || !sweep.replaced.empty();
    // On the first scan there is no previous fingerprint, so the files count as changed even when
    // the list is empty.
    const bool unchanged = last_ && *last_ == next;
    if (scanReport::sendsScanned(report, foundVerdicts, unchanged)) {
        emit(Scanned{report == ScanReport::audited});
    }
    // Replaced after the sends, so last() still gives the previous scan while they run. If one
    // throws, the next scan compares with that older fingerprint.
    last_ = std::move(next);
}

void Runtime::archive(const std::string& session, double at) noexcept {
    guarded([&] { sessions_.archive(session, at); });
}

void Runtime::settle(const std::string& session, double at, const std::string& state) noexcept {
    guarded([&] { sessions_.settle(session, at, state); });
}

void Runtime::discard(const std::string& session) noexcept {
    guarded([&] { sessions_.discard(session); });
}

void Runtime::applyTabs(const std::vector<TabTitle>& tabs, const std::string& front,
                        bool terminalFrontmost) noexcept {
    guarded([&] {
        std::vector<Tab> converted;
        converted.reserve(tabs.size());
        for (const auto& t : tabs) converted.push_back(Tab{t.tty, t.title});
        sessions_.applyTabs(converted, front, terminalFrontmost);
    });
}

void Runtime::close(const std::string& session) noexcept {
    guarded([&] {
        const auto& live = sessions_.sessions();
        auto it =
            std::find_if(live.begin(), live.end(), [&](const Session& s) { return s.session_id == session; });
        // The id may belong to a session that has already ended, in which case there is nothing to
        // terminate.
        if (it == live.end()) return;
        const Session found = *it;  // terminating may republish the list
        sessions_.terminate(found);
    });
}

void Runtime::resume(const std::vector<std::string>& sessions) noexcept {
    guarded([&] {
        // The set serves for lookup only: the walk follows the rows, so asking for {b, a} with
        // rows a, b collects a, then b. An id given twice counts once, and an id without a row is
        // ignored.
        const std::unordered_set<std::string> wanted(sessions.begin(), sessions.end());
        std::vector<Dormant> ended;
        for (const auto& row : sessions_.rows()) {
            if (!wanted.count(row.id())) continue;
            if (const Dormant* d = row.dormant()) {
                // Ended rows are copied here and handed over together after the walk.
                ended.push_back(*d);
            } else {
                // Still live: reopened once it has ended, if its close is under way (an undo
                // clicked before the close finished); otherwise left alone.
                sessions_.reopenWhenGone(row.id());
            }
        }
        sessions_.reopen(ended);  // also when empty
    });
}

void Runtime::start(const std::string& session, const std::string& cwd, Agent agent,
                    const std::optional<std::string>& prompt,
                    const std::optional<std::string>& from) noexcept {
    guarded([&] { sessions_.start(session, cwd, agent, prompt, from); });
}

}  // namespace brindlecove
