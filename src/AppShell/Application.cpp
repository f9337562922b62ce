#include "AppShell/Application.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "AppShell/AppDelegate.h"
#include "AppShell/DesktopEvents.h"
#include "AppShell/LatenessProbe.h"
#include "AppShell/LocalInstance.h"
#include "AppShell/QtMainQueue.h"
#include "AppShell/QtPlatform.h"
#include "AppShell/ViewProbe.h"
#include "AppShell/X11HotKeys.h"
#include "Brindlecove/Program.h"
#include "Brindlecove/Setup.h"
#include "Brindlecove/StorageAccess.h"
#include "Kernel/DiskSync.h"
#include "Kernel/Config.h"
#include "Kernel/Folders.h"
#include "ModelAdapter/HaikuCLI.h"
#include "ModelAdapter/Ollama.h"
#include "PlatformAdapter/WorkerQueue.h"
#include "Screens/QtDialogs.h"
#include "Screens/TimerScheduler.h"

#include <xcb/xcb.h>

namespace brindlecove {

namespace {
bool set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Whether the toolkit will open an X display: only then can it be tried first.
bool onlyX11() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return std::strncmp(platform, "xcb", 3) == 0;
    return !set("WAYLAND_DISPLAY");
}

// A DISPLAY that no X server answers (a stale one, say) would make Qt abort.
bool xDisplayAnswers() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool answers = c && xcb_connection_has_error(c) == 0;
    if (c) xcb_disconnect(c);
    return answers;
}
// The Wayland socket WAYLAND_DISPLAY names: a path, or a name in XDG_RUNTIME_DIR.
bool waylandSocketExists() {
    const std::string name = std::getenv("WAYLAND_DISPLAY");
    if (!name.empty() && name.front() == '/') return access(name.c_str(), F_OK) == 0;
    const auto runtime = folders::runtime();
    return runtime && access((*runtime / name).c_str(), F_OK) == 0;
}
}  // namespace

int Application::run(int argc, char** argv) {
    // Without a display Qt would abort; say so instead.
    if (!set("QT_QPA_PLATFORM") && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        std::fputs("brindlecove: no display to show the HUD on; run \"brindlecove --dump\" to print the sessions\n",
                   stderr);
        return 2;
    }
    if (set("DISPLAY") && onlyX11() && !xDisplayAnswers()) {
        const std::string line = std::string("brindlecove: no X server answers at DISPLAY ") + std::getenv("DISPLAY") +
                                 " to show the HUD on; run \"brindlecove --dump\" to print the sessions\n";
        std::fputs(line.c_str(), stderr);
        return 2;
    }
    // With only a Wayland display, one whose socket is gone would make Qt abort too.
    if (!set("QT_QPA_PLATFORM") && !set("DISPLAY") && set("WAYLAND_DISPLAY") && !waylandSocketExists()) {
        const std::string line = std::string("brindlecove: no Wayland compositor answers at WAYLAND_DISPLAY ") +
                                 std::getenv("WAYLAND_DISPLAY") +
                                 " to show the HUD on; run \"brindlecove --dump\" to print the sessions\n";
        std::fputs(line.c_str(), stderr);
        return 2;
    }
    auto* qt = new QApplication(argc, argv);
    QApplication::setApplicationName("Brindlecove");
    QApplication::setQuitOnLastWindowClosed(false);

    // Everything lives until the process ends: it ends without tearing down what the
    // worker threads may still touch.
    auto* defaults = new UserDefaults();
    auto* main = new QtMainQueue();
    auto* worker = new SerialQueue(Queue::companion);
    auto* utility = new SerialQueue(Queue::utility);
    // The setup window: a refresh never waits for a permission request.
    auto* background = new WorkerPool(2, Queue::setup);
    auto* clock = new SystemClock();
    auto* dialogs = new QtDialogs();
    auto* parsed = new ParsedFiles();
    auto* desktop = new Program::Desktop();
    auto* storage = new StorageAccess(StorageAccess::files(Paths::fromEnvironment(), *parsed));
    Wiring::Platform platform = Program::platform(*defaults, *main, *worker, *clock, *dialogs, *desktop);
    // The companion's models: Ollama for "local", the agent's own command line for "haiku".
    platform.models = CompanionService::Models{
        {CompanionMode::local, std::make_shared<Ollama>(std::string(Config::Companion::localModel))},
        {CompanionMode::haiku, std::make_shared<HaikuCLI>()}};
    // The safety-net reload's check reads the data folder again on a queue of its own.
    platform.checks = new SerialQueue(Queue::utility);
    // A chat's link goes to the desktop only where something here opens it.
    Terminals::Platform terminals;
    terminals.links = std::make_shared<QtLinks>(*main, *dialogs);
    platform.terminalPlatform = std::move(terminals);
    auto* app = new Wiring(*storage, std::move(platform));

    auto* instance = new LocalInstance();
    auto* setupPlatform = new QtSetupPlatform(*instance, *main, *dialogs);
    auto* keys = new X11HotKeys();
    auto* workspace = new QtWorkspace(desktop->applications);
    // Followed before the launch, so the first scans know what is in front; told to the loop once it runs.
    auto* delegateRef = new AppDelegate*(nullptr);
    auto* front = new X11Activation(*main, [delegateRef] {
        if (*delegateRef && (*delegateRef)->loop) (*delegateRef)->loop->applicationActivated();
    }, [](const std::string& line) { std::fputs(("brindlecove: " + line + "\n").c_str(), stderr); });
    workspace->front = [front] { return front->frontmost(); };
    auto* scheduler = new TimerScheduler();
    auto* delegate = new AppDelegate(
        *app, AppDelegate::Shell{
                  .main = *main,
                  .utility = *utility,
                  .background = *background,
                  .scheduler = *scheduler,
                  .hotKeys = *keys,
                  .workspace = *workspace,
                  .setupPlatform = *setupPlatform,
                  .observeReveal = [instance](std::function<void()> reveal) { instance->onReveal = std::move(reveal); },
                  .applyAppearance = QtDesktop::applyAppearance,
                  .quit = [] { QCoreApplication::quit(); },
                  .installed = Setup::installed(),
              });
    *delegateRef = delegate;
    new SleepWatch([delegate] {
        if (delegate->loop) delegate->loop->woke();
        if (delegate->setup) delegate->setup->woke();
    });
    int status = 0;
    if (delegate->launch()) {
        ViewProbe::fromEnvironment(*utility, qt);
        LatenessProbe::fromEnvironment(*utility, qt);
        status = qt->exec();
    }
    // The syncs still queued (the last saves' files and folders) get their turn first.
    diskSync::waitAtMost(2.0);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

int Application::secondCopy(int argc, char** argv, const std::string& folder) {
    QCoreApplication qt(argc, argv);
    LocalInstance instance;
    if (instance.postReveal()) return 0;
    const std::string line = "brindlecove: " + folder +
                             " is in use by another copy of Brindlecove (one that this login cannot reach); "
                             "quitting\n";
    std::fputs(line.c_str(), stderr);
    return 1;
}

}  // namespace brindlecove
