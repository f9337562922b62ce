#pragma once

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Kernel/Clock.h"
#include "SessionsFeature/SessionsPorts.h"
#include "support/NamesFeatureFakes.h"

namespace brindlecove::testing {

// Reads one hook session file from tests/fixtures/hook-sessions/.
inline Result<Session> hookFixture(const std::string& name) {
    std::ifstream in(std::string(BC_FIXTURES) + "/hook-sessions/" + name, std::ios::binary);
    if (!in) return Error{"no fixture " + name};
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto j = parseJson(bytes.str());
    if (!j) return j.error();
    return Session::fromJson(*j);
}

// A session with the four required fields; tests set the rest.
inline Session makeSession(std::string id, std::string state = "working", double since = 1000,
                           double started = 900) {
    Session s;
    s.session_id = std::move(id);
    s.state = std::move(state);
    s.since = since;
    s.started = started;
    return s;
}

// Session files in memory; counts every call.
class FakeSessionSource final : public SessionSource {
public:
    std::vector<Session> list() noexcept override {
        ++lists;
        return files;
    }
    SessionListing listing() noexcept override {
        SessionListing out;
        out.complete = complete;
        if (!complete) return out;
        out.sessions = list();
        out.stamps = stamps;
        out.unreadable = unreadable;
        return out;
    }
    // The listing again, with the reading handed on in place of the files when there is one.
    SessionListing relisting() noexcept override {
        SessionListing out = listing();
        if (handedOn) out.sessions = *handedOn;
        return out;
    }
    std::optional<Session> settle(const std::string& id, double now, const std::string& state,
                                  const std::optional<SessionStamp>& expected = std::nullopt) noexcept override {
        calls.push_back("settle " + id + " " + state + " " + std::to_string(now));
        settledWith.push_back(expected);
        return std::nullopt;
    }
    void archive(const std::string& id, double now) noexcept override {
        calls.push_back("archive " + id + " " + std::to_string(now));
    }
    void discard(const std::string& id) noexcept override { calls.push_back("discard " + id); }
    std::vector<Ending> endings(const std::vector<std::string>& ids) noexcept override {
        endingQueries.push_back(ids);
        std::vector<Ending> out;
        for (const auto& id : ids) {
            for (const auto& e : history) {
                if (e.id == id) out.push_back(e);
            }
        }
        return out;
    }

    std::vector<Session> files;
    std::vector<SessionStamp> stamps;       // one per file, or none at all
    std::vector<std::string> unreadable;    // files there but not readable this time
    bool complete = true;                   // false: the folder cannot be listed
    std::optional<std::vector<Session>> handedOn;  // what a relisting takes over instead of the files
    std::vector<Ending> history;
    std::vector<std::optional<SessionStamp>> settledWith;
    int lists = 0;
    std::vector<std::vector<std::string>> endingQueries;
    std::vector<std::string> calls;
};

// Answers from tables and counts how often each question was asked.
class CountingProbe final : public ProcessProbe {
public:
    bool isAlive(std::int32_t pid) noexcept override {
        aliveAsked.push_back(pid);
        return alive.count(pid) > 0;
    }
    Liveness liveness(std::int32_t pid) noexcept override {
        if (!unknown.count(pid)) return isAlive(pid) ? Liveness::alive : Liveness::gone;
        aliveAsked.push_back(pid);
        return Liveness::unknown;
    }
    bool hasBackgroundShell(std::int32_t pid) noexcept override {
        shellAsked.push_back(pid);
        if (!sweeping) ++shellOutsideSweep;
        return shells.count(pid) > 0;
    }
    void beginSweep() noexcept override {
        ++sweepsBegun;
        sweeping = true;
    }
    void endSweep() noexcept override {
        ++sweepsEnded;
        sweeping = false;
    }
    double bootTime() noexcept override {
        ++bootAsked;
        return boot;
    }
    bool transcriptMoved(const std::string& path, double since) noexcept override {
        movedAsked.emplace_back(path, since);
        return moved.count(path) > 0;
    }
    std::optional<ProcessStart> startOf(std::int32_t pid) noexcept override {
        auto it = starts.find(pid);
        if (it == starts.end()) return std::nullopt;
        return it->second;
    }

    std::set<std::int32_t> alive, shells;
    std::set<std::int32_t> unknown;  // whether these run cannot be told (ahead of `alive`)
    std::set<std::string> moved;
    std::map<std::int32_t, ProcessStart> starts;  // none: the start cannot be told
    double boot = 0;
    std::vector<std::int32_t> aliveAsked, shellAsked;
    std::vector<std::pair<std::string, double>> movedAsked;
    int bootAsked = 0;
    // The sweep's bounds: shell questions asked outside them would each take a pass of their own.
    bool sweeping = false;
    int sweepsBegun = 0, sweepsEnded = 0, shellOutsideSweep = 0;
};

// Records every terminal call in order.
class RecordingTerminal final : public SessionTerminal {
public:
    void focus(const std::string& tty, const std::optional<std::string>& app) noexcept override {
        calls.push_back("focus " + tty + " " + app.value_or("-"));
    }
    void close(std::int32_t pid, const std::string& tty, const std::optional<std::string>& app) noexcept override {
        calls.push_back("close " + std::to_string(pid) + " " + tty + " " + app.value_or("-"));
    }
    void resume(const std::vector<Resumable>& sessions) noexcept override { resumed.push_back(sessions); }
    void start(const Resumable& session) noexcept override { started.push_back(session); }

    std::vector<std::string> calls;
    std::vector<std::vector<Resumable>> resumed;
    std::vector<Resumable> started;
};

using MemorySessionsStateStore = RecordingStore<SessionsStateStore, SessionsState>;

class SessionsClock final : public Clock {
public:
    explicit SessionsClock(double t = 0) : t(t) {}
    double now() const override { return t; }
    double t;
};

}  // namespace brindlecove::testing
