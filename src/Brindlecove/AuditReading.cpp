/*
 * Builds a second, private set of feature models from copied state and projects a ledger from it,
 * leaving the main models alone after construction. The constructor copies their state into
 * `Held`; `read` moves that into `Parts`, which puts an in-memory store around each piece and
 * wires models over those stores, do-nothing terminals and the readers it was given. The models
 * then reload and the ledger is built before `Parts` is destroyed.
 */
#include "Brindlecove/AuditReading.h"

#include <utility>
#include <vector>

#include "Brindlecove/LedgerProjection.h"
#include "Kernel/Queue.h"
#include "PlacesFeature/PlaceIDs.h"

namespace brindlecove {

namespace {

// A state file in memory: answers the copy it was given, keeps what is saved.
template <class Port, class State>
class HeldState final : public Port {
public:
    explicit HeldState(State held) : held_(std::move(held)) {}
    State load() noexcept override { return held_; }
    void save(const State& state) noexcept override { held_ = state; }

private:
    State held_;
};

// Not a HeldState because ForeverShelf also demands `store` and `file`. Both answer as a shelf
// that takes no copy and has none.
class HeldShelf final : public ForeverShelf {
public:
    explicit HeldShelf(std::vector<ForeverEntry> entries) : entries_(std::move(entries)) {}
    std::vector<ForeverEntry> load() noexcept override { return entries_; }
    void save(const std::vector<ForeverEntry>& entries) noexcept override { entries_ = entries; }
    bool store(const std::string&, const std::string&) noexcept override { return false; }
    std::string file(const std::string&) const noexcept override { return {}; }

private:
    std::vector<ForeverEntry> entries_;
};

// The machine's boot time as the main probe gave it; every other question a reload never asks.
class BootOnly final : public ProcessProbe {
public:
    explicit BootOnly(double boot) : boot_(boot) {}
    bool isAlive(std::int32_t) noexcept override { return true; }
    bool hasBackgroundShell(std::int32_t) noexcept override { return false; }
    double bootTime() noexcept override { return boot_; }
    bool transcriptMoved(const std::string&, double) noexcept override { return false; }

private:
    double boot_;
};

// Absorbs every terminal request, so the models can be wired as usual without reaching a real
// terminal. One object fills both roles and is passed to `Sessions` and to `Closed`.
class NoTerminal final : public SessionTerminal, public Reopener {
public:
    void focus(const std::string&, const std::optional<std::string>&) noexcept override {}
    void close(std::int32_t, const std::string&, const std::optional<std::string>&) noexcept override {}
    void resume(const std::vector<Resumable>&) noexcept override {}
    void start(const Resumable&) noexcept override {}
};

// Plays the agents' files and the archive at once for `vault` and `forever`. Under the vault's
// rules a file without a modification time is missing but never stale, so a refresh over this
// object would copy nothing.
class NoTranscripts final : public AgentTranscripts, public TranscriptArchive {
public:
    std::optional<std::string> locate(const std::string&, Agent) const noexcept override { return std::nullopt; }
    std::optional<double> modified(const std::string&) const noexcept override { return std::nullopt; }
    void freshen(const std::string&) const noexcept override {}
    bool store(const std::string&, const std::string&) noexcept override { return false; }
    bool retrieve(const std::string&, const std::string&) noexcept override { return false; }
    void remove(const std::string&) noexcept override {}
};

// Forever's entries are keyed by id while a shelf loads a plain list, so the keys are dropped
// here.
std::vector<ForeverEntry> entriesOf(const Forever& forever) {
    std::vector<ForeverEntry> out;
    out.reserve(forever.entries().size());
    for (const auto& [id, entry] : forever.entries()) out.push_back(entry);
    return out;
}

}  // namespace

// What the main models keep in their state files, copied on the main thread.
struct AuditReading::Held {
    // `app` is used only during construction. Apart from `clock` all members are values, so the
    // reading thread shares no model state with the main thread; the clock is a reference and has
    // to outlive the reading.
    Held(const FeatureModels& app, double boot, const Clock& clock, std::string home, bool tabsScanned)
        : names(app.names.all()),
          sessions(app.sessions.state()),
          closed(app.closed.state()),
          projects(app.projects.projects()),
          places(app.places.state()),
          vault(app.vault.state()),
          shelf(entriesOf(app.forever)),
          boot(boot),
          clock(clock),
          home(std::move(home)),
          tabsScanned(tabsScanned) {}

