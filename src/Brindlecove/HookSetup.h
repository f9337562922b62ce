#pragma once

// The agents' hook at launch. The hook, its setup script "setup.sh" and the hook's
// "report.sh" come with the program in the hooks folder of its resources; they are not
// part of this program, which only runs the script and reads what it reports:
//
//   bash <hooks>/setup.sh status             status lines per agent on standard output
//   bash <hooks>/setup.sh install <hooks>    exit 0 on success; "codex-changed" in its output
//                                            when Codex must trust the changed hook; leaves a
//                                            copy of report.sh in ~/.claude/hud
//   bash <hooks>/setup.sh uninstall          exit 0 on success
//
// `atLaunch` is the launch gate: one running copy only, one question before the first
// install, and otherwise a silent install, update or repair. `repairIfNeeded` repeats the
// repair for the setup window's refresh; `uninstall` takes the hook out and moves the
// program to the Trash. Without a hooks folder (or with HUD_ROOT set) nothing of setup runs.
//
//   HookSetup setup({Setup::bundled(), Setup::installed(), defaults, dialogs, platform, main, background});
//   if (!setup.atLaunch()) return quit();
//   if (setup.justSetUp()) showSetupWindow();

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Brindlecove/Setup.h"
#include "Brindlecove/SetupStatus.h"
#include "Kernel/Executor.h"
#include "Kernel/Lifeline.h"
#include "PlatformAdapter/UserDefaults.h"
#include "ScreensModel/Prompts.h"

namespace brindlecove {

namespace Setup {
// The current user's home folder.
const std::filesystem::path& home();
// Where the hook is installed: home + ".claude/hud", whatever HUD_ROOT says.
std::filesystem::path installed();
}  // namespace Setup

// What hook setup needs of the desktop; the app shell's platform layer implements it.
class SetupPlatform {
public:
    virtual ~SetupPlatform() = default;
    // The process ids of the running copies of this program, in the platform's order.
    virtual std::vector<std::int32_t> runningCopies() noexcept = 0;
    // This process's id.
    virtual std::int32_t self() noexcept = 0;
    // Posts the reveal notification that the running copy answers by showing itself.
    virtual void postReveal() noexcept = 0;
    // Opens a link ("codex://settings").
    virtual void openLink(const std::string& url) noexcept = 0;
    // Whether some application here handles links like `url` (a link nothing handles is
    // neither offered nor opened).
    virtual bool handlesLink(const std::string& url) noexcept = 0;
    // One line to the platform log's "setup" category.
    virtual void log(const std::string& message) noexcept = 0;
    // Whether `moveToTrash` will move the program at all (the uninstall's question says so).
    virtual bool movesToTrash() noexcept { return true; }
    // Moves the program to the Trash, then calls `done` with whether it moved.
    virtual void moveToTrash(std::function<void(bool moved)> done) noexcept = 0;
    // Whether a tray shows the status item (else its menu is in the panel's own menu).
    virtual bool tray() noexcept { return true; }
    // Ends the program.
    virtual void quit() noexcept = 0;
};

// The four alerts of hook setup.
namespace SetupPrompts {
// Runs one alert: buttons in order, the first the default; answers the chosen button's index.
std::size_t alert(Dialogs& dialogs, const std::string& message, const std::string& informative,
                  std::vector<std::string> buttons);
// True for "Set Up"; `tray` says where Uninstall… is found.
bool askToSetUp(Dialogs& dialogs, bool tray = true);
void codexTrust(Dialogs& dialogs);
void failed(Dialogs& dialogs, const std::string& error);
// True for "Uninstall"; `movesProgram` false: the text says the program itself stays.
bool confirmUninstall(Dialogs& dialogs, bool movesProgram = true);
// After the hook was taken out: the program could not be moved after all, so it stays.
void notMoved(Dialogs& dialogs);
}  // namespace SetupPrompts

class HookSetup {
public:
    // The user default that tells an install at launch succeeded once.
    static constexpr const char* kHookSetUpKey = "hookSetUp";
    static constexpr const char* kRepairedLog = "setup.repaired";
    static constexpr const char* kCodexChanged = "codex-changed";
    static constexpr const char* kCodexSettings = "codex://settings";
    // The error of a run that passed its deadline.
    static constexpr const char* kTimedOut =
        "The setup script didn't finish within a minute, so Brindlecove stopped it.";

    struct Parts {
        // The hooks folder, or none: setup is off.
        std::optional<std::filesystem::path> bundled;
        // The installed hook's folder (~/.claude/hud).
        std::filesystem::path installed;
        UserDefaults& defaults;
        Dialogs& dialogs;
        SetupPlatform& platform;
        // The main queue: the uninstall's outcome is handled there.
        Executor& main;
        // Where the uninstall's script runs, off the main thread.
        Executor& background;
        std::string shell = "/bin/bash";
        // Seconds one run of the script may take; past it the script's process group is ended
        // and the run counts as failed.
        double deadline = 60;
    };

    // What one run of the script gave.
    struct Run {
        bool ok = false;
        std::string out;  // standard output as printed
        std::string err;  // standard error (or why the script could not start), trimmed
        bool timedOut = false;  // stopped at the deadline (`err` says so)
        bool operator==(const Run&) const = default;
    };

    explicit HookSetup(Parts parts);
    ~HookSetup();
    HookSetup(const HookSetup&) = delete;
    HookSetup& operator=(const HookSetup&) = delete;

    // The launch gate: false means quit now. Main thread; waits for the script and the alerts.
    bool atLaunch();
    // Reinstalls a hook that the status reports missing; true when Codex must be asked to trust
    // it. Shows nothing; may run on a background queue.
    bool repairIfNeeded();
    // Asks, then takes the hook out (the script runs on the background queue) and, back on the
    // main queue, moves the program to the Trash and quits. A failure is shown and changes nothing.
    void uninstall();
    // Opens Codex's settings where something handles their link, and explains the trust step.
    void askCodexTrust();

    // Runs the setup script with the arguments, within the deadline; (false, "", "") without a
    // hooks folder.
    Run run(const std::vector<std::string>& arguments) const;
    // The status lines, parsed (a script that prints nothing reads as a missing hook).
    HookStatus status() const;
    // False when another copy runs (it has been asked to show itself).
    bool claim();
    // The installed report.sh equals the hooks folder's, byte for byte.
    bool current() const;

    const std::optional<std::filesystem::path>& bundled() const noexcept { return parts_.bundled; }
    // True after this launch made the first install.
    bool justSetUp() const noexcept { return justSetUp_; }

private:
    // What running the script needs, copied for a run on another thread.
    struct Script {
        std::optional<std::filesystem::path> bundled;
        std::string shell;
        double deadline = 60;
        Run run(const std::vector<std::string>& arguments) const;
    };
    Script script() const { return {parts_.bundled, parts_.shell, parts_.deadline}; }
    Run install() const;
    // Back on the main queue with the uninstall script's outcome.
    void uninstalled(const Run& removed, bool promised);

    Parts parts_;
    bool justSetUp_ = false;
    Lifeline<HookSetup> life_{*this};
};

}  // namespace brindlecove
