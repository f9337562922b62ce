#pragma once

// What the app shell asks of the desktop, answered with Qt on this platform:
// the workspace the watching loop reads (the frontmost application as `front`
// tells it; the running applications are the process catalogue's, asked off the
// main thread; a menu open is Qt's open pop-up), the setup's desktop
// pieces (the running copies and the reveal request over the local socket,
// links, the log, the Trash, quitting), and the appearance.

#include <functional>
#include <optional>
#include <string>

#include "AppShell/LocalInstance.h"
#include "AppShellModel/StatusMenu.h"
#include "Brindlecove/HookSetup.h"
#include "Brindlecove/WatchingLoop.h"
#include "Kernel/Executor.h"
#include "ScreensModel/Prompts.h"
#include "TerminalAdapter/Applications.h"
#include "TerminalAdapter/SystemPorts.h"

namespace brindlecove {

class QtWorkspace final : public Workspace {
public:
    // Over the desktop's applications (which outlive the workspace).
    explicit QtWorkspace(ApplicationCatalogue& catalogue) : catalogue_(catalogue) {}
    std::optional<std::string> frontmost() noexcept override;

    // Where the frontmost application comes from (the active window's); none: no application.
    std::function<std::optional<std::string>()> front;
    std::set<std::string> running() noexcept override;
    bool menuOpen() noexcept override;

private:
    ApplicationCatalogue& catalogue_;
};

// A link that nothing here opens is answered with an alert, on the main queue.
class QtSetupPlatform final : public SetupPlatform {
public:
    QtSetupPlatform(LocalInstance& instance, Executor& main, Dialogs& dialogs)
        : instance_(instance), main_(main), dialogs_(dialogs) {}
    std::vector<std::int32_t> runningCopies() noexcept override;
    std::int32_t self() noexcept override;
    void postReveal() noexcept override;
    void openLink(const std::string& url) noexcept override;
    bool handlesLink(const std::string& url) noexcept override;
    void log(const std::string& message) noexcept override;
    bool movesToTrash() noexcept override;
    void moveToTrash(std::function<void(bool moved)> done) noexcept override;
    bool tray() noexcept override;
    void quit() noexcept override;

private:
    LocalInstance& instance_;
    Executor& main_;
    Dialogs& dialogs_;
};

// The terminal layer's opener of the Codex app's chat links, through the desktop: a link
// nothing here handles is not handed over (the click that asked for it has said so already);
// one the desktop's opener fails on is answered with an alert, on the main queue.
class QtLinks final : public LinkOpener {
public:
    QtLinks(Executor& main, Dialogs& dialogs) : main_(main), dialogs_(dialogs) {}
    void open(const std::string& url) noexcept override;

private:
    Executor& main_;
    Dialogs& dialogs_;
};

namespace QtDesktop {
// Opens a link with the desktop; a text that is not a valid link opens nothing. `answered` is
// told (on another thread) whether it was handed over.
void openLink(const std::string& url, XdgOpen::Answered answered = nullptr);
// Whether some application handles links of the scheme of `url`.
bool handlesLink(const std::string& url);
// Light and dark palettes; for `system` the palette the application started
// with (the desktop's). Every view looks its colours up when it draws.
void applyAppearance(Appearance appearance);
}  // namespace QtDesktop

}  // namespace brindlecove
