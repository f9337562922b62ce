#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ClosedFeature/Closed.h"
#include "NamesFeature/Names.h"
#include "SessionsFeature/Sessions.h"
#include "support/NamesFeatureFakes.h"
#include "support/SessionsFeatureFakes.h"

namespace brindlecove::testing {

// One log shared by the fakes, so tests see the order of calls across ports.
using CallLog = std::vector<std::string>;

// History files in memory; removing one takes it out of the listing.
class FakeHistory final : public HistorySource {
public:
    explicit FakeHistory(CallLog& log) : log(log) {}
    std::vector<Ended> list() noexcept override {
        log.push_back("list");
        return files;
    }
    void remove(const std::string& id) noexcept override {
        log.push_back("remove " + id);
        removed.push_back(id);
        if (!removalsFail) std::erase_if(files, [&](const Ended& e) { return e.id() == id; });
    }

    CallLog& log;
    std::vector<Ended> files;
    std::vector<std::string> removed;
    bool removalsFail = false;  // a file that cannot be removed stays
};

class LoggingClosedStore final : public ClosedStateStore {
public:
    explicit LoggingClosedStore(CallLog& log) : log(log) {}
    ClosedState load() noexcept override { return stored; }
    void save(const ClosedState& state) noexcept override {
        log.push_back("save closed");
        stored = state;
        saves.push_back(state);
    }

    CallLog& log;
    ClosedState stored;
    std::vector<ClosedState> saves;
};

class RecordingReopener final : public Reopener {
public:
    explicit RecordingReopener(CallLog& log) : log(log) {}
    void resume(const std::vector<Resumable>& sessions) noexcept override {
        std::string line = "resume";
        for (const auto& s : sessions) line += " " + s.id;
        log.push_back(line);
        resumed.push_back(sessions);
    }

    CallLog& log;
    std::vector<std::vector<Resumable>> resumed;
};

// A history record as the hook or the archive step writes it.
inline Ended endedRecord(std::string id, std::optional<double> ended = 1000,
                         std::optional<std::string> reason = "process_gone") {
    Ended e;
    e.session_id = std::move(id);
    e.ended = ended;
    e.end_reason = std::move(reason);
    return e;
}

inline std::vector<std::string> endedIds(const std::vector<Ended>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.id());
    return out;
}

// A closed list's records by value, to compare two lists of different models.
inline std::vector<Ended> recordsOf(const Closed::List& list) {
    std::vector<Ended> out;
    for (const auto& e : list) out.push_back(*e);
    return out;
}

inline std::vector<std::string> endedIds(const Closed::List& list) { return endedIds(recordsOf(list)); }

// A closed model over fakes, with a real sessions model and names model under it.
// Set `sessionFiles`, `sessionsState`, `nameStore` and `history.files` before `make()`.
struct ClosedHarness {
    CallLog log;
    FakeHistory history{log};
    LoggingClosedStore closedStore{log};
    RecordingReopener reopener{log};

    FakeSessionSource sessionSource;
    CountingProbe probe;
    RecordingTerminal terminal;
    MemorySessionsStateStore sessionsStore;
    MemoryNameStore nameStore;
    SessionsClock clock{1714600000};

    std::unique_ptr<Names> names;
    std::unique_ptr<Sessions> sessions;
    std::unique_ptr<Closed> closed;
    int announced = 0;

    Closed& make() {
        names = std::make_unique<Names>(nameStore);
        sessions = std::make_unique<Sessions>(sessionSource, probe, terminal, sessionsStore, *names, clock);
        if (!sessionSource.files.empty()) sessions->reload();
        closed = std::make_unique<Closed>(history, closedStore, reopener, *sessions, *names, "/Users/dana", clock);
        closed->willChange.connect([this] { ++announced; });
        return *closed;
    }

    // The log since the last call, then cleared.
    CallLog take() {
        CallLog out;
        out.swap(log);
        return out;
    }
};

}  // namespace brindlecove::testing
