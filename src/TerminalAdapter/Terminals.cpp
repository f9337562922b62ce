/*
 * Chooses which terminal host handles a request and carries out scanning, focusing and closing. A
 * scan records which host listed each tty and which applications were running; later calls read
 * that record under the lock to find a tab's owner or the host for new tabs. Host order settles
 * ties throughout. Focusing runs on the caller's thread, while closing checks its arguments there
 * and leaves the signalling and waiting to an executor.
 */
#include "TerminalAdapter/Terminals.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <limits>
#include <utility>

#include "Kernel/Config.h"
#include "Kernel/Escaped.h"
#include "Kernel/Queue.h"
#include "PlatformAdapter/WorkerQueue.h"
#include "TerminalAdapter/Applications.h"
#include "TerminalAdapter/ITermApp.h"
#include "TerminalAdapter/OsascriptEngine.h"
#include "TerminalAdapter/TerminalApp.h"

namespace brindlecove {

namespace {

// The capabilities inherit TerminalHost virtually, so only a dynamic cast can get from the host to
// one of them. The result is null when the host lacks the capability or is itself null, and
// otherwise shares ownership.
template <class Capability>
std::shared_ptr<Capability> as(const std::shared_ptr<TerminalHost>& host) {
    return std::dynamic_pointer_cast<Capability>(host);
}

// Closes may overlap, each holding a worker for up to three seconds.
constexpr std::size_t kClosingWorkers = 4;

}  // namespace

Terminals::Hosts Terminals::standard(ScriptRunner& scripts) {
    return {std::make_shared<TerminalApp>(scripts), std::make_shared<ITermApp>(scripts)};
}

// Holds the catalogue by reference, so the catalogue must outlive the returned function.
Terminals::Installed Terminals::installedIn(ApplicationCatalogue& applications) {
    return [&applications](const std::string& bundleID) { return applications.isInstalled(bundleID); };
}

Terminals::Terminals(Hosts hosts, UserDefaults& defaults, Installed installed)
    : Terminals(std::move(hosts), defaults, std::move(installed), Platform{}) {}

// The callables get working defaults because calling an empty std::function throws. The hosts must
// not be null, since the lookups below dereference them unchecked. The defaults object is kept by
// reference and must outlive this one.
Terminals::Terminals(Hosts hosts, UserDefaults& defaults, Installed installed, Platform platform)
    : windowKey([](const std::string&) { return std::string(); }),
      liveTTYs([] { return std::map<std::string, std::string>(); }),
      allowed([](const std::string&) { return true; }),
      blocked([](const std::string&) {}),
      hosts_(std::move(hosts)),
      defaults_(defaults),
      installed_(installed ? std::move(installed) : Installed([](const std::string&) { return false; })),
      scriptProgram_(platform.scriptProgram.empty() ? OsascriptSettings{}.program : std::move(platform.scriptProgram)),
      signals_(platform.signals ? std::move(platform.signals) : std::make_shared<SystemSignals>()),
      links_(platform.links ? std::move(platform.links) : std::make_shared<XdgOpen>()),
      closing_(platform.closing ? std::move(platform.closing)
                                : std::make_shared<WorkerPool>(kClosingWorkers, Queue::terminals)),
      opening_(platform.opening ? std::move(platform.opening) : std::make_shared<SerialQueue>(Queue::terminals)) {}

Terminals::~Terminals() = default;

bool Terminals::drivable(const std::string& scriptProgram, const Hosts& hosts, const Installed& installed) {
    // The regular-file test is needed because a directory can pass the execute check too.
    struct stat st {};
    if (scriptProgram.empty() || ::stat(scriptProgram.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::access(scriptProgram.c_str(), X_OK) != 0)
        return false;
    for (const auto& h : hosts) {
        // Caught per host, so that one failing test does not keep the later hosts from being
        // asked.
        try {
            if (h && installed && installed(h->bundleID())) return true;
        } catch (...) {
            BC_ESCAPED();
            // A failing test counts as not installed.
        }
    }
    return false;
}

bool Terminals::drivable() const {
    // Concurrent first callers wait here until the answer is stored, so the plain bool can be read
    // afterwards without a lock.
    std::call_once(drivableOnce_, [this] { drivable_ = drivable(scriptProgram_, hosts_, installed_); });
    return drivable_;
}

TerminalScan Terminals::scan(const std::optional<std::string>& frontmost,
                             const std::set<std::string>& running) {
    BC_ON_QUEUE(Queue::utility);
    TerminalScan result;
    // Filled locally and swapped in at the end, so the lock is not held while the hosts' scripts
    // run.
    std::map<std::string, std::string> owners;
    for (const auto& host : hosts_) {
        auto listing = as<TabListing>(host);
        if (!listing) continue;
        const std::string id = host->bundleID();
        // Hosts that are not running are passed over, because a script addressing an application
        // would launch it. Permission is asked only for running hosts.
        if (!running.count(id) || !allowed(id)) continue;
        TabList list = listing->tabs();
        for (Tab& tab : list.tabs) {
            // The first host to report a tty keeps it; the same tty from a later host is dropped
            // from both the owners and the result.
            if (!owners.emplace(tab.tty, id).second) continue;
            result.tabs.push_back(std::move(tab));
        }
        if (frontmost == id) result.front = list.front;
    }
    {
        // Replaces the whole record, so ttys that are gone lose their owner. Both fields change
        // under one lock and always stem from the same scan.
        std::lock_guard guard(lock_);
        owners_ = std::move(owners);
        running_ = running;
    }
    // Applies even if that host was not scanned, for instance because automation is not allowed.
    if (frontmost && host(frontmost)) {
        result.terminalFrontmost = true;
        // Rewritten only when it changes: the scan runs every few seconds.
        if (defaults_.string(kLastTerminalKey) != *frontmost)
            defaults_.setString(kLastTerminalKey, *frontmost);
    }
    return result;
}

std::shared_ptr<TerminalHost> Terminals::host(const std::optional<std::string>& bundleID) const {
    if (!bundleID) return nullptr;
    for (const auto& h : hosts_)
        if (h->bundleID() == *bundleID) return h;
    return nullptr;
}

// A recorded program that matches no host falls through to the last scan. The result is null only
// when there are no hosts.
std::shared_ptr<TerminalHost> Terminals::owner(const std::string& tty,
                                               const std::optional<std::string>& app) const {
    if (app) {
        for (const auto& h : hosts_)
            if (h->termProgram() == *app) return h;
    }
    std::optional<std::string> listedBy;
    {
        // The id is copied out so that the host lookup runs without the lock.
        std::lock_guard guard(lock_);
        auto it = owners_.find(tty);
        if (it != owners_.end()) listedBy = it->second;
    }
    if (auto h = host(listedBy)) return h;
    return hosts_.empty() ? nullptr : hosts_.front();
}

std::optional<std::string> Terminals::choice() const {
    return defaults_.string(kChoiceKey);
}

// Without a value the key is removed, and the opener goes back to the last frontmost terminal.
void Terminals::setChoice(const std::optional<std::string>& bundleID) {
    if (bundleID)
        defaults_.setString(kChoiceKey, *bundleID);
    else
        defaults_.remove(kChoiceKey);
}

Terminals::Hosts Terminals::openers() const {
    Hosts out;
    for (const auto& h : hosts_)
        if (as<TabOpening>(h) && installed_(h->bundleID())) out.push_back(h);
    return out;
}

// Stored ids that match no host able to open tabs are passed over. With no choice stored,
// "com.apple.Terminal" as last terminal and only iTerm2 running, Terminal is still picked, because
// a remembered host comes before a running one.
std::shared_ptr<TerminalHost> Terminals::opener() const {
    Hosts able;
    for (const auto& h : hosts_)
        if (as<TabOpening>(h)) able.push_back(h);
    if (able.empty()) return nullptr;
    std::set<std::string> running;
    {
        std::lock_guard guard(lock_);
        running = running_;
    }
    auto firstWhere = [&](auto&& test) -> std::shared_ptr<TerminalHost> {
        for (const auto& h : able)
            if (test(h->bundleID())) return h;
        return nullptr;
    };
    for (const std::optional<std::string>& preferred :
         {defaults_.string(kChoiceKey), defaults_.string(kLastTerminalKey)}) {
        if (!preferred) continue;
        if (auto h = firstWhere([&](const std::string& id) { return id == *preferred; })) return h;
    }
    if (auto h = firstWhere([&](const std::string& id) { return running.count(id) > 0; })) return h;
    return able.front();
}

void Terminals::focus(const std::string& tty, const std::optional<std::string>& app) noexcept {
    try {
        auto h = owner(tty, app);
        if (!h) return;
        // A refusal is reported through the callable, so that the caller's side can react to it;
        // the tab is not touched.
        if (!allowed(h->bundleID())) {
            blocked(h->bundleID());
            return;
        }
        if (auto focusing = as<TabFocusing>(h)) focusing->focus(tty);
    } catch (...) {
        BC_ESCAPED();
        // A failing callable leaves the tab where it is.
    }
}

void Terminals::close(std::int64_t pid, const std::string& tty,
                      const std::optional<std::string>& app) noexcept {
    // 0, 1 and negative ids would signal process groups or init; never ourselves.
    if (pid < 2 || pid > std::numeric_limits<std::int32_t>::max() || pid == ::getpid()) return;
    try {
        // Stays null when the host is refused or cannot close tabs. The process is still ended
        // then; only the typed "exit" is left out.
        std::shared_ptr<TabClosing> closer;
        if (auto h = owner(tty, app); h && allowed(h->bundleID())) closer = as<TabClosing>(h);
        const auto target = static_cast<std::int32_t>(pid);
        // Captures copies and shared pointers instead of this, so the job does not depend on the
        // service's fields.
        closing_->post([signals = signals_, closer, target, tty] {
            signals->send(target, SIGTERM);
            for (Config::Count i = 0; i < Config::Terminal::closeWaitTries; ++i) {
                // Ends the wait as soon as the process is gone. The check after the loop is still
                // needed, because the loop also ends when the tries run out.
                if (!signals->exists(target)) break;
                signals->sleep(std::chrono::microseconds(Config::Terminal::closeWaitStep));
            }
            // Still there: typing "exit" would reach the agent, not the shell.
            if (signals->exists(target)) return;
            if (!tty.empty() && closer) closer->exit(tty);
        });
    } catch (...) {
        BC_ESCAPED();
        // Nothing was sent.
    }
}

// Empty until a queued opening for this key has answered with a window id.
std::optional<std::int64_t> Terminals::window(const std::string& tableKey) const {
    std::lock_guard guard(windows_->lock);
    auto it = windows_->ids.find(tableKey);
    if (it == windows_->ids.end()) return std::nullopt;
    return it->second;
}

}  // namespace brindlecove
