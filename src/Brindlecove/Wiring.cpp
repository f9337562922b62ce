#include "Brindlecove/Wiring.h"

#include <utility>

#include "ArchiveSubsystem/VaultArchive.h"
#include "Brindlecove/AuditReading.h"
#include "Brindlecove/LedgerProjection.h"
#include "Brindlecove/SessionsProbe.h"
#include "Core/Flows.h"
#include "Kernel/Escaped.h"
#include "PlatformAdapter/WorkerQueue.h"

namespace brindlecove {

namespace {

// The sessions' terminal port, answered by the terminal service.
class TerminalsForSessions final : public SessionTerminal {
public:
    explicit TerminalsForSessions(Terminals& terminals) : terminals_(terminals) {}
    void focus(const std::string& tty, const std::optional<std::string>& app) noexcept override {
        terminals_.focus(tty, app);
    }
    void close(std::int32_t pid, const std::string& tty, const std::optional<std::string>& app) noexcept override {
        terminals_.close(pid, tty, app);
    }
    void resume(const std::vector<Resumable>& sessions) noexcept override { terminals_.resume(sessions); }
    void start(const Resumable& session) noexcept override { terminals_.start(session); }

private:
    Terminals& terminals_;
};

// Closed sessions reopen in the terminals like any other.
class TerminalsReopener final : public Reopener {
public:
    explicit TerminalsReopener(Terminals& terminals) : terminals_(terminals) {}
    void resume(const std::vector<Resumable>& sessions) noexcept override { terminals_.resume(sessions); }

private:
    Terminals& terminals_;
};

}  // namespace

void InstallTools::offerInstall() noexcept {
    try {
        if (ToolsPrompt::install(dialogs)) builder.installTools();
    } catch (...) {
        BC_ESCAPED();
    }
}

Wiring::Wiring(AppStorage& storage, Platform given)
    : storage(storage), platform(std::move(given)) {
    const Clock& clock = platform.clock;

    // What needs no stored state: the terminal hosts, the permission cache, the undo history.
    if (!platform.installed) platform.installed = [](const std::string&) { return false; };
    terminal = platform.terminalPlatform
                   ? std::make_unique<Terminals>(platform.hosts, platform.defaults, platform.installed,
                                                 *platform.terminalPlatform)
                   : std::make_unique<Terminals>(platform.hosts, platform.defaults, platform.installed);
    permissions = std::make_unique<Permissions>(
        platform.defaults, platform.applications ? Permissions::over(*platform.applications) : Permissions::Platform{});
    undo = std::make_unique<UndoService>();

    // The data folder is migrated before any store is read.
    storage.migrate();
    stores = storage.stores();

    // The vault and the session features, each built over the ones before it.
    vault = std::make_unique<Vault>(*stores.vaultState, *stores.agents, *stores.transcripts, clock);
    names = std::make_unique<Names>(*stores.names);
    probe = platform.probe ? platform.probe : std::make_shared<SessionsProbe>();
    reopener = std::make_unique<TerminalsReopener>(*terminal);
    sessionTerminal = std::make_unique<TerminalsForSessions>(*terminal);
    sessions =
        std::make_unique<Sessions>(*stores.live, *probe, *sessionTerminal, *stores.sessionsState, *names, clock,
                                   platform.tabsScanned.value_or(terminalsDrivable()));
    closed = std::make_unique<Closed>(*stores.history, *stores.closedState, *reopener, *sessions, *names,
                                      platform.home, clock);
    projects = std::make_unique<Projects>(*stores.projects, *sessions, *closed);
    places = std::make_unique<Places>(*stores.placesState, *sessions, Places::standardDesk(),
                                      Places::standardPlaces());

    // What the terminal hosts ask of the rest: whether a host may be driven, which window a
    // session opens in, the live sessions' terminals.
    if (platform.bundled) {
        terminal->allowed = [permissions = permissions.get()](const std::string& bundleID) {
            return permissions->automation(bundleID) == Permission::allowed;
        };
    }
    terminal->windowKey = [places = places.get(), projects = projects.get()](const std::string& session) {
        return places->placeOf(session).id.rawValue + "|" + projects->projectOf(session).value_or("");
    };
    terminal->liveTTYs = [sessions = sessions.get()] {
        std::map<std::string, std::string> ttys;
        for (const Session& s : sessions->sessions())
            if (s.tty && !s.tty->empty()) ttys.emplace(s.session_id, *s.tty);
        return ttys;
    };

    // The engine and its trace.
    trace = std::make_unique<KeptTrace>([&storage](const std::string& line) { storage.appendTrace(line); });
    core = std::make_unique<Dispatcher>(Flows::registry(*places), ledger, ledgerStore, *trace, clock);

    // The shelf, the session log, the window model, the runtime and the services, which send to
    // the engine.
    forever = std::make_unique<Forever>(
        *stores.forever, *stores.agents, *vault, *stores.transcripts, clock,
        [core = core.get()](const std::string& session) -> std::optional<SessionRecord> {
            if (const SessionRecord* r = core->snapshot()[session]) return *r;
            return std::nullopt;
        });
    logQueue = std::make_unique<SerialQueue>(Queue::log);
    openers = std::make_unique<WorkerPool>(2, Queue::openers);
    LogBuilder::Setup opening{*logQueue, *openers};
    // Where nothing here opens the page or the folder, the user is told where it is, on the main queue.
    opening.unopened = [weak = life_.weak(), &main = platform.main, &dialogs = platform.dialogs,
                        page = storage.logPage().string()](const std::string& target) {
        main.post([weak, &dialogs, page, target] {
            if (!weak.get()) return;
            dialogs.run(NoOpener::alert(
                target == page ? NoOpener::What::sessionLog : NoOpener::What::keptTranscripts, target));
        });
    };
    logBuilder = std::make_unique<LogBuilder>(storage.logPage(), std::move(opening));
    installTools = std::make_unique<InstallTools>(*logBuilder, platform.dialogs);
    log = std::make_unique<SessionLog>(*logBuilder, *logBuilder, *installTools, platform.main, *logQueue);
    window = std::make_unique<HUDWindow>(*stores.window);
    auto send = [core = core.get()](AnyTrigger trigger) { core->send(std::move(trigger)); };
    if (platform.runtime) runtime = platform.runtime(*sessions, send);
    integrations = std::make_unique<LocalIntegrations>(
        *log, [&storage, opener = logBuilder.get()] { opener->open(storage.keptFolder().string()); });
    companion = std::make_unique<CompanionService>(
        platform.models ? *platform.models : CompanionService::Models{},
        [agents = stores.agents.get()](const std::string& session, Agent agent) {
            return agents->locate(session, agent);
        },
        platform.defaults, CompanionService::Queues{platform.main, platform.worker});

    // The bridge over every model, once they all exist.
    BridgeParts parts{*names, *sessions, *closed, *projects, *places, *vault, *forever, *undo, ledger,
                      [&storage](const std::string& line) { storage.appendTrace(line); }, clock, platform.home,
                      platform.fromScratch ? nullptr : &changes_, platform.fromScratch ? nullptr : &kept_,
                      platform.readsLedger, platform.fromScratch};
    if (platform.checks && !platform.fromScratch) {
        parts.checks = platform.checks;
        parts.main = &platform.main;
        parts.reading = [this]() -> std::unique_ptr<AuditReading> {
            std::function<OwnReaders()> readers = this->storage.ownReaders();
            if (!readers) return nullptr;
            return std::make_unique<AuditReading>(features(), std::move(readers), probe->bootTime(),
                                                  platform.clock, platform.home,
                                                  platform.tabsScanned.value_or(terminalsDrivable()));
        };
        parts.publish = [this] { core->replace(ledger); };
    }
    bridge = std::make_unique<TodayBridge>(std::move(parts));

    // Each port's target; the runtime only where there is one.
    core->registerTarget<Today>(*bridge, SubsystemName::today);
    if (runtime) core->registerTarget<SessionRuntime>(*runtime, SubsystemName::runtime);
    core->registerTarget<Archive>(
        std::make_shared<VaultArchive>(*vault, *forever,
                                       [sessions = sessions.get()](const std::string& session) {
                                           for (const Row& row : sessions->rows())
                                               if (row.id() == session) return row.agent();
                                           return Agent::claude;
                                       },
                                       clock),
        SubsystemName::archive);
    core->registerTarget<Integrations>(*integrations, SubsystemName::integrations);
    core->registerTarget<Companion>(*companion, SubsystemName::companion);
    core->registerTarget<UndoHistory>(*undo, SubsystemName::undo);

    // One rebuild per turn for the announcements of every model but the places and the window.
    follow();

    // A state file that cannot be written is shown as the engine's problems are, on the main queue.
    auto weak = life_.weak();
    storage.onSaveFailed([weak, &main = platform.main](const Unsaved& unsaved) {
        main.post([weak, problem = Problem::unsaved(unsaved)] {
            auto* self = weak.get();
            if (self && self->core->onProblem) self->core->onProblem(problem);
        });
    });
}

Wiring::~Wiring() {
    storage.onSaveFailed(nullptr);
    // The log's queues go first: a job still running there uses the session log and its builder.
    logQueue.reset();
    openers.reset();
    following_.clear();
    life_.end();
}

void Wiring::follow() {
    auto slot = [this] {
        ++changes_.announced;
        refreshSoon();
    };
    // The models the closed entries' records are made from: what the builds hand on goes too.
    auto closedSlot = [this] {
        kept_.stale();
        ++changes_.announced;
        refreshSoon();
    };
    following_.clear();
    following_.push_back(sessions->willChange.subscribe(slot));
    following_.push_back(closed->willChange.subscribe(closedSlot));
    following_.push_back(projects->willChange.subscribe(closedSlot));
    following_.push_back(names->willChange.subscribe(closedSlot));
    following_.push_back(vault->willChange.subscribe(closedSlot));
    following_.push_back(forever->willChange.subscribe(closedSlot));
    following_.push_back(undo->willChange.subscribe(slot));
    // A place change is no reason for a rebuild of its own (the flows that file sessions settle),
    // but the settle after one must build.
    following_.push_back(places->willChange.subscribe([this] { ++changes_.announced; }));
}

void Wiring::refreshSoon() {
    if (refreshing_) return;
    refreshing_ = true;
    auto weak = life_.weak();
    platform.main.post([weak] {
        auto* self = weak.get();
        if (!self) return;
        Wiring& app = *self;
        app.refreshing_ = false;
        // A settle since the announcements built the ledger from them already.
        if (app.changes_.current()) return;
        app.core->replace(LedgerProjection::build(app.features(), app.platform.fromScratch ? nullptr : &app.kept_));
        app.changes_.markBuilt();
    });
}

FeatureModels Wiring::features() const {
    return {*sessions, *closed, *projects, *places, *names, *vault, *forever, *undo};
}

Ledger LedgerProjection::build(const Wiring& app) {
    return build(app.features());
}

}  // namespace brindlecove
