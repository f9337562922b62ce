#pragma once

// The composition root: builds and owns every long-lived model and service, joins them
// through their ports and the closures it hands out, registers the engine's targets, and
// keeps the engine's ledger in step with the session features by one coalesced rebuild per
// main-queue turn, left out when a settle has built the ledger since the last announcement. Built once on the main thread; lives until the process ends.
//
//   Wiring app(storage, platform);
//   app.core->send(Look{Look::Why::start});

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ArchiveSubsystem/Forever.h"
#include "ArchiveSubsystem/Vault.h"
#include "Brindlecove/AppStorage.h"
#include "Brindlecove/FeatureModels.h"
#include "Brindlecove/LedgerProjection.h"
#include "Brindlecove/TodayBridge.h"
#include "ClosedFeature/Closed.h"
#include "CompanionSubsystem/CompanionService.h"
#include "Core/Dispatcher.h"
#include "Core/LedgerStore.h"
#include "Core/RuntimePort.h"
#include "Core/Trace.h"
#include "IntegrationsSubsystem/LocalIntegrations.h"
#include "Kernel/Clock.h"
#include "Kernel/Executor.h"
#include "Kernel/Lifeline.h"
#include "Kernel/Signal.h"
#include "NamesFeature/Names.h"
#include "PlacesFeature/Places.h"
#include "PlatformAdapter/UserDefaults.h"
#include "ProjectsFeature/Projects.h"
#include "ScreensModel/Prompts.h"
#include "SessionLogFeature/LogBuilder.h"
#include "SessionLogFeature/SessionLog.h"
#include "SessionsFeature/Sessions.h"
#include "TerminalAdapter/Permissions.h"
#include "TerminalAdapter/Terminals.h"
#include "UndoSubsystem/UndoService.h"
#include "WindowFeature/HUDWindow.h"

namespace brindlecove {

// The engine's ledger store: every feature saves its own state as it changes.
struct NoLedgerFile final : LedgerStore {
    void save(const Ledger&) noexcept override {}
};

// The session log's installer of the tools its script needs: asks first, installs only on "Install".
struct InstallTools final : ToolsInstaller {
    InstallTools(LogBuilder& builder, Dialogs& dialogs) : builder(builder), dialogs(dialogs) {}
    void offerInstall() noexcept override;
    LogBuilder& builder;
    Dialogs& dialogs;
};

// Where the session runtime comes from: given the sessions model and the way back to the
// dispatcher, the runtime target; none leaves the runtime port without a target.
using RuntimeMaker =
    std::function<std::unique_ptr<SessionRuntime>(Sessions& sessions, std::function<void(AnyTrigger)> send)>;

class Wiring {
public:
    // What the process supplies: the user defaults, the queues, the clock, and the
    // platform pieces a test may replace. Everything named here outlives the `Wiring`.
    struct Platform {
        UserDefaults& defaults;
        Executor& main;    // the main queue: model state, the coalesced rebuild
        Executor& worker;  // the companion's questions
        const Clock& clock;
        Dialogs& dialogs;
        // The user's home folder: where a session without a working folder reopens.
        std::string home;
        // The hooks folder of the program's resources, or none (see `Setup::bundled`).
        std::optional<std::filesystem::path> bundled;
        Terminals::Hosts hosts = {};          // none: no terminal host
        Terminals::Installed installed = {};  // none: no host installed
        std::optional<Terminals::Platform> terminalPlatform = {};
        std::shared_ptr<ProcessProbe> probe = {};             // none: the real one
        std::optional<CompanionService::Models> models = {};  // none: no model to ask
        RuntimeMaker runtime = {};                            // none: the program's own runtime
        // Whether any terminal host's tabs are scanned on this machine (none: whether a terminal
        // can be driven here): without tab titles the sweep settles a "shell" turn on the
        // process probe alone.
        std::optional<bool> tabsScanned{};
        // The desktop's applications the permissions ask about (none: no application runs).
        ApplicationCatalogue* applications = nullptr;
        // False where nothing reads the engine's ledger once a Look has reloaded the features
        // (the dump): the Look's settles build none, and no turn is reviewed from it.
        bool readsLedger = true;
        // Every reload of the features and every build of the ledger from scratch, as the audited
        // reload makes them: no stamps, no kept order, no parts handed on from the last build. For
        // holding the ordinary road, which works by difference, against it.
        bool fromScratch = false;
        // Where the safety-net reload's check reads the data folder from scratch, off the main
        // thread; none: in the step, on the main thread.
        Executor* checks = nullptr;
    };

    Wiring(AppStorage& storage, Platform platform);
    ~Wiring();
    Wiring(const Wiring&) = delete;
    Wiring& operator=(const Wiring&) = delete;

    // The models the projection reads and the bridge changes.
    FeatureModels features() const;

    AppStorage& storage;
    Platform platform;

    std::unique_ptr<Terminals> terminal;
    std::unique_ptr<Permissions> permissions;
    Ledger ledger;
    std::unique_ptr<UndoService> undo;
    AppStores stores;
    std::unique_ptr<Vault> vault;
    std::unique_ptr<Names> names;
    std::shared_ptr<ProcessProbe> probe;
    std::unique_ptr<Reopener> reopener;
    std::unique_ptr<SessionTerminal> sessionTerminal;
    std::unique_ptr<Sessions> sessions;
    std::unique_ptr<Closed> closed;
    std::unique_ptr<Projects> projects;
    std::unique_ptr<Places> places;
    std::unique_ptr<KeptTrace> trace;
    NoLedgerFile ledgerStore;
    std::unique_ptr<Dispatcher> core;
    std::unique_ptr<Forever> forever;
    // The session log's script and tools check, and the opening of pages and folders: queues
    // of their own, so that neither a model question nor a hung script delays them.
    std::unique_ptr<Executor> logQueue;
    std::unique_ptr<Executor> openers;
    std::unique_ptr<LogBuilder> logBuilder;
    std::unique_ptr<InstallTools> installTools;
    std::unique_ptr<SessionLog> log;
    std::unique_ptr<HUDWindow> window;
    std::unique_ptr<SessionRuntime> runtime;
    std::unique_ptr<LocalIntegrations> integrations;
    std::unique_ptr<CompanionService> companion;
    std::unique_ptr<TodayBridge> bridge;

    // Whether a terminal can be driven on this machine (`Terminals::drivable`): a fact of the
    // machine, the same for every session, that the views, the sweep and the scans are given.
    bool terminalsDrivable() const { return terminal->drivable(); }

    // True while a rebuild is queued and has not run yet.
    bool refreshing() const noexcept { return refreshing_; }

private:
    void follow();
    void refreshSoon();

    bool refreshing_ = false;
    ChangeCount changes_;
    LedgerProjection::Kept kept_;
    // What queued rebuilds hold weakly; emptied when the composition root goes.
    Lifeline<Wiring> life_{*this};
    std::vector<ScopedConnection> following_;  // disconnects the change subscriptions
};

namespace LedgerProjection {
// The projection of the composition root's models.
Ledger build(const Wiring& app);
}  // namespace LedgerProjection

}  // namespace brindlecove
