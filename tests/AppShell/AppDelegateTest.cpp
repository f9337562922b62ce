/*
 * Launches an AppDelegate on a scratch folder with a faked desktop, stubbed hot keys and headless
 * dialogs, then checks what a second copy, the hot keys, a reveal, a missing tray and a missing
 * terminal lead to. Each test builds a LaunchRig, adjusts its fakes, calls launch() and, where a
 * launch goes through, lets turn() handle the queued events before it looks. The fakes only record
 * or count, and the tests compare those records with the state of the panel and the window model.
 */
#include <algorithm>
#include "AppShell/AppDelegate.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <cstdlib>

#include "AppShell/QtMainQueue.h"
#include "AppShell/QtPlatform.h"
#include "AppShell/HUDViews.h"
#include "Brindlecove/StorageAccess.h"
#include "Core/WindowTriggers.h"
#include "support/ManualExecutor.h"
#include "Screens/TimerScheduler.h"
#include "support/QtApp.h"
#include "support/ScratchFolder.h"
#include "support/StubHotKeys.h"
#include "TerminalAdapter/AppleScript.h"
#include "TerminalAdapter/Applications.h"

namespace brindlecove {
namespace {

using testing::qtApp;
using testing::ScratchFolder;

// The desktop as a test sees it: another copy may be running; links and log lines are recorded.
class FakeDesktop final : public SetupPlatform {
public:
    std::vector<std::int32_t> runningCopies() noexcept override {
        // This process (100) is listed in both cases, so only an id other than self() tells of
        // another copy.
        if (otherCopy) return {4242, self()};
        return {self()};
    }
    std::int32_t self() noexcept override { return 100; }
    void postReveal() noexcept override { ++reveals; }
    void openLink(const std::string& url) noexcept override { links.push_back(url); }
    bool handlesLink(const std::string&) noexcept override { return false; }
    void log(const std::string& message) noexcept override { logged.push_back(message); }
    // Reports success before it returns, so a caller's callback runs on the caller's own stack.
    void moveToTrash(std::function<void(bool)> done) noexcept override { done(true); }
    void quit() noexcept override { ++quits; }

