/*
 * Builds the running application around a shared core and keeps its parts connected. Triggers from
 * the HUD, the watching loop, the companion and the summary timer go through one private send,
 * which may stop them with an alert before the engine sees them. Snapshots travel the other way,
 * from the engine to the loop, which hands them to the HUD. The launch steps depend on each
 * other's results, so their order matters. Callbacks that could outlast the delegate hold a weak
 * handle and do nothing once it is gone.
 */
#include "AppShell/AppDelegate.h"

#include <QApplication>
#include <chrono>
#include <future>

#include "AppShellModel/PanelRules.h"
#include "AppShell/QtPlatform.h"
#include "Core/Integrations.h"
#include "Kernel/Config.h"
#include "AppShell/HUDViews.h"
#include "Screens/ViewLife.h"

namespace brindlecove {

namespace {

// A Codex app thread's link, to ask whether anything here opens such links.
constexpr const char* kCodexAppLink = "codex://threads/any";

// Qt's pressed buttons as a plain bit mask: 0 with none down, 1 for left, 3 for left and right
// together. The drag state receives the function itself, not a value read once.
unsigned pressedButtons() {
    return static_cast<unsigned>(QApplication::mouseButtons().toInt());
}

}  // namespace

// Only stores what it is given. The unique_ptr members stay null until launch() builds them, which
// is why several methods below test them first.
AppDelegate::AppDelegate(Wiring& app, Shell shell)
    : app(app), drag(pressedButtons), shell_(std::move(shell)) {}

// Subscriptions go first because their callbacks capture this directly, then the lifeline that the
// weak callbacks test. The hooks on app are cleared by hand, since app outlives the delegate and
// would otherwise keep them.
AppDelegate::~AppDelegate() {
    watching_.clear();
    life_.end();
    app.core->onSnapshot = nullptr;
    app.core->onProblem = nullptr;
    app.terminal->blocked = nullptr;
    // The views go before the models they draw.
    companion.reset();
    // The companion holds a reference to this panel as its parent, so it has to be gone already.
    // The panel owns content, which must not be used after this.
    panel.reset();
    trayItem.reset();
    // hud, nav and drag are destroyed as members after this body ends, so they outlast the views
    // and the loop that refer to them.
    loop.reset();
}

void AppDelegate::send(const AnyTrigger& trigger) {
    // Checked before anything is sent: the engine would start sessions that never appear.
    const Snapshot snapshot = app.core->snapshot();
    // A trigger that would open a terminal session is dropped whole here: the user gets the alert
    // and the engine gets nothing.
    if (!app.terminalsDrivable() && NoTerminal::opens(trigger, snapshot)) {
        alertSoon(NoTerminal::alert());
        return;
    }
    // Asked again for each trigger, so a handler that appears later counts without a restart.
    // Opening a Codex app thread stops here, while focusing one shows its alert and still reaches
    // the engine.
    if (!shell_.setupPlatform.handlesLink(kCodexAppLink)) {
        if (NoCodexApp::opens(trigger, snapshot)) {
            alertSoon(NoCodexApp::alert());
            return;
        }
        // A click on a Codex app chat's row: its thread cannot come forward, the rest of the focus applies.
        if (NoCodexApp::focuses(trigger, snapshot)) alertSoon(NoCodexApp::alert(true));
    }
    app.core->send(trigger);
}

// The trigger may come from a click, and an alert runs until it is answered: the row clicked may
// go meanwhile (its session ends), which must not happen inside its own click.
void AppDelegate::alertSoon(Alert alert) {
    // The alert is moved into the task because the parameter is gone by the time the task runs. If
    // the delegate ends first, the alert is dropped.
    shell_.main.post([weak = life_.weak(), alert = std::move(alert)] {
        if (auto* self = weak.get()) self->app.platform.dialogs.run(alert);
    });
}

bool AppDelegate::panelVisible() const { return panel && panel->visible(); }

// False until makeStatusItem() has run, and also afterwards if the status item has no tray icon.
bool AppDelegate::canHide() const { return trayItem && trayItem->tray(); }

void AppDelegate::keysChanged() {
    HUDViews::refreshHeader(content);
    if (trayItem) trayItem->setToolTip(StatusMenu::toolTip(keyHints));
}

void AppDelegate::quitting() {
    if (!panel || !panel->frameSavePending()) return;
    // The panel's last move is saved before the process ends: written on the
    // utility queue, which the ended main loop may now wait for.
    panel->flushFrame();
    // Shared with the posted task, because that task may run after the wait below has given up and
    // this function has returned.
    auto written = std::make_shared<std::promise<void>>();
    std::future<void> done = written->get_future();
    // A marker behind the frame write. The panel writes through this same queue, and the queue
    // runs its tasks in order, so the marker is reached only once the write is done.
    shell_.utility.post([written] { written->set_value(); });
    // A stuck disk delays quitting by two seconds at most; the result is ignored and the quit goes
    // on either way.
    done.wait_for(std::chrono::seconds(2));
}

void AppDelegate::toggleHidden() { PanelRules::toggleHidden(*app.window, panelVisible()); }

void AppDelegate::reveal() { PanelRules::reveal(*app.window); }

// Reads the state afresh on each call, so a menu shows the mode, problem and choice of the moment
// it is filled.
StatusMenuItems AppDelegate::statusMenu(bool withinPanelMenu) {
    StatusMenu::State state;
    state.quit = !withinPanelMenu;
    state.mode = app.companion->mode();
    state.problem = app.companion->problem();
    for (const auto& host : app.terminal->openers()) state.openers.push_back({host->name(), host->bundleID()});
    state.choice = app.terminal->choice();
    state.appearance = appearance::current(app.platform.defaults);
    state.skittish = app.window->skittish();
    state.skittishKey = keyHints.label('S');
    state.bundled = hookSetup && hookSetup->bundled().has_value();

    auto weak = life_.weak();
    // Turns a function that takes the delegate first into a menu action without it: setMode called
    // with m runs f(delegate, m). A menu still open after the delegate has gone then does nothing.
    auto with = [weak](auto f) {
        return [weak, f](auto&&... args) {
            if (auto* self = weak.get()) f(*self, args...);
        };
    };
    StatusMenu::Actions actions;
    actions.setMode = with([](AppDelegate& d, CompanionMode m) { d.app.companion->setMode(m); });
    actions.setChoice = with([](AppDelegate& d, const std::optional<std::string>& id) { d.app.terminal->setChoice(id); });
    actions.setAppearance = with([](AppDelegate& d, Appearance a) {
        // Saved before it is applied, so the next launch reads the same choice even where the
        // shell supplies no way to apply it.
        appearance::set(d.app.platform.defaults, a);
        if (d.shell_.applyAppearance) d.shell_.applyAppearance(a);
    });
    actions.toggleSkittish = with([](AppDelegate& d) { PanelRules::toggleSkittish(*d.app.window, d.panelVisible()); });
    actions.showSetup = with([](AppDelegate& d) {
        if (d.setup) d.setup->show();
    });
    actions.uninstall = with([](AppDelegate& d) {
        if (d.hookSetup) d.hookSetup->uninstall();
    });
    actions.quit = shell_.quit;
    return StatusMenu::build(state, actions);
}

void AppDelegate::installHooks(HUDEnvironment& env) {
    // Refers to *hud, so makeModel() must have run.
    MenuContext context{*hud, nav, app.platform.dialogs, shell_.scheduler, app.platform.home, {},
                        app.terminalsDrivable()};
    auto weak = life_.weak();
    HUDViews::installHooks(
        env, context, shell_.scheduler,
        [weak]() -> QWidget* {
            // The panel is looked up at each call because it does not exist yet: makePanel()
            // installs these hooks before it creates the panel.
            auto* self = weak.get();
            return self && self->panel ? &self->panel->panel() : nullptr;
        },
        shell_.quit);
}

// The model comes first because the panel refers to hud, and the companion needs the panel as its
// parent. The status item precedes showAsSaved(), which asks whether a tray icon exists. The gate
// creates hookSetup, which startSetup() uses unchecked.
bool AppDelegate::launch() {
    if (!passLaunchGate()) return false;
    if (shell_.applyAppearance) shell_.applyAppearance(appearance::current(app.platform.defaults));
    makeModel();
    makePanel();
    makeCompanion();
    makeStatusItem();
    showAsSaved();
    registerHotKeys();
    watch();
    startSetup();
    // No software-update framework here, so no updater and no update item.
    startLooking();
    return true;
}

bool AppDelegate::passLaunchGate() {
    hookSetup = std::make_unique<HookSetup>(HookSetup::Parts{
        .bundled = app.platform.bundled,
        .installed = shell_.installed,
        .defaults = app.platform.defaults,
        .dialogs = app.platform.dialogs,
        .platform = shell_.setupPlatform,
        .main = shell_.main,
        .background = shell_.background,
    });
    return hookSetup->atLaunch();
}

std::function<void(const AnyTrigger&)> AppDelegate::sender() {
    return [weak = life_.weak()](const AnyTrigger& t) {
        if (auto* self = weak.get()) self->send(t);
    };
}

void AppDelegate::makeModel() {
    // Starts from the engine's current snapshot, so the HUD has content before the first
    // onSnapshot call.
    hud = std::make_unique<HUD>(app.core->snapshot(), sender(), shell_.scheduler);
    Sessions* sessions = app.sessions.get();
    AppStorage* storage = &app.storage;
    std::vector<std::string> hosts;
    for (const auto& host : app.terminal->hosts()) hosts.push_back(host->bundleID());
    Terminals* terminal = app.terminal.get();
    // The callbacks on app's parts capture raw pointers, which is sound only while app outlives
    // the loop. The sessions callback spells out its reference return type; without it the lambda
    // would return a copy, and the caller's reference would point to a dead temporary.
    loop = std::make_unique<WatchingLoop>(WatchingLoop::Parts{
        .main = shell_.main,
        .utility = shell_.utility,
        .clock = app.platform.clock,
        .workspace = shell_.workspace,
        .send = sender(),
        .snapshot = [core = app.core.get()] { return core->snapshot(); },
        .sessions = [sessions]() -> const std::vector<Session>& { return sessions->sessions(); },
        .hosts = hosts,
        .scan =
            [terminal](const std::optional<std::string>& front, const std::set<std::string>& running) {
                return terminal->scan(front, running);
            },
        .folders = storage->watchedFolders(),
        .heartbeat = [storage](const std::string& text) { storage->heartbeat(text); },
        .dragging = [this] { return drag.active(); },
        .endDrag = [this] { drag.endIfReleased(); },
        .tabs = app.terminalsDrivable(),
        // The sessions' own probe: it answers from the sweep that has just looked at them.
        .backgroundShells = [probe = app.probe](std::int32_t agent) { return probe->backgroundShells(agent); },
    });
    // Captures this without a weak handle: the delegate owns the loop and resets it while hud is
    // still alive.
    loop->showHUD = [this](const Snapshot& s) { hud->show(s); };
    loop->dragRunning = [] { return DragRun::running(); };
    // Assigned after loop is built, since the callback uses loop unchecked. The HUD is not updated
    // here but through the loop's showHUD.
    app.core->onSnapshot = [weak = life_.weak()](const Snapshot& s) {
        if (auto* self = weak.get()) self->loop->published(s);
    };
    app.core->onProblem = [weak = life_.weak()](const Problem& problem) {
        if (auto* self = weak.get()) self->alertSoon(Problems::alert(problem));
    };
}

void AppDelegate::makePanel() {
    auto weak = life_.weak();
    environment = std::make_unique<HUDEnvironment>(HUDEnvironment{
        .hud = *hud,
        .window = *app.window,
        .nav = nav,
        .drag = drag,
    });
    // The hooks are filled in before the environment is handed to HUDViews::content below.
    installHooks(*environment);
    environment->hooks.hotKeys = &keyHints;
    // Evaluated when called, not now: the tray item is created two steps later, so an answer taken
    // here would be false for good.
    environment->hooks.canHide = [weak] {
        auto* self = weak.get();
        return self && self->canHide();
    };
    environment->hooks.statusItems = [weak](QMenu& menu) {
        if (auto* self = weak.get()) StatusMenuView::fill(menu, self->statusMenu(true));
    };
    content = HUDViews::content(*environment);
    panel = std::make_unique<PanelController>(PanelController::Parts{
        .content = content,
        .window = *app.window,
        .hud = *hud,
        .defaults = app.platform.defaults,
        .showButton = HUDViews::showButton,
        .introduce = shell_.introduce,
        .skittishNote =
            [weak] {
                auto* self = weak.get();
                return PanelRules::skittishNote(self ? self->keyHints.label('S') : std::string(),
                                                self && self->canHide());
            },
        .writer = &shell_.utility,
    });
    // The process ends through std::_Exit, which runs no destructors, so this signal is the point
    // at which a pending frame can still be saved.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { quitting(); });
    panel->panel().onUndo = [weak] {
        if (auto* self = weak.get()) self->hud->undoLast();
    };
}

void AppDelegate::makeCompanion() {
    companion = std::make_unique<CompanionController>(CompanionController::Parts{
        .companion = *app.companion,
        .window = *app.window,
        .hud = *hud,
        .parent = panel->panel(),
        .defaults = app.platform.defaults,
        .reveal =
            [weak = life_.weak()](const PlaceID& place) {
                if (auto* self = weak.get()) self->nav.setTab(Navigation::Tab::placeTab(place));
            },
        .send = sender(),
        .log = shell_.companionLog,
    });
}

void AppDelegate::makeStatusItem() {
    auto weak = life_.weak();
    trayItem = std::make_unique<StatusItem>(
        [weak] {
            if (auto* self = weak.get()) self->toggleHidden();
        },
        [weak]() -> StatusMenuItems {
            if (auto* self = weak.get()) return self->statusMenu();
            return {};
        });
    // Set here rather than in makeModel() because the tray item it uses has only now been created.
    loop->showUnread = [this](int n) { trayItem->show(n); };
    keysChanged();
}

void AppDelegate::showAsSaved() {
    // Without a tray icon nothing would bring a hidden panel back, so a stored hidden is not
    // followed.
    if (!canHide() && app.window->hidden()) app.window->setHidden(false);
    // Reads the setting after the correction above. watch() has not subscribed yet, so that
    // correction does not show the panel a second time.
    panel->show(app.window->hidden());
    companion->updateSoon();
}

void AppDelegate::registerHotKeys() {
    // The texts offer each key once the platform has accepted it.
    watching_.push_back(keyHints.changed.subscribe([this] { keysChanged(); }));
    auto weak = life_.weak();
    for (const HotKeyCombo& combo : hotKeyCombos) {
        const HotKeyCommand command = combo.command;
        const char letter = combo.letter.front();
        // Takes two callbacks: one performs the command when the key is pressed, the other reports
        // whether the platform accepted it. The report goes into keyHints, whose change signal
        // runs keysChanged(); subscribing before this loop means no report is missed.
        hotKeys.push_back(std::make_unique<HotKey>(
            shell_.hotKeys, combo.key, combo.modifiers,
            [weak, command] {
                auto* self = weak.get();
                if (!self) return;
                AppDelegate& d = *self;
                HotKeyActions::perform(command, *d.app.window, d.panelVisible(), [&d] { d.toggleHidden(); });
            },
            shell_.hotKeyLog,
            [weak, letter, modifiers = combo.modifiers](bool registered) {
                if (auto* self = weak.get()) self->keyHints.set(letter, registered, modifiers);
            }));
    }
}

void AppDelegate::startLooking() {
    loop->startLooking();
    // Sent once by hand because the timer first fires only after a full interval.
    send(AnyTrigger(SummarizeTick{}));
    // The setting is in seconds and QTimer takes milliseconds, so 600 becomes 600000.
    summarize.setInterval(static_cast<int>(Config::Loop::summarizeEvery * 1000));
    summarize.setTimerType(Qt::VeryCoarseTimer);
    connect(&summarize, &QTimer::timeout, this, [this] { send(AnyTrigger(SummarizeTick{})); });
    summarize.start();
}

void AppDelegate::watch() {
    auto layout = [this] {
        if (panel) panel->layoutSoon();
    };
    watching_.push_back(hud->willChange.subscribe(layout));
    watching_.push_back(app.window->willChange.subscribe(layout));
    watching_.push_back(nav.willChange.subscribe(layout));
    watching_.push_back(drag.willChange.subscribe([this, layout] {
        layout();
        if (loop) loop->dragWillChange();
    }));
    // The last hidden value acted on, shared so the callback can update it. The publisher also
    // reports other settings: with false stored, a change to skittish alone returns early, while
    // hidden turning true shows or hides the panel once.
    auto hidden = std::make_shared<bool>(app.window->hidden());
    watching_.push_back(app.window->settingsPublisher().subscribe([this, hidden](const WindowSettings& s) {
        if (s.hidden == *hidden) return;
        *hidden = s.hidden;
        panel->show(s.hidden);
        if (companion) companion->updateSoon();
    }));
    watching_.push_back(app.names->willChange.subscribe([this] {
        if (loop) loop->namesChanged();
    }));
}

void AppDelegate::startSetup() {
    // Copied into locals so that the callbacks below, some run on the background executor, capture
    // these and not the delegate.
    Permissions* permissions = app.permissions.get();
    // A raw pointer the setup window may keep: setup is declared after hookSetup, so it is
    // destroyed first.
    HookSetup* hooks = hookSetup.get();
    Terminals::Installed installed = app.platform.installed;
    Workspace& workspace = shell_.workspace;
    SetupPlatform& links = shell_.setupPlatform;
    const std::filesystem::path home = app.platform.home;
    // A folder path that hides the member hud in this method; the gather callback copies it by
    // value.
    const std::filesystem::path hud = shell_.installed;
    const bool drivable = app.terminalsDrivable();
    setup = std::make_unique<SetupWindow>(SetupWindow::Parts{
        .main = shell_.main,
        .background = shell_.background,
        .repair = [hooks] { return hooks->repairIfNeeded(); },
        .gather = [=, &workspace, &links] {
            SetupCheck::Sources sources;
            sources.home = home;
            sources.installed = hud;
            sources.hooks = [hooks] { return hooks->status(); };
            sources.automation = [permissions](const std::string& id) { return permissions->automation(id); };
            sources.accessibility = [permissions] { return permissions->accessibility(); };
            sources.isInstalled = installed;
            sources.running = [&workspace] { return workspace.running(); };
            sources.drivable = [drivable] { return drivable; };
            sources.handlesLink = [&links](const std::string& url) { return links.handlesLink(url); };
            return SetupCheck::gather(sources);
        },
        .askCodexTrust = [hooks] { hooks->askCodexTrust(); },
        .automation = [permissions](const std::string& id) { return permissions->automation(id); },
        .ask = [permissions](const std::string& id) { return permissions->ask(id); },
        .accessibility = [permissions] { return permissions->accessibility(); },
        .askAccessibility = [permissions] { permissions->askAccessibility(); },
        .openLink = [&links](const std::string& url) { links.openLink(url); },
        // The checklist offers the Codex settings button only where the link is handled.
        .handlesLink = [&links](const std::string& url) { return links.handlesLink(url); },
        .isInstalled = installed,
        // Nothing here starts an application by its identifier; no host is installed under
        // Codex's, so the button opens the link or is not offered.
        .launch = {},
    });
    auto weak = life_.weak();
    Executor& main = shell_.main;
    // Posts to the main queue before touching the weak handle, so the window is shown there
    // whichever thread reports the block.
    app.terminal->blocked = [weak, &main](const std::string&) {
        main.post([weak] {
            if (auto* self = weak.get()) self->setup->show();
        });
    };
    if (shell_.observeReveal) {
        shell_.observeReveal([weak] {
            if (auto* self = weak.get()) self->reveal();
        });
    }
    // With nothing bundled the window is neither opened nor watched, but it exists, so the menu
    // and the blocked callback can still show it.
    if (!hookSetup->bundled()) return;
    if (hookSetup->justSetUp()) setup->show();
    setup->watch();
}

}  // namespace brindlecove
