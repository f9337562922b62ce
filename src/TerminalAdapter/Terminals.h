#pragma once

// The program's one terminal service. It knows the terminal hosts in order of
// preference, decides which host owns a session's tab and which host new
// sessions open in, scans the running hosts' tabs, brings a session's tab to
// the front, ends a session's process and closes its tab, and opens sessions
// (resumed, started or branched) in new tabs grouped into windows. The sessions
// reach it through their port (Brindlecove/Wiring.cpp's `TerminalsForSessions`).
//
// The four callables are set once, right after construction, before any other
// use; they are called on the caller's thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Kernel/Executor.h"
#include "Kernel/Resumable.h"
#include "Kernel/Tab.h"
#include "PlatformAdapter/UserDefaults.h"
#include "TerminalAdapter/Applications.h"
#include "TerminalAdapter/SystemPorts.h"
#include "TerminalAdapter/TerminalHost.h"

namespace brindlecove {

// The result of one tab scan.
struct TerminalScan {
    // The titled tabs of the scanned hosts, one per tty.
    std::vector<Tab> tabs;
    // The front tab's tty of the frontmost host, or empty.
    std::string front;
    // Whether the frontmost application is one of the hosts.
    bool terminalFrontmost = false;

    bool operator==(const TerminalScan&) const = default;
};

// One session to open: its id and the shell line typed into its tab.
struct OpenItem {
    std::string id;
    std::string cmd;

    bool operator==(const OpenItem&) const = default;
};

class ScriptRunner;

class Terminals final {
public:
    using Hosts = std::vector<std::shared_ptr<TerminalHost>>;
    using Installed = std::function<bool(const std::string& bundleID)>;

    static constexpr const char* kChoiceKey = "openSessionsIn";
    static constexpr const char* kLastTerminalKey = "lastTerminal";

    // Where the work that must not hold the caller runs; empty members take
    // the defaults: a serial queue for opening, a small pool for closing, the
    // system's signals and "xdg-open".
    struct Platform {
        std::shared_ptr<Executor> opening;
        std::shared_ptr<Executor> closing;
        std::shared_ptr<ProcessSignals> signals;
        std::shared_ptr<LinkOpener> links;
        // The osascript-compatible program the hosts' scripts run through; empty: the
        // engine's default.
        std::string scriptProgram;
    };

    // Terminal, then iTerm2 (with its own pane table), both talking through `scripts`:
    // Terminal wins ties of tty ownership and is the fallback owner.
    static Hosts standard(ScriptRunner& scripts);
    // Whether `applications` knows the application as installed.
    static Installed installedIn(ApplicationCatalogue& applications);

    // `installed` empty: no host is installed.
    Terminals(Hosts hosts, UserDefaults& defaults, Installed installed);
    Terminals(Hosts hosts, UserDefaults& defaults, Installed installed, Platform platform);
    ~Terminals();
    Terminals(const Terminals&) = delete;
    Terminals& operator=(const Terminals&) = delete;

    // The window group of a session; by default "" for every session.
    std::function<std::string(const std::string& sessionId)> windowKey;
    // The ttys of the live sessions by session id; by default none.
    std::function<std::map<std::string, std::string>()> liveTTYs;
    // Whether this program may automate the host; by default always.
    std::function<bool(const std::string& bundleID)> allowed;
    // Told when an action needs a host that `allowed` refuses; by default nothing.
    std::function<void(const std::string& bundleID)> blocked;

    const Hosts& hosts() const noexcept { return hosts_; }

    // Whether a terminal can be driven on this machine: the script program is an
    // executable file and at least one of the hosts is installed. Without either,
    // no tab is scanned, focused, opened or closed, whatever is asked. Decided on
    // the first call and kept: the answer is a fact of the machine, handed on by
    // the composition root to whatever depends on it.
    bool drivable() const;
    // The same test for any program and hosts.
    static bool drivable(const std::string& scriptProgram, const Hosts& hosts, const Installed& installed);

    TerminalScan scan(const std::optional<std::string>& frontmost, const std::set<std::string>& running);

    std::shared_ptr<TerminalHost> host(const std::optional<std::string>& bundleID) const;
    // The host of a tab: by the recorded terminal program, else by the last
    // scan, else the first host.
    std::shared_ptr<TerminalHost> owner(const std::string& tty, const std::optional<std::string>& app) const;

    // The host the user chose for new sessions ("openSessionsIn").
    std::optional<std::string> choice() const;
    void setChoice(const std::optional<std::string>& bundleID);
    // The installed hosts that can open tabs.
    Hosts openers() const;
    // The host new tabs open in: the choice, else the last frontmost terminal,
    // else a running one, else the first that can open tabs.
    std::shared_ptr<TerminalHost> opener() const;

    void focus(const std::string& tty, const std::optional<std::string>& app) noexcept;
    // Ends the process (SIGTERM), waits up to 30 checks 100 ms apart, and only
    // when it is gone types "exit" into its tab. Returns at once. Acts only on
    // ids 2..2147483647 other than this process.
    void close(std::int64_t pid, const std::string& tty, const std::optional<std::string>& app) noexcept;

    // Codex-app sessions go to their link; the others resume in new tabs.
    void resume(const std::vector<Resumable>& sessions) noexcept;
    // Starts (or branches) one session in a new tab.
    void start(const Resumable& session) noexcept;
    // Opens the items' lines in new tabs of the opener, one script per window
    // group, later, on the opening queue.
    void open(const std::vector<OpenItem>& items) noexcept;

    // The remembered window of a table key ("<bundle id>|<window key>").
    std::optional<std::int64_t> window(const std::string& tableKey) const;

private:
    struct Windows {
        mutable std::mutex lock;
        std::map<std::string, std::int64_t> ids;
    };

    Hosts hosts_;
    UserDefaults& defaults_;
    Installed installed_;
    std::string scriptProgram_;
    mutable std::once_flag drivableOnce_;
    mutable bool drivable_ = false;

    mutable std::mutex lock_;
    std::map<std::string, std::string> owners_;
    std::set<std::string> running_;
    // Shared with queued work, which may outlive a call.
    std::shared_ptr<Windows> windows_ = std::make_shared<Windows>();

    std::shared_ptr<ProcessSignals> signals_;
    std::shared_ptr<LinkOpener> links_;
    // Last, so they are stopped first: their work never touches the fields above.
    std::shared_ptr<Executor> closing_;
    std::shared_ptr<Executor> opening_;
};

}  // namespace brindlecove
