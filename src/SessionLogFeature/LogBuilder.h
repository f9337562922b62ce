#pragma once

// The session log's runner and opener on this system: the script runs as
// "/usr/bin/env python3 <script> [arguments]" through the launcher (an
// argument vector, never a shell) on an executor of its own, with output and
// errors discarded, this process's environment and working folder, and a
// deadline (two minutes) after which its process group is ended. Pages and
// folders are opened with the desktop's opener program ("xdg-open") on
// another executor, so an open never waits behind the script; the opener runs
// in a session of its own ("setsid -w"), so that what it starts (a browser) is
// never ended by us. The opener is waited for up to a deadline: when it ends
// in failure within it (nothing here opens the target), `unopened` is told; an
// opener still running at the deadline has handed the target over and is left
// to run.
//
// The script is a resource of the installed program: "sessions.py" in the
// resources folder (share/brindlecove beside the executable's bin folder),
// else "log/sessions.py" in the executable's folder.
//
// The tools the script needs are a working `python3`: the check asks whether
// "/usr/bin/env python3 --version" succeeds. Only a success is remembered,
// process-wide; a failure is checked again next time. There is no installer
// to hand over to here, so `installTools` does nothing.

#include <atomic>
#include <functional>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Kernel/Executor.h"
#include "SessionLogFeature/SessionLog.h"
#include "SubprocessAdapter/Launcher.h"

namespace brindlecove {

class LogBuilder final : public LogRunner, public PageOpener {
public:
    struct Setup {
        // Where the script runs and waits; never the main thread.
        Executor& worker;
        // Where pages and folders are opened; never the main thread, never the script's.
        Executor& opening;
        // The script; none: found in the program's resources on first use.
        std::optional<std::filesystem::path> script = std::nullopt;
        // The program that finds python3 on the PATH.
        std::string env = "/usr/bin/env";
        // The desktop's opener, looked up on the PATH.
        std::string opener = "xdg-open";
        // Whether the tools were once found; none: the process-wide flag.
        std::shared_ptr<std::atomic<bool>> installed = nullptr;
        // Seconds the script may run before its process group is ended.
        double scriptDeadline = 120;
        // Seconds the opener's start may take (the detaching step, or the opener itself).
        double openDeadline = 10;
        // Runs the opener in a session of its own and waits for it; none: the opener is
        // run directly, and ended at the deadline.
        std::optional<std::string> detach = std::string("setsid");
        // Called on the opening executor with the target when the opener could not be
        // started or failed within the deadline.
        std::function<void(const std::string& target)> unopened = nullptr;
    };

    LogBuilder(std::filesystem::path page, Setup setup);

    std::string page() const override { return page_.string(); }
    void run(const std::vector<std::string>& arguments, std::function<void()> then) noexcept override;
    // Blocks the caller until the check has run, until it has once succeeded.
    bool toolsInstalled() noexcept override;
    void open(const std::string& target) noexcept override;
    void installTools() noexcept {}

    // The script's path, fixed on first use.
    const std::filesystem::path& script();

    // "sessions.py" in `resources` when it is a file there, else
    // `executableFolder` + "log/sessions.py".
    static std::filesystem::path scriptIn(const std::filesystem::path& resources,
                                          const std::filesystem::path& executableFolder);

    // Starts the program and waits: true when it exited with status 0.
    bool succeeds(const std::string& program, const std::vector<std::string>& arguments) const noexcept;

private:
    LaunchRequest request(std::string program, std::vector<std::string> arguments) const;

    std::filesystem::path page_;
    Setup setup_;
    std::once_flag scriptOnce_;
    std::filesystem::path script_;
};

}  // namespace brindlecove
