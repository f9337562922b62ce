#pragma once

// The session log: a web page, sessions.html in the data folder, that the
// session-log script writes. Opening the log runs the script and then opens
// the page; the clock's summary runs the script's summarizing mode. When the
// tools the script needs are missing, opening offers to install them instead.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kernel/Executor.h"
#include "Kernel/Lifeline.h"

namespace brindlecove {

enum class LogRun { build, summarize };

namespace SessionLogRules {
// The script's arguments for a run: none to build the page, "--summarize" to summarize.
std::vector<std::string> arguments(LogRun run);
}  // namespace SessionLogRules

// Runs the session-log script.
class LogRunner {
public:
    virtual ~LogRunner() = default;
    // The path of the page the script writes.
    virtual std::string page() const = 0;
    // Starts the script with these arguments and returns at once; `then`, when
    // given, is called once after the script has exited (on the runner's own
    // thread, whatever its exit status), never when it could not be started.
    virtual void run(const std::vector<std::string>& arguments, std::function<void()> then) noexcept = 0;
    // Whether the tools the script needs are present.
    virtual bool toolsInstalled() noexcept = 0;
};

// Opens a file or link in the user's default application.
class PageOpener {
public:
    virtual ~PageOpener() = default;
    virtual void open(const std::string& target) noexcept = 0;
};

// Offers to install the missing tools; may ask the user.
class ToolsInstaller {
public:
    virtual ~ToolsInstaller() = default;
    virtual void offerInstall() noexcept = 0;
};

class SessionLog {
public:
    // The ports and executors must outlive the session log. `work` is where the
    // tools are checked (the check starts a process) and the script is asked to
    // run; `main` is where the page is opened and the tools are offered.
    SessionLog(LogRunner& runner, PageOpener& opener, ToolsInstaller& installer, Executor& main, Executor& work);
    ~SessionLog();
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    // Main thread; returns at once. Builds the page and opens it, or offers the tools.
    void open() noexcept;
    // Main thread; returns at once. Runs the summary when the tools are there; nothing otherwise.
    void summarize() noexcept;

private:
    LogRunner& runner_;
    PageOpener& opener_;
    ToolsInstaller& installer_;
    Executor& main_;
    Executor& work_;
    // What the completions hold weakly; emptied when the log goes.
    Lifeline<SessionLog> life_{*this};
};

}  // namespace brindlecove
