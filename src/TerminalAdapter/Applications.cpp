/*
 * Answers which applications of a small table are installed or running, and starts them, by
 * turning a bundle identifier into a program name and testing that name. Single questions go
 * through `find` and then through one of three replaceable functions (process test, look-up,
 * start), while `running` covers the whole table in one call. An identifier that is not in the
 * table answers false or does nothing, and an exception from one of those functions ends in the
 * same answer.
 */
#include "TerminalAdapter/Applications.h"

#include <chrono>
#include <cstdlib>
#include <limits>

#include "Kernel/Escaped.h"
#include "SubprocessAdapter/CommandPath.h"
#include "TerminalAdapter/SystemPorts.h"

namespace brindlecove {

namespace {

std::optional<std::string> locateOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    // `getenv` answers null when PATH is unset; the look-up then gets an empty text, not a null
    // pointer.
    return findOnPath(program, path ? path : "");
}

void spawnDetached(const std::string& file) {
    LaunchRequest request;
    request.program = file;
    request.environment = Launcher::currentEnvironment();
    runDetached(std::move(request));
}

}  // namespace

std::vector<LocalApplications::Application> LocalApplications::known() {
    return {{"com.apple.Terminal", "Terminal"},
            {"com.googlecode.iterm2", "iTerm2"},
            {"com.apple.systemevents", "System Events"},
            // Terminals whose sessions are listed but cannot be switched to.
            {"com.mitchellh.ghostty", "ghostty"},
            {"com.microsoft.VSCode", "code"}};
}

// `names_` is declared before `processNamed_`, so it is initialised first and still sees whether a
// test was passed in before that argument is moved from. Keep this order: `names_` being set is
// how `running` knows that the default test is in use.
LocalApplications::LocalApplications(std::vector<Application> table, ProcessNamed processNamed, Locate locate,
                                     Spawn spawn)
    : table_(std::move(table)),
      names_(processNamed ? nullptr : std::make_unique<ProcessNames>()),
      processNamed_(processNamed ? std::move(processNamed)
                                 : ProcessNamed([](const std::string& name) { return anyProcessNamed(name); })),
      locate_(locate ? std::move(locate) : Locate(locateOnPath)),
      spawn_(spawn ? std::move(spawn) : Spawn(spawnDetached)) {}

// The pointer leads into `table_`, so it holds only while the table is left unchanged. If an
// identifier is listed twice, the first entry wins.
const LocalApplications::Application* LocalApplications::find(const std::string& bundleID) const noexcept {
    for (const Application& app : table_)
        if (app.bundleID == bundleID) return &app;
    return nullptr;
}

bool LocalApplications::isInstalled(const std::string& bundleID) noexcept {
    const Application* app = find(bundleID);
    if (!app) return false;
    try {
        return locate_(app->program).has_value();
    } catch (...) {
        BC_ESCAPED();
        return false;
    }
}

bool LocalApplications::isRunning(const std::string& bundleID) noexcept {
    const Application* app = find(bundleID);
    if (!app) return false;
    try {
        return processNamed_(app->program);
    } catch (...) {
        BC_ESCAPED();
        return false;
    }
}

void LocalApplications::launchHidden(const std::string& bundleID) noexcept {
    const Application* app = find(bundleID);
    if (!app) return;
    try {
        if (auto file = locate_(app->program)) spawn_(*file);
    } catch (...) {
        BC_ESCAPED();
        // Not started: the caller finds it not running.
    }
}

std::set<std::string> LocalApplications::running() noexcept {
    std::set<std::string> out;
    try {
        if (names_) {
            // A steady clock, so setting the system time cannot make the moments handed to `list`
            // run backwards.
            const double now =
                std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
            const std::set<std::string> names = names_->list(now);
            // The names read are already cut to the kernel's length, so the program's name is cut
            // likewise before the comparison; a 20-byte name would otherwise never match.
            for (const Application& app : table_)
                if (!app.program.empty() && names.count(kernelName(app.program))) out.insert(app.bundleID);
            return out;
        }
        // With an injected test there is no list of names to share, so each application is asked
        // about singly.
        for (const Application& app : table_)
            if (isRunning(app.bundleID)) out.insert(app.bundleID);
    } catch (...) {
        BC_ESCAPED();
    }
    return out;
}

std::optional<std::string> LocalApplications::applicationOf(long pid, const std::string& procFolder,
                                                            const std::vector<Application>& table) {
    // Checked before the cast: where `long` has 64 bits and `pid_t` 32, 4294967297 would otherwise
    // turn into process 1.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return std::nullopt;
    std::optional<std::string> name = processName(static_cast<pid_t>(pid), procFolder);
    if (!name) return std::nullopt;
    for (const Application& app : table)
        if (!app.program.empty() && kernelName(app.program) == *name) return app.bundleID;
    return name;
}

bool LocalApplications::anyProcessNamed(const std::string& name, const std::string& procFolder) {
    // An empty name is answered without reading the process table.
    return !name.empty() && ProcessNames::readAll(procFolder).count(kernelName(name)) > 0;
}

}  // namespace brindlecove
