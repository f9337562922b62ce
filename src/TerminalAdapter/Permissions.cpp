/*
 * Answers whether an application may be automated from three sources in turn: a short-lived cache,
 * the platform's check, and the user defaults when the check reports that the application is not
 * running. `automation` and `ask` both finish in `keep`, which updates the cache and stores
 * definite answers. The mutex guards the cache alone; checks, launches, pauses and defaults access
 * happen outside it, so a slow prompt does not hold up callers that the cache can serve.
 */
#include "TerminalAdapter/Permissions.h"

#include <optional>
#include <thread>

#include "Kernel/Queue.h"
#include "TerminalAdapter/Applications.h"

namespace brindlecove {

namespace {

// Statuses other than these two, such as -600, settle nothing, and the callers choose their own
// fallback.
std::optional<Permission> definite(std::int32_t status) noexcept {
    if (status == Permissions::kAllowedStatus) return Permission::allowed;
    if (status == Permissions::kNotPermittedStatus) return Permission::denied;
    return std::nullopt;
}

}  // namespace

double MonotonicClock::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::int32_t Permissions::appleEvents(ApplicationCatalogue& catalogue, const std::string& bundleID, bool) {
    if (bundleID.empty()) return kNotRunningStatus;
    return catalogue.isRunning(bundleID) ? kAllowedStatus : kNotRunningStatus;
}

Permissions::Platform Permissions::over(ApplicationCatalogue& catalogue) {
    Platform platform;
    platform.check = [&catalogue](const std::string& b, bool ask) { return appleEvents(catalogue, b, ask); };
    platform.isRunning = [&catalogue](const std::string& b) { return catalogue.isRunning(b); };
    platform.launch = [&catalogue](const std::string& b) { catalogue.launchHidden(b); };
    return platform;
}

// Empty callables and a null clock get defaults here, so the other methods use them without a
// test.
Permissions::Permissions(UserDefaults& defaults, Platform platform)
    : check_(platform.check ? std::move(platform.check)
                            : Check([](const std::string&, bool) { return kNotRunningStatus; })),
      isRunning_(platform.isRunning ? std::move(platform.isRunning)
                                    : IsRunning([](const std::string&) { return false; })),
      launch_(platform.launch ? std::move(platform.launch) : Launch([](const std::string&) {})),
      defaults_(defaults),
      clock_(platform.clock ? std::move(platform.clock) : std::make_shared<MonotonicClock>()),
      sleep_(platform.sleep ? std::move(platform.sleep)
                            : Sleep([](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); })),
      accessibilityTrusted_(platform.accessibilityTrusted) {}

Permission Permissions::automation(const std::string& bundleID) {
    // Taken before the check, so that an entry stamped later than this can be recognised below as
    // written while the check ran.
    const double asked = clock_->now();
    {
        std::lock_guard guard(lock_);
        auto it = cache_.find(bundleID);
        // An entry stamped 100.0 is served until just before 105.0.
        if (it != cache_.end() && asked < it->second.at + kCacheSeconds) return it->second.p;
    }
    const std::int32_t status = check_(bundleID, false);
    Permission answer = Permission::notAsked;
    if (auto known = definite(status)) {
        answer = *known;
    } else if (status == kNotRunningStatus) {
        // Not running: the last definite answer seen for it.
        auto stored = defaults_.string(defaultsKey(bundleID));
        if (stored == "allowed") answer = Permission::allowed;
        if (stored == "denied") answer = Permission::denied;
    }
    {
        // An answer kept meanwhile (by `ask`) is newer than ours.
        std::lock_guard guard(lock_);
        auto it = cache_.find(bundleID);
        if (it != cache_.end() && it->second.at > asked) return it->second.p;
    }
    keep(bundleID, answer);
    return answer;
}

Permission Permissions::ask(const std::string& bundleID) {
    BC_ON_QUEUE(Queue::setup);
    if (!isRunning_(bundleID)) {
        launch_(bundleID);
        // At most 50 looks with 100 ms pauses, about five seconds of waiting; the check then runs
        // even if the application never appeared.
        for (int i = 0; i < kLaunchChecks; ++i) {
            if (isRunning_(bundleID)) break;
            sleep_(kLaunchPause);
        }
    }
    // An unsettled status becomes notAsked; `keep` caches that but leaves a stored definite answer
    // as it was.
    const Permission answer = definite(check_(bundleID, true)).value_or(Permission::notAsked);
    keep(bundleID, answer);
    return answer;
}

void Permissions::keep(const std::string& bundleID, Permission answer) {
    {
        std::lock_guard guard(lock_);
        cache_[bundleID] = Entry{clock_->now(), answer};
    }
    // The defaults write only a changed answer: the same answer again leaves the file alone.
    if (answer == Permission::allowed) defaults_.setString(defaultsKey(bundleID), "allowed");
    if (answer == Permission::denied) defaults_.setString(defaultsKey(bundleID), "denied");
}

}  // namespace brindlecove
