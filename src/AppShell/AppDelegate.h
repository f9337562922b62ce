#pragma once

// The application delegate: once the composition root exists, the launch
// builds the HUD model, the panel with the HUD's root view, the companion
// overlay and the status item, registers the four hot keys, follows the
// models' changes, starts the setup watch and the watching loop, and sends
// `SummarizeTick` now and every 600 seconds. It also answers the three
// actions that show or hide the panel: the status item's click, the H key and
// a second copy's reveal request.
//
//   AppDelegate delegate(app, shell);
//   if (!delegate.launch()) return quit();   // another copy runs, or setup declined

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kernel/Lifeline.h"
#include "Kernel/Signal.h"
#include "AppShell/CompanionController.h"
#include "AppShellModel/HotKeys.h"
#include "AppShell/PanelController.h"
#include "AppShell/SetupWindow.h"
#include "AppShell/StatusItem.h"
#include "Brindlecove/HookSetup.h"
#include "Brindlecove/WatchingLoop.h"
#include "Brindlecove/Wiring.h"
#include "Screens/HUDEnvironment.h"
#include "WindowFeature/HotKeyHints.h"
#include "ScreensModel/DragState.h"
#include "ScreensModel/HUD.h"
#include "ScreensModel/Navigation.h"

namespace brindlecove {

class AppDelegate : public QObject {
    Q_OBJECT
public:
    // What the process supplies besides the composition root; all of it outlives the delegate.
    struct Shell {
        Executor& main;
        Executor& utility;     // the tab scan
        Executor& background;  // the setup window's gathering and permission requests, the uninstall
        Scheduler& scheduler;  // the HUD models' timers
        HotKeys& hotKeys;
        Workspace& workspace;
        SetupPlatform& setupPlatform;
        // Registers what a second copy's reveal request calls.
        std::function<void(std::function<void()>)> observeReveal = {};
        std::function<void(Appearance)> applyAppearance = {};
        std::function<void()> quit;
        std::filesystem::path installed;                            // ~/.claude/hud
        PanelController::Introduce introduce = {};                  // none: the standard alert
        std::function<void(const std::string&)> companionLog = {};  // none: the companion log
        std::function<void(const std::string&)> hotKeyLog = {};     // none: the platform log
    };

    AppDelegate(Wiring& app, Shell shell);
    ~AppDelegate() override;

    // The launch sequence; false: quit now.
    bool launch();
    // The status item's left click and the H key.
    void toggleHidden();
    // A second copy's request: the panel back in full.
    void reveal();
    // The application is about to quit: a panel frame still waiting to be saved is written.
    void quitting();
    // The status menu as it would open now; within the panel's own menu it leaves out the quit
    // item that menu has already.
    StatusMenuItems statusMenu(bool withinPanelMenu = false);

    Wiring& app;
    Navigation nav;
    DragState drag;
    std::unique_ptr<HUD> hud;
    std::unique_ptr<HUDEnvironment> environment;
    QWidget* content = nullptr;  // the HUD's root view, owned by the panel
    std::unique_ptr<PanelController> panel;
    std::unique_ptr<CompanionController> companion;
    std::unique_ptr<StatusItem> trayItem;  // the tray icon and its menu
    std::vector<std::unique_ptr<HotKey>> hotKeys;
    // Which of the four keys the platform accepted; the texts offer only those.
    HotKeyHints keyHints;
    std::unique_ptr<WatchingLoop> loop;
    std::unique_ptr<HookSetup> hookSetup;
    std::unique_ptr<SetupWindow> setup;
    QTimer summarize;

private:
    // The launch's steps, in the order it takes them.

    // One running copy, and the hook set up; false: quit.
    bool passLaunchGate();
    // The HUD model over the engine's snapshot, the watching loop, and where the engine's
    // snapshots and problems go.
    void makeModel();
    // The HUD's root view in the panel, and the panel's undo key.
    void makePanel();
    // The companion overlay.
    void makeCompanion();
    void makeStatusItem();
    // The panel shown or hidden as saved.
    void showAsSaved();
    // The four hot keys, I, M, H and S.
    void registerHotKeys();
    // Follows the models.
    void watch();
    // The setup window and its watch.
    void startSetup();
    // Watching starts, then a summary now and every 600 seconds.
    void startLooking();

    // What sends a trigger through this delegate while it lives.
    std::function<void(const AnyTrigger&)> sender();
    void send(const AnyTrigger& trigger);
    // Shows the alert on a later turn of the main queue, once the event that asked for it is over.
    void alertSoon(Alert alert);
    bool panelVisible() const;
    // Whether something outside the panel (the tray icon) can bring a hidden panel back.
    bool canHide() const;
    void keysChanged();
    void installHooks(HUDEnvironment& env);

    Shell shell_;
    std::vector<ScopedConnection> watching_;
    Lifeline<AppDelegate> life_{*this};
};

}  // namespace brindlecove
