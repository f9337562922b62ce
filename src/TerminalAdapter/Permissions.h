#pragma once

// The user's consent for this program to automate an application (a
// terminal, System Events), by bundle identifier, and the program's
// accessibility trust. Nothing here shows a consent prompt unless `ask` is
// called. The last answer per application counts for five seconds; a
// definite answer is also kept in the user defaults under
// "permission.<bundle id>", and read back when the application does not run.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Kernel/Clock.h"
#include "Kernel/Permission.h"
#include "PlatformAdapter/UserDefaults.h"

namespace brindlecove {

class ApplicationCatalogue;

// Seconds from an arbitrary start that never goes back (the cache must not
// be fooled by a change of the wall clock).
class MonotonicClock final : public Clock {
public:
    double now() const override;
};

class Permissions {
public:
    // Asks whether this program may automate the application; with the ask
    // flag set, the user may be prompted. Answers a status below.
    using Check = std::function<std::int32_t(const std::string& bundleID, bool ask)>;
    using IsRunning = std::function<bool(const std::string& bundleID)>;
    using Launch = std::function<void(const std::string& bundleID)>;
    using Sleep = std::function<void(std::chrono::milliseconds)>;

    static constexpr std::int32_t kAllowedStatus = 0;
    // An event that is not permitted.
    static constexpr std::int32_t kNotPermittedStatus = -1743;
    // No such process: the application does not run.
    static constexpr std::int32_t kNotRunningStatus = -600;
    // How long a cached answer counts.
    static constexpr double kCacheSeconds = 5.0;
    // How often `ask` looks whether a launched application runs, and the pause
    // after each look that finds it not running.
    static constexpr int kLaunchChecks = 50;
    static constexpr std::chrono::milliseconds kLaunchPause{100};

    // What the permissions are answered from; with empty callables no application runs
    // (see `over` for the desktop's).
    struct Platform {
        Check check;
        IsRunning isRunning;
        Launch launch;
        std::shared_ptr<const Clock> clock;  // monotonic by default
        Sleep sleep;                         // std::this_thread::sleep_for by default
        // Whether this program is trusted for accessibility. There is no such
        // trust to query on this platform, so it is given.
        bool accessibilityTrusted = true;
    };

    // The default check. An application may be automated on this platform
    // whenever it runs, so a running application answers 0 and any other
    // -600, as a system that allows this program would; an empty identifier
    // (no address can be made of it) answers -600.
    static std::int32_t appleEvents(ApplicationCatalogue& catalogue, const std::string& bundleID, bool ask);
    // The check, isRunning and launch over the applications of `catalogue` (which outlives
    // the permissions).
    static Platform over(ApplicationCatalogue& catalogue);

    static std::string defaultsKey(const std::string& bundleID) { return "permission." + bundleID; }

    Permissions(UserDefaults& defaults, Platform platform);

    // The answer without prompting; may call the check (outside the lock).
    Permission automation(const std::string& bundleID);
    // May prompt; blocks while the application starts and the user answers.
    // On the setup queue, never on the main thread.
    Permission ask(const std::string& bundleID);

    bool accessibility() const noexcept { return accessibilityTrusted_; }
    // Would ask the system to prompt for trust; nothing to ask here.
    void askAccessibility() noexcept {}

private:
    struct Entry {
        double at = 0;
        Permission p = Permission::notAsked;
    };

    void keep(const std::string& bundleID, Permission answer);

    Check check_;
    IsRunning isRunning_;
    Launch launch_;
    UserDefaults& defaults_;
    std::shared_ptr<const Clock> clock_;
    Sleep sleep_;
    bool accessibilityTrusted_;

    std::mutex lock_;
    std::map<std::string, Entry> cache_;
};

}  // namespace brindlecove
