/*
 * Starts the session-log script and the desktop's opener as child processes without holding up the
 * caller. Both run and open build a launch request first and then post the blocking launch to an
 * executor of their own. The tools check is different: it launches and waits on the calling
 * thread. Exceptions are caught in these entry points, so a failed start shows up as nothing
 * happening or as a false answer.
 */
#include "SessionLogFeature/LogBuilder.h"
#include <new>
#include <system_error>

#include "Kernel/Escaped.h"
#include "Kernel/Folders.h"
#include "Kernel/Queue.h"

namespace brindlecove {

namespace {

// One flag for the whole process, shared by the builders whose setup brings none, so a success
// found by one spares the others the check.
std::shared_ptr<std::atomic<bool>> processFlag() {
    static auto flag = std::make_shared<std::atomic<bool>>(false);
    return flag;
}

}  // namespace

LogBuilder::LogBuilder(std::filesystem::path page, Setup setup)
    : page_(std::move(page)), setup_(std::move(setup)) {
    // From here on the flag is not null, which toolsInstalled relies on.
    if (!setup_.installed) setup_.installed = processFlag();
}

std::filesystem::path LogBuilder::scriptIn(const std::filesystem::path& resources,
                                           const std::filesystem::path& executableFolder) {
    std::error_code ec;
    auto bundled = resources / "sessions.py";
    // With the error code, a check that fails counts as no file instead of throwing. The fallback
    // path is returned without being checked.
    if (std::filesystem::is_regular_file(bundled, ec)) return bundled;
    return executableFolder / "log" / "sessions.py";
}

const std::filesystem::path& LogBuilder::script() {
    // Callers on several threads get one path. If the lookup throws, the once flag stays unset and
    // the next call tries again.
    std::call_once(scriptOnce_, [this] {
        script_ = setup_.script ? *setup_.script : scriptIn(folders::resources(), folders::executable().parent_path());
    });
    return script_;
}

LaunchRequest LogBuilder::request(std::string program, std::vector<std::string> arguments) const {
    LaunchRequest request;
    request.program = std::move(program);
    request.arguments = std::move(arguments);
    request.environment = Launcher::currentEnvironment();
    std::error_code ec;
    auto here = std::filesystem::current_path(ec);
    // A working folder that cannot be read, such as a deleted one, is replaced by the root.
    request.workingFolder = ec ? std::string("/") : here.string();
    return request;
}

void LogBuilder::run(const std::vector<std::string>& arguments, std::function<void()> then) noexcept {
    try {
        std::vector<std::string> words{"python3", script().string()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        LaunchRequest script = request(setup_.env, std::move(words));
        script.deadline = setup_.scriptDeadline;
        // The job owns the request and the callback and holds nothing of the builder.
        setup_.worker.post([script = std::move(script), then = std::move(then)] {
            BC_ON_QUEUE(Queue::log);
            // A script past its deadline has been ended: what it left of the page is opened.
            LaunchResult result = Launcher().run(script);
            if (!result.started) return;  // nothing is reported
            if (then) then();
        });
    } catch (const std::bad_alloc&) {
        // Out of memory: the script does not run.
    } catch (...) {
        BC_ESCAPED();
        // Anything else is a fault: told once, with the same answer.
    }
}

bool LogBuilder::succeeds(const std::string& program,
                          const std::vector<std::string>& arguments) const noexcept {
    try {
        return Launcher().run(request(program, arguments)).succeeded();
    } catch (...) {
        BC_ESCAPED();
        return false;
    }
}

bool LogBuilder::toolsInstalled() noexcept {
    // Callers arriving before the first success may each run the check; they can only store the
    // same true.
    if (setup_.installed->load()) return true;
    bool found = succeeds(setup_.env, {"python3", "--version"});
    if (found) setup_.installed->store(true);
    return found;
}

void LogBuilder::open(const std::string& target) noexcept {
    try {
        // With the default setup this runs "setsid -w xdg-open <target>"; without a detaching
        // program it is "xdg-open <target>".
        LaunchRequest start = setup_.detach ? request(*setup_.detach, {"-w", setup_.opener, target})
                                            : request(setup_.opener, {target});
        start.deadline = setup_.openDeadline;
        setup_.opening.post([start = std::move(start), target, unopened = setup_.unopened] {
            // Past the deadline the opener is still showing the target (a browser it waits for).
            if (Launcher().run(start).failedInTime() && unopened) unopened(target);
        });
    } catch (...) {
        BC_ESCAPED();
        // Nothing is opened.
    }
}

}  // namespace brindlecove