    NameMap names;
    SessionsState sessions;
    ClosedState closed;
    ProjectList projects;
    PlacesState places;
    VaultState vault;
    std::vector<ForeverEntry> shelf;
    double boot;
    const Clock& clock;
    std::string home;
    bool tabsScanned;
};

// The order of the members matters, since C++ builds them as declared, whatever the initializer
// list says. `Sessions` takes `names`, `Closed` takes `sessions`, `Projects` takes both and
// `Forever` takes `vault`, so each must come after what it is given. Destruction runs the other
// way, so the models go before their stores and readers.
struct AuditReading::Parts {
    Parts(Held held, OwnReaders given)
        : readers(std::move(given)),
          probe(held.boot),
          namesStore(std::move(held.names)),
          sessionsStore(std::move(held.sessions)),
          closedStore(std::move(held.closed)),
          projectStore(std::move(held.projects)),
          placesStore(std::move(held.places)),
          vaultStore(std::move(held.vault)),
          shelf(std::move(held.shelf)),
          vault(vaultStore, transcripts, transcripts, held.clock),
          names(namesStore),
          sessions(*readers.live, probe, terminal, sessionsStore, names, held.clock, held.tabsScanned),
          closed(*readers.history, closedStore, terminal, sessions, names, std::move(held.home), held.clock),
          projects(projectStore, sessions, closed),
          places(placesStore, sessions, Places::standardDesk(), Places::standardPlaces()),
          forever(shelf, transcripts, vault, transcripts, held.clock,
                  [](const std::string&) { return std::optional<SessionRecord>(); }) {}

    OwnReaders readers;
    BootOnly probe;
    NoTerminal terminal;
    NoTranscripts transcripts;
    HeldState<NameStore, NameMap> namesStore;
    HeldState<SessionsStateStore, SessionsState> sessionsStore;
    HeldState<ClosedStateStore, ClosedState> closedStore;
    HeldState<ProjectStore, ProjectList> projectStore;
    HeldState<PlacesStateStore, PlacesState> placesStore;
    HeldState<VaultStateStore, VaultState> vaultStore;
    HeldShelf shelf;
    Vault vault;
    Names names;
    Sessions sessions;
    Closed closed;
    Projects projects;
    Places places;
    Forever forever;
    // Starts out fresh, because `Held` carries nothing of the main undo service; the projection
    // needs one to be passed.
    UndoService undo;
};

AuditReading::AuditReading(const FeatureModels& app, std::function<OwnReaders()> readers, double bootTime,
                           const Clock& clock, std::string home, bool tabsScanned)
    : held_(std::make_unique<Held>(app, bootTime, clock, std::move(home), tabsScanned)), readers_(std::move(readers)) {}

// Defined here because `Held` is incomplete in the header, and unique_ptr needs the full type to
// delete it.
AuditReading::~AuditReading() = default;

Ledger AuditReading::read() {
    // Its models are its own, and nobody follows their announcements: they are no main-queue
    // models, whatever queue reads them.
    queues::Running unnamed(Queue::any);
    // Empties `*held_`, so a second call would start from moved-from state. `readers_` must be set
    // and must give both readers, as `Parts` dereferences them.
    Parts p(std::move(*held_), readers_());
    p.sessions.reloadAfresh();
    p.closed.reloadAfresh();
    // Has to follow the reload of `closed`: earlier, `saved` would still be what was copied from
    // the main model.
    p.places.reconcile(p.closed.state().saved, PlaceIDs::drawer);
    // The ledger must stand on its own, since `p` and all its models are destroyed on return.
    return LedgerProjection::build(
        FeatureModels{p.sessions, p.closed, p.projects, p.places, p.names, p.vault, p.forever, p.undo});
}

}  // namespace brindlecove
