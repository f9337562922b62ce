#pragma once

// The desktop's news the watching loop and the setup watch follow: which
// application is in front and when another comes forward, and when the
// machine wakes from sleep.
//
// `X11Activation` follows the root window's `_NET_ACTIVE_WINDOW` on an X
// connection of its own, on a thread of its own, so the toolkit's event masks
// are untouched and the main thread never waits for the X server. The active
// window's `_NET_WM_PID` names its process, and `LocalApplications::applicationOf`
// its application. A window without `_NET_WM_PID`, or a process that cannot be
// read, means no frontmost application. Under Wayland there is no such window
// (said once on the log); without an X display nothing is followed.
//
// `SleepWatch` follows logind's `PrepareForSleep` on the system bus
// (`DBUS_SYSTEM_BUS_ADDRESS` when set); `false` means the machine woke.
//
//   X11Activation front(main, [] { loop.applicationActivated(); }, log);
//   front.frontmost();  // "com.apple.Terminal", "firefox", or none

#include <QObject>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Kernel/Executor.h"

namespace brindlecove {

class X11Activation {
public:
    using Log = std::function<void(const std::string& line)>;

    // Starts following at once; `activated` runs on `main` each time another application
    // comes to the front (a window of the same application does not count).
    X11Activation(Executor& main, std::function<void()> activated, Log log = {});
    // Stops the thread and waits for it.
    ~X11Activation();
    X11Activation(const X11Activation&) = delete;
    X11Activation& operator=(const X11Activation&) = delete;

    // The frontmost application as last seen; none before the first answer or without one.
    std::optional<std::string> frontmost() const;

private:
    void follow() noexcept;
    void seen(std::optional<std::string> application);

    Executor& main_;
    std::function<void()> activated_;
    Log log_;
    mutable std::mutex lock_;
    std::optional<std::string> front_;
    int stop_[2] = {-1, -1};  // a pipe: a byte written ends the thread
    std::thread thread_;
};

class SleepWatch : public QObject {
    Q_OBJECT
public:
    // Connects to the system bus off the main thread; where there is none, nothing is ever told.
    // Lives as long as the program (the connecting thread refers to it).
    explicit SleepWatch(std::function<void()> woke);

    // Whether the connection to the system bus and the match were made (so far).
    bool following() const noexcept { return following_; }

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    std::function<void()> woke_;
    std::atomic<bool> following_{false};
};

}  // namespace brindlecove
