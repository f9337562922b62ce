/*
 * Provides fake terminal hosts, process signals and a link opener that note what was asked of them
 * and do nothing to the machine. A test sets up the answers first, lets the service make its
 * calls, and then reads the recorded calls back. Each recording fake guards its state with its own
 * mutex, so calls may come from another thread than the one that checks them. The getters return
 * copies taken under that lock, so a result does not change while a test compares it.
 */
#pragma once

// Stand-ins for the terminal service's hosts and system ports.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TerminalAdapter/SystemPorts.h"
#include "TerminalAdapter/TerminalHost.h"

namespace brindlecove::testing {

// Identity of a fake host.
struct HostName {
    std::string bundleID;
    std::string termProgram;
};

inline const HostName kTerminalName{"com.apple.Terminal", "Apple_Terminal"};
inline const HostName kITermName{"com.googlecode.iterm2", "iTerm.app"};

// Inherits TerminalHost virtually, so a host that combines this class with other interfaces built
// virtually on TerminalHost holds a single base, and these three answers serve all of them.
class NamedHost : public virtual TerminalHost {
public:
    explicit NamedHost(HostName name) : name_(std::move(name)) {}
    std::string bundleID() const override { return name_.bundleID; }
    // There is no separate display name: the bundle id is given for both, so a test that compares
    // names sees the id.
    std::string name() const override { return name_.bundleID; }
    std::string termProgram() const override { return name_.termProgram; }

private:
    HostName name_;
};

// A host that offers every capability and records each call.
class FakeHost final : public NamedHost,
                       public TabListing,
                       public TabFocusing,
                       public TabClosing,
                       public TabOpening {
public:
    // One open call with both arguments. The defaulted comparison lets a test check a whole list
    // of calls, order included, in one expectation.
    struct Opened {
        std::vector<std::string> commands;
        WindowTarget into;
        bool operator==(const Opened&) const = default;
    };

    explicit FakeHost(HostName name, TabList listing = {})
        : NamedHost(std::move(name)), listing_(std::move(listing)) {}

    // Counts the scan but returns the same listing each time, as it was given at construction.
    TabList tabs() noexcept override {
        std::lock_guard guard(lock_);
        ++scans_;
        return listing_;
    }
    void focus(const std::string& tty) noexcept override {
        std::lock_guard guard(lock_);
        focused_.push_back(tty);
    }
    void exit(const std::string& tty) noexcept override {
        std::lock_guard guard(lock_);
        exited_.push_back(tty);
    }
    // Records the call before looking for an answer, so an open that fails is still seen by the
    // test. Answers are used up first in, first out: after answer(41) and answer(nullopt), three
    // calls give 41, none and none.
    std::optional<std::int64_t> open(const std::vector<std::string>& commands,
                                     const WindowTarget& into) noexcept override {
        std::lock_guard guard(lock_);
        opened_.push_back({commands, into});
        if (answers_.empty()) return std::nullopt;
        auto answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    // The window ids the open calls answer, in order; then none.
    void answer(std::optional<std::int64_t> id) {
        std::lock_guard guard(lock_);
        answers_.push_back(id);
    }

    int scans() const {
        std::lock_guard guard(lock_);
        return scans_;
    }
    std::vector<std::string> focused() const {
        std::lock_guard guard(lock_);
        return focused_;
    }
    std::vector<std::string> exited() const {
        std::lock_guard guard(lock_);
        return exited_;
    }
    std::vector<Opened> opened() const {
        std::lock_guard guard(lock_);
        return opened_;
    }

private:
    // Mutable because the const getters have to lock it too.
    mutable std::mutex lock_;
    TabList listing_;
    int scans_ = 0;
    std::vector<std::string> focused_, exited_;
    std::vector<Opened> opened_;
    std::deque<std::optional<std::int64_t>> answers_;
};

// A host that can only list tabs.
class ListingOnlyHost final : public NamedHost, public TabListing {
public:
    using NamedHost::NamedHost;
    TabList tabs() noexcept override { return {}; }
};

// A process that survives `checks` existence tests after the signal (-1: forever).
class FakeSignals final : public ProcessSignals {
public:
    // With 2, the existence tests answer true, true and then false from there on; with 0 the
    // process is gone at the first test. A negative count is never lowered, so the process never
    // goes away.
    explicit FakeSignals(int checks) : left_(checks) {}

    // Only records the signal and reports success. The countdown moves with the existence tests
    // alone, so a second signal does not end the process any sooner.
    bool send(std::int32_t pid, int signal) noexcept override {
        std::lock_guard guard(lock_);
        sent_.emplace_back(pid, signal);
        return true;
    }
    bool exists(std::int32_t) noexcept override {
        std::lock_guard guard(lock_);
        ++tests_;
        if (left_ < 0) return true;
        if (left_ == 0) return false;
        --left_;
        return true;
    }
    // Returns at once and keeps the duration, so waiting loops can be tested without real waiting
    // and their pauses compared exactly.
    void sleep(std::chrono::microseconds duration) noexcept override {
        std::lock_guard guard(lock_);
        slept_.push_back(duration);
    }

    std::vector<std::pair<std::int32_t, int>> sent() const {
        std::lock_guard guard(lock_);
        return sent_;
    }
    std::vector<std::chrono::microseconds> slept() const {
        std::lock_guard guard(lock_);
        return slept_;
    }

private:
    mutable std::mutex lock_;
    int left_;
    int tests_ = 0;
    std::vector<std::pair<std::int32_t, int>> sent_;
    std::vector<std::chrono::microseconds> slept_;
};

// Keeps the links in the order they were opened. As nothing is launched, a test can use links of
// apps that are not installed.
class RecordingOpener final : public LinkOpener {
public:
    void open(const std::string& url) noexcept override {
        std::lock_guard guard(lock_);
        urls_.push_back(url);
    }
    std::vector<std::string> urls() const {
        std::lock_guard guard(lock_);
        return urls_;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> urls_;
};

}  // namespace brindlecove::testing
