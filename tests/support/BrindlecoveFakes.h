/*
 * Wires the app's real models to in-memory stores and logging ports, so a test can run a whole
 * operation and compare the order of its side effects. A test fills the public stores, the session
 * source and the history, calls make(), acts through features() or parts(), and collects the
 * logged lines with take(). The terminal, the history and the sessions, names, closed, projects
 * and places stores share one log by reference. Both features() and parts() dereference models
 * that are null until make() has run.
 */
#pragma once

// The app shell's feature models, real, over in-memory ports: the sessions, names, closed,
// projects and places models, the vault, the kept-forever shelf and the undo history.
// The stores that matter for the order of a bridge operation write into one call log.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ArchiveSubsystem/Forever.h"
#include "ArchiveSubsystem/Vault.h"
#include "Brindlecove/FeatureModels.h"
#include "PlacesFeature/Places.h"
#include "ProjectsFeature/Projects.h"
#include "UndoSubsystem/UndoService.h"
#include "support/ClosedFeatureFakes.h"
#include "support/ProjectsFeatureFakes.h"

namespace brindlecove::testing {

// A save adds a line such as "save names" to the shared log and replaces the stored value, so only
// the last value is left to inspect. Loads leave no line.
template <class Port, class Value>
class LoggingStore final : public Port {
public:
    LoggingStore(CallLog& log, std::string what) : log(log), what(std::move(what)) {}
    Value load() noexcept override { return stored; }
    void save(const Value& value) noexcept override {
        log.push_back("save " + what);
        stored = value;
    }
    CallLog& log;
    std::string what;
    Value stored;
};

class NoTranscripts final : public AgentTranscripts {
public:
    std::optional<std::string> locate(const std::string&, Agent) const noexcept override {
        return std::nullopt;
    }
    std::optional<double> modified(const std::string&) const noexcept override { return std::nullopt; }
    void freshen(const std::string&) const noexcept override {}
};

class NoCopies final : public TranscriptArchive {
public:
    bool store(const std::string&, const std::string&) noexcept override { return false; }
    bool retrieve(const std::string&, const std::string&) noexcept override { return false; }
    void remove(const std::string&) noexcept override {}
};

// Holds entries but no transcript files: store() answers false, while file() still forms a path,
// "/kept/a" for session a, whether or not an entry for it exists.
class MemoryShelf final : public ForeverShelf {
public:
    std::vector<ForeverEntry> load() noexcept override { return entries; }
    void save(const std::vector<ForeverEntry>& next) noexcept override { entries = next; }
    bool store(const std::string&, const std::string&) noexcept override { return false; }
    std::string file(const std::string& session) const noexcept override { return "/kept/" + session; }
    std::vector<ForeverEntry> entries;
};

// Serves both as the sessions model's terminal and as the closed model's reopener, so closes and
// resumes land in one sequence.
class LoggingTerminal final : public SessionTerminal, public Reopener {
public:
    explicit LoggingTerminal(CallLog& log) : log(log) {}
    void focus(const std::string& tty, const std::optional<std::string>&) noexcept override {
        log.push_back("focus " + tty);
    }
    void close(std::int32_t pid, const std::string& tty,
               const std::optional<std::string>&) noexcept override {
        log.push_back("close " + std::to_string(pid) + " " + tty);
    }
    void resume(const std::vector<Resumable>& sessions) noexcept override {
        // A batch makes a single line with one "id@cwd:agent" part per session, in the order
        // given. An empty batch still logs the bare word "resume".
        std::string line = "resume";
        for (const auto& s : sessions)
            line += " " + s.id + "@" + s.cwd + ":" + std::string(agent::rawValue(s.agent));
        log.push_back(line);
    }
    void start(const Resumable& session) noexcept override { log.push_back("start " + session.id); }
    CallLog& log;
};

// Fill the stores, the session files and the history, then `make()`; the models load
// from them as the composition root's do and the first reloads run.
struct AppHarness {
    // Must stay the first member: those below bind a reference to it while they are initialised,
    // which happens in declaration order.
    CallLog log;
    FakeSessionSource live;
    CountingProbe probe;
    LoggingTerminal terminal{log};
    LoggingStore<SessionsStateStore, SessionsState> sessionsStore{log, "sessions"};
    LoggingStore<NameStore, NameMap> nameStore{log, "names"};
    FakeHistory history{log};
    LoggingClosedStore closedStore{log};
    LoggingProjectStore projectStore{log};
    LoggingStore<PlacesStateStore, PlacesState> placesStore{log, "places"};
    // Not given the log, unlike the stores above, so a test checks vault saves here.
    RecordingStore<VaultStateStore, VaultState> vaultStore;
    NoTranscripts transcripts;
    NoCopies copies;
    MemoryShelf shelf;
    SessionsClock clock{1714600000};
    Ledger ledger;
    std::vector<std::string> trace;

    std::unique_ptr<Vault> vault;
    std::unique_ptr<Names> names;
    std::unique_ptr<Sessions> sessions;
    std::unique_ptr<Closed> closed;
    std::unique_ptr<Projects> projects;
    std::unique_ptr<Places> places;
    std::unique_ptr<Forever> forever;
    UndoService undo;

    void make() {
        // Order matters, since each model takes references to earlier ones: names before sessions,
        // sessions before closed, both before projects, and vault before forever.
        vault = std::make_unique<Vault>(vaultStore, transcripts, copies, clock);
        names = std::make_unique<Names>(nameStore);
        sessions = std::make_unique<Sessions>(live, probe, terminal, sessionsStore, *names, clock);
        closed = std::make_unique<Closed>(history, closedStore, terminal, *sessions, *names, "/home/dana", clock);
        projects = std::make_unique<Projects>(projectStore, *sessions, *closed);
        places = std::make_unique<Places>(placesStore, *sessions, Places::standardDesk(),
                                          Places::standardPlaces());
        forever =
            std::make_unique<Forever>(shelf, transcripts, *vault, copies, clock,
                                      [](const std::string&) { return std::optional<SessionRecord>(); });
        sessions->reload();
        closed->reload();
        // Drops what construction and the first reloads logged, so the first take() starts with
        // the test's own calls.
        log.clear();
    }

    FeatureModels features() const {
        return {*sessions, *closed, *projects, *places, *names, *vault, *forever, undo};
    }
    // The trace callback captures this harness, so the harness must outlive the returned parts.
    // Trace lines go to their own list and have no recorded order against the log.
    BridgeParts parts() {
        return {*names,   *sessions,
                *closed,  *projects,
                *places,  *vault,
                *forever, undo,
                ledger,   [this](const std::string& line) { trace.push_back(line); },
                clock,    "/home/dana"};
    }
    CallLog take() {
        CallLog out;
        out.swap(log);
        return out;
    }
};

}  // namespace brindlecove::testing
