#pragma once

// The watching loop: turns what happens outside the program into triggers for the engine
// (writes in the hook's session folders, exits of the sessions' processes, applications
// coming to the front, the machine waking, the end of a drag, the passing of time), and
// carries every new snapshot to what shows or watches it: the HUD, the status item's
// count, the set of watched processes and the look clock.
//
// Every trigger goes to the engine on the main thread: `Look` with a reason, and
// `TabsScanned` with the result of a terminal tab scan. Tab scans run on the utility
// executor, one at a time; a request while one is in flight only sends its `Look`, and so
// does every request where no terminal can be driven.
//
//   WatchingLoop loop(parts);                 // the composition root's pieces
//   core.onSnapshot = [&](const Snapshot& s) { loop.published(s); };
//   loop.showHUD = ...; loop.showUnread = ...;  // once they exist
//   loop.startLooking();                      // end of the launch
//   // the platform layer: loop.applicationActivated(), loop.woke(),
//   // drag.willChange -> loop.dragWillChange(), names -> loop.namesChanged()
//
// Main thread only, except the scan itself. Work left on the executors after the loop is
// gone does nothing.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Brindlecove/LookClock.h"
#include "Core/RuntimePort.h"
#include "Core/Snapshot.h"
#include "Core/Trigger.h"
#include "Core/Watches.h"
#include "Kernel/Clock.h"
#include "Kernel/Executor.h"
#include "Kernel/Lifeline.h"
#include "SessionsFeature/Session.h"
#include "TerminalAdapter/Terminals.h"
#include "WatchingAdapter/FolderSignal.h"
#include "WatchingAdapter/ProcessExits.h"

namespace brindlecove {

// What the loop asks of the desktop; the app shell's platform layer answers it.
class Workspace {
public:
    virtual ~Workspace() = default;
    // The frontmost application's bundle identifier; none without one.
    virtual std::optional<std::string> frontmost() noexcept = 0;
    // The bundle identifiers of the running applications. May walk the process
    // table: asked off the main thread (in the tab scan's job), from one thread at a time.
    virtual std::set<std::string> running() noexcept = 0;
    // True while a menu is being tracked: nothing that changes the HUD runs meanwhile.
    virtual bool menuOpen() noexcept = 0;
};

class WatchingLoop {
public:
    using Scan = std::function<TerminalScan(const std::optional<std::string>& frontmost,
                                            const std::set<std::string>& running)>;

    // How long a `Look` waits for a menu to close before it is tried again.
    static constexpr double kMenuRetry = 0.5;

    // What the loop is built over; everything named here outlives the loop.
    struct Parts {
        Executor& main;     // the main queue: model state, watchers, the clock
        Executor& utility;  // where the tab scan blocks
        const Clock& clock;
        Workspace& workspace;
        // The engine: sends a trigger with no cause; the current snapshot.
        std::function<void(AnyTrigger)> send;
        std::function<Snapshot()> snapshot;
        // The live sessions of the sessions feature, in its order.
        std::function<const std::vector<Session>&()> sessions;
        // The terminal hosts' bundle identifiers, and their tab scan (blocking; off the main thread).
        std::vector<std::string> hosts;
        Scan scan;
        // The live and the history session folders, in that order.
        std::vector<std::filesystem::path> folders;
        // Replaces the data folder's heartbeat file.
        std::function<void(const std::string&)> heartbeat;
        // Whether a drag is under way; ends a drag whose mouse buttons are all up.
        std::function<bool()> dragging;
        std::function<void()> endDrag;
        // Whether a terminal can be driven here (`Terminals::drivable`). Without one no tab
        // scan runs and the running applications are never asked: a scan request only
        // continues (its `Look` is sent).
        bool tabs = true;
        // The watches the clock plans with.
        Watches watches = Watches::all();
        // The processes running an agent's background shell commands (`Processes::backgroundShells`);
        // watched beside the live sessions' own for the sessions in "shell", whose end nothing
        // else reports where no tab titles arrive. None: not watched.
        std::function<std::vector<std::int32_t>(std::int32_t agent)> backgroundShells = nullptr;
    };

    explicit WatchingLoop(Parts parts);
    ~WatchingLoop();
    WatchingLoop(const WatchingLoop&) = delete;
    WatchingLoop& operator=(const WatchingLoop&) = delete;

    // Set by the launch once the HUD model and the status item exist; empty until then.
    std::function<void(const Snapshot&)> showHUD;
    std::function<void(int unread)> showUnread;
    // Whether the toolkit's drag loop is running now. While it runs the drag is
    // under way whatever the mouse buttons say (during a drag X11 reports
    // none held), so the end-of-drag check leaves it alone.
    std::function<bool()> dragRunning;

    // The dispatcher's snapshot handler.
    void published(const Snapshot& snapshot);
    // Builds the watchers and the clock, sends the first triggers and starts the clock. Once.
    void startLooking();
    // Sends `Look(why)` now, or again every half second while a menu is open.
    void look(Look::Why why);
    // Scans the tabs off the main thread, sends `TabsScanned` when it says something new,
    // then calls `then` on the main thread. The frontmost application counts as running
    // (it was named afresh from its window's process).
    void scanTabs(std::function<void()> then);
    // Carries out one chore of the look clock.
    void run(Chore chore);
    // Whether the frontmost application is one of the terminal hosts.
    bool terminalFrontmost() const;

    // What the platform layer reports.
    void applicationActivated();  // any application came to the front
    void woke();                  // the machine or its screens woke
    void dragWillChange();        // the drag state is about to change
    void namesChanged();          // the custom session names changed

    bool scanning() const noexcept { return scanning_; }
    const std::optional<TabsScanned>& lastTabs() const noexcept { return lastTabs_; }
    LookClock* clock() const noexcept { return clock_.get(); }
    FolderSignal* folders() const noexcept { return folders_.get(); }
    ProcessExits* exits() const noexcept { return exits_.get(); }

    // The live sessions that need a look: unread or flagged.
    static int unreadCount(const std::vector<Session>& sessions);
    // The watch set: every live session's process id.
    static std::set<pid_t> processIds(const std::vector<Session>& sessions);
    // Those and the background shells of the sessions in "shell".
    std::set<pid_t> watchedIds() const;
    // Whether the terminal in front shows an unread or flagged session in its front tab.
    static bool frontNeedsAck(const TabsScanned& scan, const std::vector<Session>& sessions);
    // The heartbeat's date text: "YYYY-MM-DD HH:MM:SS +0000" in UTC.
    static std::string dateText(double secondsSince1970);

private:
    void scanned(const TerminalScan& scan, const std::function<void()>& then);
    template <class F>
    std::function<void()> weakly(F f);

    Parts parts_;
    bool started_ = false;
    bool scanning_ = false;
    std::optional<TabsScanned> lastTabs_;
    std::unique_ptr<FolderSignal> folders_;
    std::unique_ptr<ProcessExits> exits_;
    std::unique_ptr<LookClock> clock_;
    // What posted work holds weakly.
    Lifeline<WatchingLoop> life_{*this};
};

}  // namespace brindlecove
