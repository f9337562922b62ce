#pragma once

// The setup window: the checklist of what is still missing (the hook, the
// agents, the terminal permissions, tabs) in an ordinary titled window, kept
// current every 5 seconds while it is open, with its buttons carried out. In
// the background it watches the setup: every 300 seconds it gathers the status
// again (repairing a hook that needs it) and opens the window by itself when a
// status that was ready turns not ready. Gathering and permission requests
// block, so they run on the background executor and come back to the main one.
//
//   SetupWindow setup(parts);
//   setup.watch();   // the periodic check
//   setup.show();    // refresh, then present

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Brindlecove/SetupStatus.h"
#include "Kernel/Executor.h"
#include "Kernel/Lifeline.h"
#include "Kernel/Permission.h"

class QKeyEvent;
class QLabel;
class QPushButton;

namespace brindlecove {

// The checklist: the required rows, a divider, the optional rows, a divider and "Done".
class SetupChecklist : public QWidget {
    Q_OBJECT
public:
    SetupChecklist(const SetupStatus& status, std::function<void(const SetupAction&)> act,
                   std::function<void()> done, QWidget* parent = nullptr);

    // The mark's symbol of a row.
    static const char* markSymbol(SetupRow::Mark mark);
    // What the row shows for its mark: the symbol where the fonts at hand draw
    // it, else a plain stand-in that draws.
    static QString markText(SetupRow::Mark mark, const QFont& font);
    // Whether the text draws with the font or a font the toolkit falls back on.
    static bool drawsWhole(const QString& text, const QFont& font);

protected:
    // Return and Enter act as "Done" wherever the focus is (a plain window has no default button of its own).
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> done_;
};

class SetupWindow : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Set up Brindlecove";
    static constexpr const char* kAutomationSettings =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Automation";
    static constexpr const char* kAccessibilitySettings =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
    static constexpr const char* kCodexSettings = "codex://settings";
    static constexpr const char* kClaudeCodeSetup = "https://docs.anthropic.com/en/docs/claude-code/setup";
    static constexpr int kRefreshMs = 5000;
    static constexpr int kWatchMs = 300000;

    struct Parts {
        Executor& main;
        Executor& background;
        std::function<bool()> repair;        // the quiet repair; true: Codex must trust the hook
        std::function<SetupStatus()> gather;  // every fact; blocks
        std::function<void()> askCodexTrust;  // main thread
        std::function<Permission(const std::string& bundleID)> automation;  // blocks
        std::function<Permission(const std::string& bundleID)> ask;         // blocks; may prompt
        std::function<bool()> accessibility;
        std::function<void()> askAccessibility;
        std::function<void(const std::string& url)> openLink;
        std::function<bool(const std::string& url)> handlesLink;
        std::function<bool(const std::string& bundleID)> isInstalled;
        std::function<void(const std::string& bundleID)> launch;
    };

    explicit SetupWindow(Parts parts);
    ~SetupWindow() override;

    // Refresh, then present.
    void show();
    // The periodic check: now, every 300 seconds, and on `woke()`.
    void watch();
    void woke();
    // Gathers off the main thread and hands the status over on it.
    void refresh(std::function<void(const SetupStatus&)> then);
    // Opens the window with the status, or updates the open one in place.
    void present(SetupStatus status);
    // Carries out a checklist button.
    void perform(const SetupAction& action);
    // Closes the window; the 5-second refresh stops, the watch goes on.
    void close();

    QWidget* window() const noexcept { return window_; }
    bool refreshing() const noexcept { return timer_.isActive(); }
    const std::optional<bool>& lastReady() const noexcept { return lastReady_; }
    const std::set<std::string>& asking() const noexcept { return asking_; }
    const std::optional<SetupStatus>& shown() const noexcept { return shown_; }

private:
    void check();
    template <class F>
    std::function<void()> weakly(F f);

    Parts parts_;
    QPointer<QWidget> window_;
    QTimer timer_;
    QTimer watch_;
    std::optional<bool> lastReady_;
    std::set<std::string> asking_;
    std::optional<SetupStatus> shown_;
    Lifeline<SetupWindow> life_{*this};
};

}  // namespace brindlecove
