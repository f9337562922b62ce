/*
 * Answers the app shell's questions to the desktop by passing them to the catalogue, the local
 * instance, the Trash and Qt. The overrides that call code which may throw catch it themselves,
 * since they are noexcept, and return a fallback that the caller can go on with. Links from the
 * setup and from the terminal layer share one path, `openHandled`, which checks the scheme,
 * launches the opener and reports a failure on the main queue. The appearance is set by replacing
 * the application's palette.
 */
#include "AppShell/QtPlatform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPalette>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <unistd.h>

#include "AppShell/PanelController.h"
#include "Brindlecove/ProgramTrash.h"
#include "Kernel/Escaped.h"
#include "Kernel/Folders.h"
#include "TerminalAdapter/SystemPorts.h"
namespace brindlecove {

std::optional<std::string> QtWorkspace::frontmost() noexcept {
    try {
        return front ? front() : std::nullopt;
    } catch (...) {
        BC_ESCAPED();
        return std::nullopt;
    }
}

bool QtWorkspace::menuOpen() noexcept { return brindlecove::menuOpen(); }

std::set<std::string> QtWorkspace::running() noexcept {
    try {
        return catalogue_.running();
    } catch (...) {
        BC_ESCAPED();
        return {};
    }
}

std::vector<std::int32_t> QtSetupPlatform::runningCopies() noexcept {
    try {
        return instance_.runningCopies();
    } catch (...) {
        BC_ESCAPED();
        // When the lookup fails the answer is this process alone, so the caller still gets a list
        // with itself in it.
        return {self()};
    }
}

std::int32_t QtSetupPlatform::self() noexcept { return ::getpid(); }

void QtSetupPlatform::postReveal() noexcept {
    try {
        instance_.postReveal();
    } catch (...) {
        BC_ESCAPED();
    }
}

namespace {

// A link nothing here handles ("codex://settings", a chat's "codex://threads/…") is not handed to
// the desktop, which would only answer with an error of its own.
void openHandled(const std::string& url, Executor& main, Dialogs& dialogs) noexcept {
    try {
        if (!QtDesktop::handlesLink(url)) return;
        // The answer comes on another thread, so the alert is posted to the main queue with its
        // own copy of the link. `main` and `dialogs` are held by reference and must outlive the
        // launch.
        QtDesktop::openLink(url, [&main, &dialogs](const std::string& link, bool handedOver) {
            if (handedOver) return;
            main.post([&dialogs, link] { dialogs.run(NoOpener::alert(NoOpener::What::link, link)); });
        });
    } catch (...) {
        BC_ESCAPED();
    }
}

}  // namespace

void QtSetupPlatform::openLink(const std::string& url) noexcept { openHandled(url, main_, dialogs_); }

void QtLinks::open(const std::string& url) noexcept { openHandled(url, main_, dialogs_); }

bool QtSetupPlatform::handlesLink(const std::string& url) noexcept {
    try {
        return QtDesktop::handlesLink(url);
    } catch (...) {
        BC_ESCAPED();
        return false;
    }
}

void QtSetupPlatform::log(const std::string& message) noexcept {
    // The message is an argument and not the format, so a percent sign in it is printed as it
    // stands.
    std::fprintf(stderr, "brindlecove[setup]: %s\n", message.c_str());
}

bool QtSetupPlatform::movesToTrash() noexcept {
    try {
        return ProgramTrash::allowed(folders::executable(), folders::resources());
    } catch (...) {
        BC_ESCAPED();
        return false;
    }
}

void QtSetupPlatform::moveToTrash(std::function<void(bool moved)> done) noexcept {
    bool moved = false;
    try {
        moved = ProgramTrash::move(folders::executable(), folders::resources());
    } catch (...) {
        BC_ESCAPED();
    }
    // Called once whatever happened above, with false after an exception. It runs outside the try
    // in a noexcept method, so `done` itself must not throw.
    if (done) done(moved);
}

bool QtSetupPlatform::tray() noexcept { return QSystemTrayIcon::isSystemTrayAvailable(); }

// The quit waits for a later turn of the event loop, so the caller finishes its own work first.
void QtSetupPlatform::quit() noexcept { QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); }); }

void QtDesktop::openLink(const std::string& url, XdgOpen::Answered answered) {
    QUrl link(QString::fromStdString(url), QUrl::StrictMode);
    // A text without a scheme, such as "settings", passes as a relative URL, so validity alone is
    // not enough. Nothing is launched then, and `answered` is not called.
    if (!link.isValid() || link.scheme().isEmpty()) return;
    // Through our own launcher, as every other child: the opener gets the descriptor limit
    // the program was given, not the raised one it runs with.
    XdgOpen("xdg-open", std::move(answered)).open(link.toString(QUrl::FullyEncoded).toStdString());
}

bool QtDesktop::handlesLink(const std::string& url) {
    QUrl link(QString::fromStdString(url), QUrl::StrictMode);
    if (!link.isValid() || link.scheme().isEmpty()) return false;
    const QString scheme = link.scheme();
    if (scheme == "http" || scheme == "https" || scheme == "file") return true;
    // No handler of other schemes (such as "codex:") is known here.
    return false;
}

void QtDesktop::applyAppearance(Appearance appearance) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    // The desktop's palette is the one the application started with; it is
    // kept before the first change and comes back for "Match System".
    static const QPalette started = QApplication::palette();
    if (appearance == Appearance::system) {
        app->setPalette(started);
        return;
    }
    // Light is the style's standard palette unchanged. Dark starts from the same one, so the roles
    // not set below keep their standard colours.
    QPalette p = app->style()->standardPalette();
    if (appearance == Appearance::dark) {
        p.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
        p.setColor(QPalette::WindowText, Qt::white);
        p.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
        p.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
        p.setColor(QPalette::Text, Qt::white);
        p.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
        p.setColor(QPalette::ButtonText, Qt::white);
        p.setColor(QPalette::ToolTipBase, QColor(0x33, 0x33, 0x33));
        p.setColor(QPalette::ToolTipText, Qt::white);
        p.setColor(QPalette::PlaceholderText, QColor(0x99, 0x99, 0x99));
    }
    app->setPalette(p);
}

}  // namespace brindlecove
