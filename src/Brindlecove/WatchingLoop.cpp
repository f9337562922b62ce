/*
 * Turns outside events into triggers for the engine and passes new snapshots on to the displays
 * and watchers. `startLooking` builds the folder, process and clock watchers; their callbacks end
 * in `look`, or in `run` for the clock's chores. A tab scan goes from `scanTabs` to the utility
 * executor and returns through `scanned`, with `scanning_` keeping it to one at a time.
 * `published` closes the circle by renewing the watched processes and the clock after a snapshot.
 */
#include "Brindlecove/WatchingLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>

#include "Kernel/Config.h"
#include "Kernel/Escaped.h"
namespace brindlecove {

WatchingLoop::WatchingLoop(Parts parts)
    : parts_(std::move(parts)) {}

// The clock goes first among the watchers, while everything its callbacks read through `this`
// still exists.
WatchingLoop::~WatchingLoop() {
    life_.end();  // queued work finds the loop gone
    clock_.reset();
    exits_.reset();
    folders_.reset();
}

// `f` receives the loop as an argument instead of capturing it, so the loop is looked up when the
// work runs and a loop already gone is skipped.
template <class F>
std::function<void()> WatchingLoop::weakly(F f) {
    return [weak = life_.weak(), f = std::move(f)] {
        if (auto* self = weak.get()) f(*self);
    };
}

// A session both unread and flagged counts once.
int WatchingLoop::unreadCount(const std::vector<Session>& sessions) {
    return static_cast<int>(std::count_if(sessions.begin(), sessions.end(),
                                          [](const Session& s) { return s.unread || s.flagged; }));
}

std::set<pid_t> WatchingLoop::processIds(const std::vector<Session>& sessions) {
    std::set<pid_t> ids;
    for (const Session& s : sessions)
        if (auto pid = s.processId()) ids.insert(static_cast<pid_t>(*pid));
    return ids;
}

// Without a `sessions` callback nothing is watched. Shells are asked for only where the session
// has a process id and its state is "shell".
std::set<pid_t> WatchingLoop::watchedIds() const {
    if (!parts_.sessions) return {};
    const std::vector<Session>& sessions = parts_.sessions();
    std::set<pid_t> ids = processIds(sessions);
    if (!parts_.backgroundShells) return ids;
    for (const Session& s : sessions) {
        auto pid = s.processId();
        if (!pid || s.state != "shell") continue;
        for (std::int32_t child : parts_.backgroundShells(*pid)) ids.insert(static_cast<pid_t>(child));
    }
    return ids;
}

// The empty-tty test matters when the scan found no front tab: an empty `scan.front` would
// otherwise match a session whose tty is empty.
bool WatchingLoop::frontNeedsAck(const TabsScanned& scan, const std::vector<Session>& sessions) {
    if (!scan.terminalFrontmost) return false;
    return std::any_of(sessions.begin(), sessions.end(), [&](const Session& s) {
        return (s.unread || s.flagged) && s.tty && !s.tty->empty() && *s.tty == scan.front;
    });
}

std::string WatchingLoop::dateText(double secondsSince1970) {
    // Rounds down before the epoch too: -0.5 becomes -1, giving 23:59:59 on 1969-12-31, where a
    // plain cast would give 0.
    std::time_t t = static_cast<std::time_t>(std::floor(secondsSince1970));
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) return "";
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d +0000", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

// May run before `startLooking`, when `exits_` and `clock_` are still null; then only the displays
// are served.
void WatchingLoop::published(const Snapshot& snapshot) {
    if (showHUD) showHUD(snapshot);
    if (showUnread && parts_.sessions) showUnread(unreadCount(parts_.sessions()));
    if (exits_) exits_->watch(watchedIds());
    if (clock_) clock_->rearm();
}

void WatchingLoop::startLooking() {
    if (started_) return;
    started_ = true;
    folders_ =
        std::make_unique<FolderSignal>(parts_.folders, Config::Look::coalesce, parts_.main,
                                       weakly([](WatchingLoop& loop) { loop.look(Look::Why::files); }));
    exits_ = std::make_unique<ProcessExits>(
        parts_.main, weakly([](WatchingLoop& loop) { loop.look(Look::Why::process); }));
    // The chore callback holds the loop weakly, while the clock's two questions capture `this`
    // directly. They rely on the loop owning the clock and dropping it in its destructor.
    auto weak = life_.weak();
    clock_ = std::make_unique<LookClock>(
        parts_.watches,
        [this] {
            return Situation(parts_.snapshot ? parts_.snapshot() : Snapshot(), terminalFrontmost(),
                             parts_.dragging && parts_.dragging());
        },
        [this] { return parts_.workspace.menuOpen(); },
        [weak](Chore chore) {
            if (auto* self = weak.get()) self->run(chore);
        },
        parts_.main, parts_.clock);
    // Snapshots published before this point had no `exits_` to update, so the present processes
    // are handed over here.
    exits_->watch(watchedIds());
    // The first look does not wait for the tab scan, which sends its own when it is done.
    look(Look::Why::start);
    scanTabs(weakly([](WatchingLoop& loop) { loop.look(Look::Why::scanning); }));
    clock_->start();
}

// The retry keeps its reason. With a menu open for 1.2 seconds, tries at 0.5 and 1.0 are put off
// again and the one at 1.5 is sent.
void WatchingLoop::look(Look::Why why) {
    if (parts_.workspace.menuOpen()) {
        parts_.main.postAfter(kMenuRetry, weakly([why](WatchingLoop& loop) { loop.look(why); }));
        return;
    }
    if (parts_.send) parts_.send(AnyTrigger(Look{why}));
}

bool WatchingLoop::terminalFrontmost() const {
    auto front = parts_.workspace.frontmost();
    if (!front || front->empty()) return false;
    return std::find(parts_.hosts.begin(), parts_.hosts.end(), *front) != parts_.hosts.end();
}

void WatchingLoop::scanTabs(std::function<void()> then) {
    // `then` runs at once here, so its look may reach the engine before the result of the scan in
    // flight.
    if (scanning_ || !parts_.tabs) {
        if (then) then();
        return;
    }
    scanning_ = true;
    auto front = parts_.workspace.frontmost();
    if (front && front->empty()) front.reset();
    auto weak = life_.weak();
    Executor& main = parts_.main;
    Workspace& workspace = parts_.workspace;
    // The job takes references to the workspace and the main executor, which outlive the loop, and
    // not the loop itself, which may be gone while the scan blocks.
    parts_.utility.post([scan = parts_.scan, front = std::move(front), &workspace, weak, &main,
                         then = std::move(then)]() mutable {
        TerminalScan result;
        try {
            // The running list walks the process table: here, off the main thread.
            std::set<std::string> running = workspace.running();
            if (front) running.insert(*front);
            if (scan) result = scan(front, running);
        } catch (...) {
            BC_ESCAPED();
            result = TerminalScan{};
        }
        // Posted after a failed scan as well, with an empty result; otherwise `scanning_` would
        // stay set and no later scan would start.
        main.post([weak, result = std::move(result), then = std::move(then)] {
            if (auto* self = weak.get()) self->scanned(result, then);
        });
    });
}

void WatchingLoop::scanned(const TerminalScan& scan, const std::function<void()>& then) {
    // Cleared before `then` is called, so that `then` may ask for another scan.
    scanning_ = false;
    TabsScanned tabs;
    tabs.tabs.reserve(scan.tabs.size());
    for (const Tab& tab : scan.tabs) tabs.tabs.push_back(TabTitle{tab.tty, tab.title});
    tabs.front = scan.front;
    tabs.terminalFrontmost = scan.terminalFrontmost;

    static const std::vector<Session> none;
    bool ack = frontNeedsAck(tabs, parts_.sessions ? parts_.sessions() : none);
    if (sendsTabs(lastTabs_, tabs, ack)) {
        // Noted only when sent, so the next scan is compared with what the engine last received.
        // It must be copied before the next line moves `tabs` away.
        lastTabs_ = tabs;
        if (parts_.send) parts_.send(AnyTrigger(std::move(tabs)));
    }
    if (then) then();
}

void WatchingLoop::run(Chore chore) {
    switch (chore) {
        case Chore::scanTabs:
            scanTabs(weakly([](WatchingLoop& loop) { loop.look(Look::Why::scanning); }));
            return;
        case Chore::endDrag:
            // The toolkit's drag loop has the last word; the drag is left alone until a later
            // chore finds that loop finished.
            if (dragRunning && dragRunning()) return;
            if (parts_.endDrag) parts_.endDrag();
            return;
        case Chore::net:
            // Written before the scan is requested, so the heartbeat does not depend on the scan
            // running or succeeding.
            if (parts_.heartbeat) parts_.heartbeat(dateText(parts_.clock.now()));
            scanTabs(weakly([](WatchingLoop& loop) { loop.look(Look::Why::net); }));
            return;
    }
}

// The clock is rearmed whichever application came forward, since leaving a terminal changes its
// situation as much as entering one. Only a terminal in front is worth a scan.
void WatchingLoop::applicationActivated() {
    if (!started_) return;
    if (terminalFrontmost()) scanTabs(weakly([](WatchingLoop& loop) { loop.look(Look::Why::app); }));
    if (clock_) clock_->rearm();
}

void WatchingLoop::woke() {
    if (!started_) return;
    scanTabs(weakly([](WatchingLoop& loop) { loop.look(Look::Why::wake); }));
}

// Called before the drag state changes, so the rearm is posted: by the time it runs, the clock's
// situation can read the new state.
void WatchingLoop::dragWillChange() {
    parts_.main.post(weakly([](WatchingLoop& loop) {
        if (loop.clock_) loop.clock_->rearm();
    }));
}

void WatchingLoop::namesChanged() {
    parts_.main.post(weakly([](WatchingLoop& loop) { loop.look(Look::Why::names); }));
}

}  // namespace brindlecove