    bool otherCopy = false;
    int reveals = 0, quits = 0;
    std::vector<std::string> links, logged;
};

// Answers as a headless run does, recording each alert's message.
class CountingDialogs final : public Dialogs {
public:
    AlertAnswer run(const Alert& alert) noexcept override {
        messages.push_back(alert.message);
        return headless.run(alert);
    }
    // Folder prompts are passed on unrecorded, so `messages` holds alerts only.
    std::optional<std::string> chooseFolder(const std::string& prompt) noexcept override {
        return headless.chooseFolder(prompt);
    }
    HeadlessDialogs headless;
    std::vector<std::string> messages;
};

// Owns everything a launch needs, and the order of its members matters: `folder` comes before
// `defaults` and `applications` before `workspace`, since each is built from the earlier one. The
// constructor body then makes storage, wiring and delegate, each handed the one before. HUD_ROOT
// belongs to the whole process, so two rigs must not be alive at once.
struct LaunchRig {
    LaunchRig() {
        qtApp();
        ::setenv("HUD_ROOT", folder.str().c_str(), 1);
        // The paths are taken from the environment, so HUD_ROOT has to name the scratch folder by
        // now.
        storage = std::make_unique<StorageAccess>(StorageAccess::files(Paths::fromEnvironment(), parsed));
        Wiring::Platform platform{
            .defaults = defaults,
            .main = main,
            .worker = worker,
            .clock = clock,
            .dialogs = dialogs,
            .home = folder.str(),
            .bundled = std::nullopt,  // setup is off
            .hosts = Terminals::standard(scripts),
            .installed = [](const std::string&) { return false; },
            .models = CompanionService::Models{},
        };
        app = std::make_unique<Wiring>(*storage, std::move(platform));
        // The callbacks write into the rig: the reveal handler is kept for a test to call by hand,
        // and quitting raises a counter instead of ending the test process.
        delegate = std::make_unique<AppDelegate>(
            *app, AppDelegate::Shell{
                      .main = main,
                      .utility = utility,
                      .background = background,
                      .scheduler = scheduler,
                      .hotKeys = keys,
                      .workspace = workspace,
                      .setupPlatform = desktop,
                      .observeReveal = [this](std::function<void()> f) { reveal = std::move(f); },
                      .quit = [this] { ++quits; },
                      .installed = folder / "hud",
                      .introduce = [] { return false; },
                      .companionLog = [this](const std::string& line) { companionLog.push_back(line); },
                      .hotKeyLog = [this](const std::string& line) { hotKeyLog.push_back(line); },
                  });
    }
    // Takes down the delegate and then the wiring under it while HUD_ROOT is still set. Left to
    // the members' own destruction, both would outlive the variable.
    ~LaunchRig() {
        delegate.reset();
        app.reset();
        ::unsetenv("HUD_ROOT");
    }
    // Goes round several times because handling one event may post another.
    static void turn() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    ScratchFolder folder;
    UserDefaults defaults{folder.path(), "app.brindlecoveapp"};
    // This queue is served by Qt's event loop, so turn() drives it, while the executors below wait
    // for runPending().
    QtMainQueue main;
    // Named, so what runs on them is checked to belong there.
    ManualExecutor worker{Queue::companion}, utility{Queue::utility}, background{Queue::setup};
    SystemClock clock;
    CountingDialogs dialogs;
    TimerScheduler scheduler;
    StubHotKeys keys;
    LocalApplications applications{{}};  // knows no application
    QtWorkspace workspace{applications};
    AppleScript scripts{nullptr};  // runs no script
    FakeDesktop desktop;
    // Empty until the delegate hands over its handler, and calling an empty function throws, so a
    // test checks it first.
    std::function<void()> reveal;
    // Counts the shell's quit callback; `desktop.quits` counts the platform's quit() apart from
    // it.
    int quits = 0;
    std::vector<std::string> companionLog, hotKeyLog;
    ParsedFiles parsed;
    std::unique_ptr<StorageAccess> storage;
    std::unique_ptr<Wiring> app;
    std::unique_ptr<AppDelegate> delegate;
};

// The flag is set after the delegate was built, so the look for other copies has to happen inside
// launch(). The null panel and the empty list of asked keys show that it gave up before making
// either.
TEST(AppDelegateTest, SecondCopyAsksTheFirstToShowItselfAndBuildsNothing) {
    LaunchRig rig;
    rig.desktop.otherCopy = true;
    EXPECT_FALSE(rig.delegate->launch());
    EXPECT_EQ(rig.desktop.reveals, 1);
    EXPECT_EQ(rig.delegate->panel, nullptr);
    EXPECT_TRUE(rig.keys.asked().empty());
}

// Takes H through its three outcomes: hiding a visible panel, showing a hidden one, and ending
// invisible mode while the panel stays up. Each press builds on the state the last one left, so
// their order matters.
TEST(AppDelegateTest, LaunchShowsThePanelRegistersFourKeysAndTheKeysActOnThePanel) {
    LaunchRig rig;
    ASSERT_TRUE(rig.delegate->launch());
    LaunchRig::turn();
    AppDelegate& d = *rig.delegate;
    ASSERT_NE(d.panel, nullptr);
    EXPECT_TRUE(d.panel->visible());
    ASSERT_EQ(rig.keys.asked().size(), 4u);
    EXPECT_EQ(rig.hotKeyLog.size(), 4u);
    EXPECT_TRUE(d.summarize.isActive());
    EXPECT_EQ(d.summarize.interval(), 600000);
    // Without the hook set-up in the program there is no setup or uninstall item.
    for (const StatusEntry& e : d.statusMenu()) {
        // The titles must be spelled exactly, with the single ellipsis character, because a
        // misspelt one would pass unnoticed.
        EXPECT_NE(e.title, "Setup\u2026");
        EXPECT_NE(e.title, "Uninstall Brindlecove\u2026");
    }

    const std::uint32_t first = d.hotKeys[0]->id();
    // The four ids follow one another in the order I, M, H, S, so index 2 presses H.
    auto press = [&](int index) { rig.keys.press(first + static_cast<std::uint32_t>(index)); };
    press(2);  // H hides the visible panel
    EXPECT_FALSE(d.panel->visible());
    EXPECT_TRUE(rig.app->window->hidden());
    press(0);  // I, M and S do nothing while hidden
    press(1);
    press(3);
    EXPECT_FALSE(rig.app->window->invisible());
    EXPECT_FALSE(rig.app->window->stub());
    EXPECT_FALSE(rig.app->window->skittish());
    press(2);  // H shows it again
    EXPECT_TRUE(d.panel->visible());
    press(0);  // I: invisible
    EXPECT_TRUE(rig.app->window->invisible());
    press(2);  // H turns invisible mode off instead of hiding
    EXPECT_FALSE(rig.app->window->invisible());
    EXPECT_TRUE(d.panel->visible());
}

// Sets all three states together, so the reveal has to undo each of them and not merely show the
// window.
TEST(AppDelegateTest, RevealBringsAStubbedHiddenInvisiblePanelBack) {
    LaunchRig rig;
    ASSERT_TRUE(rig.delegate->launch());
    LaunchRig::turn();
    HUDWindow& w = *rig.app->window;
    w.setStub(true);
    w.setInvisible(true);
    w.setHidden(true);
    // No turn() comes before this check: the panel has to follow the model within the setHidden()
    // call.
    EXPECT_FALSE(rig.delegate->panel->visible());
    ASSERT_TRUE(rig.reveal);
    rig.reveal();
    EXPECT_TRUE(rig.delegate->panel->visible());
    EXPECT_FALSE(w.stub());
    EXPECT_FALSE(w.invisible());
    EXPECT_FALSE(w.hidden());
}

TEST(AppDelegateTest, WithoutATrayAStoredHiddenIsNotFollowedAndNoHideControlShows) {
    LaunchRig rig;
    // Set before launch(), so the delegate meets it as it would a setting loaded from the store.
    rig.app->window->setHidden(true);
    ASSERT_TRUE(rig.delegate->launch());
    LaunchRig::turn();
    AppDelegate& d = *rig.delegate;
    ASSERT_EQ(d.trayItem->tray(), nullptr);  // the offscreen platform has no tray
    EXPECT_TRUE(d.panel->visible());
    // The model's flag has to be cleared as well, so that it agrees with the panel on the screen.
    EXPECT_FALSE(rig.app->window->hidden());
    auto* hide = d.content->findChild<QToolButton*>("hide");
    ASSERT_NE(hide, nullptr);
    // Asks whether the button would show if `content` did, so the answer does not depend on the
    // windows around it.
    EXPECT_FALSE(hide->isVisibleTo(d.content));
    QMenu menu;
    HUDViews::fillPanelMenu(d.content, menu);
    for (QAction* a : menu.actions()) EXPECT_NE(a->text().toStdString(), "Hide to tray");

    // Nothing else reaches the status item's menu, so the panel's menu carries it.
    QMenu* status = nullptr;
    for (QAction* a : menu.actions())
        if (a->menu() && a->text() == "Brindlecove") status = a->menu();
    ASSERT_NE(status, nullptr);
    std::vector<std::string> carried;
    for (QAction* a : status->actions())
        if (!a->isSeparator()) carried.push_back(a->text().toStdString());
    std::vector<std::string> expected;
    for (const StatusEntry& e : d.statusMenu(true))
        if (e.kind == MenuItem::Kind::action) expected.push_back(e.title);
    // With an empty submenu the count of zero below would prove nothing.
    EXPECT_FALSE(carried.empty());
    // One "Quit Brindlecove": the panel menu's own, not a second at the submenu's end.
    EXPECT_EQ(std::count(carried.begin(), carried.end(), "Quit Brindlecove"), 0);
    int quits = 0;
    for (QAction* a : menu.actions()) quits += a->text() == "Quit Brindlecove";
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(menu.actions().back()->text(), "Quit Brindlecove");
    // An entry's text may go on after its title, so a match is wanted only at the start: rfind
    // with position 0 looks nowhere else.
    for (const std::string& title : expected)
        EXPECT_NE(std::find_if(carried.begin(), carried.end(),
                               [&](const std::string& t) { return t.rfind(title, 0) == 0; }),
                  carried.end())
            << title;
}

// No terminal can be driven here (no osascript program, no host installed): each action that
// would open one is answered by one alert and nothing reaches the engine.
TEST(AppDelegateTest, WithoutATerminalOpeningASessionIsOneAlertAndNothingStarts) {
    LaunchRig rig;
    // Checked first, because the alerts expected below depend on no terminal being drivable on
    // this rig.
    ASSERT_FALSE(rig.app->terminalsDrivable());
    ASSERT_TRUE(rig.delegate->launch());
    LaunchRig::turn();
    AppDelegate& d = *rig.delegate;
    // Launching may raise alerts of its own, so only those added from here on count.
    const std::size_t before = rig.dialogs.messages.size();
    const Snapshot snapshot = rig.app->core->snapshot();
    d.hud->deliver(NewSessionInProject{"Work", rig.folder.str(), "fresh", Agent::claude, std::nullopt});
    d.hud->deliver(BranchSession{"some", "branched"});
    d.hud->deliver(NewSessionFrom{"some", "other", Agent::codex, std::nullopt, true});
    LaunchRig::turn();
    // Together with the turn before it, this runs what the three actions queued for the main queue
    // and the worker before the alerts are counted.
    rig.worker.runPending();
    ASSERT_EQ(rig.dialogs.messages.size(), before + 3);
    for (std::size_t i = before; i < rig.dialogs.messages.size(); ++i)
        EXPECT_EQ(rig.dialogs.messages[i], "Brindlecove can't open a terminal on this computer");
    // Two views of the engine's state: the order is as before, and nothing is found under the name
    // the first action gave.
    EXPECT_EQ(rig.app->core->snapshot().order(), snapshot.order());
    EXPECT_EQ(rig.app->core->snapshot()["fresh"], nullptr);
}

TEST(AppDelegateTest, TextsOfferOnlyTheHotKeysThePlatformAccepted) {
    LaunchRig rig;
    const std::uint32_t first = HotKey::next();
    // Has to be set before launch(), which registers the keys; the answers then wait for
    // answerHeld().
    rig.keys.holdAnswers = true;
    ASSERT_TRUE(rig.delegate->launch());
    LaunchRig::turn();
    AppDelegate& d = *rig.delegate;
    auto* eye = d.content->findChild<QToolButton*>("eye");
    ASSERT_NE(eye, nullptr);
    // Builds the menu anew on each call. "missing" keeps an absent entry apart from one whose
    // shortcut is empty, which is the result expected below.
    auto skittishLabel = [&] {
        for (const StatusEntry& e : d.statusMenu())
            if (e.title == "Skittish mode") return e.shortcut;
        return std::string("missing");
    };
    // Until the platform answers, no key is offered.
    EXPECT_EQ(eye->toolTip().toStdString(), "Invisible  \u00B7  Right-click: Skittish");
    EXPECT_EQ(d.trayItem->toolTip().toStdString(), "Show or hide Brindlecove");

    // I and H are granted; M and S are held by another program.
    rig.keys.answerHeld(10, {first, first + 2});
    LaunchRig::turn();
    EXPECT_EQ(eye->toolTip().toStdString(), "Invisible  Ctrl+Alt+Super+I  \u00B7  Right-click: Skittish");
    // M was refused, so the text stands alone, without the two spaces that would lead to a label.
    EXPECT_EQ(d.content->findChild<QToolButton*>("stub")->toolTip().toStdString(), "Minimize");
    EXPECT_EQ(d.trayItem->toolTip().toStdString(), "Show or hide Brindlecove  Ctrl+Alt+Super+H");
    EXPECT_EQ(skittishLabel(), "");
    EXPECT_EQ(rig.hotKeyLog.size(), 2u);
}

}  // namespace
}  // namespace brindlecove
