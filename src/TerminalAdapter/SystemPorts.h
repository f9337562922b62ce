#pragma once

// The few operating-system services the terminal layer uses besides the
// terminals themselves, behind small ports so tests can stand in for them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "SubprocessAdapter/Launcher.h"

namespace brindlecove {

// Signals to processes.
class ProcessSignals {
public:
    virtual ~ProcessSignals() = default;
    // Sends `signal` to the process; false when it could not be delivered.
    virtual bool send(std::int32_t pid, int signal) noexcept = 0;
    // Whether the process exists (signal 0 reaches it, or it exists but is
    // another user's).
    virtual bool exists(std::int32_t pid) noexcept = 0;
    // Blocks the calling thread.
    virtual void sleep(std::chrono::microseconds duration) noexcept = 0;
};

class SystemSignals final : public ProcessSignals {
public:
    bool send(std::int32_t pid, int signal) noexcept override;
    bool exists(std::int32_t pid) noexcept override;
    void sleep(std::chrono::microseconds duration) noexcept override;
};

// Runs the child on a thread of its own, which waits for it so it is
// reaped; the caller does not wait. A failed start is ignored.
void runDetached(LaunchRequest request) noexcept;

// Hands a link to the program that opens links (the Codex app's thread
// links); returns without waiting.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual void open(const std::string& url) noexcept = 0;
};

// Runs "xdg-open" with the link as its one argument, never through a shell, in a
// session of its own ("setsid -w"), so that what it starts (a browser it waits
// for) is never ended by us. It is waited for on a thread of its own up to
// `deadline`, then `answered` is told on that thread whether the link was handed
// over: not when the opener could not start or failed within the deadline
// (nothing here opens the link); one still running then has handed it over and
// is left to run.
class XdgOpen final : public LinkOpener {
public:
    using Answered = std::function<void(const std::string& url, bool handedOver)>;
    explicit XdgOpen(std::string program = "xdg-open", Answered answered = nullptr)
        : program_(std::move(program)), answered_(std::move(answered)) {}
    void open(const std::string& url) noexcept override;

    double deadline = 10;

private:
    std::string program_;
    Answered answered_;
};

}  // namespace brindlecove
