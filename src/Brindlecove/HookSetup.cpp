/*
 * Runs the agents' setup script as a child process and turns its exit, output and errors into
 * launch, repair and uninstall decisions. Install, status and uninstall all go through one script
 * run, which returns its failures as a value for the caller to show or swallow. Launch claims the
 * single running copy first, then asks or checks the status, then installs if needed. A stored
 * user default links the paths: a successful launch install sets it, the later repair requires it
 * and a successful uninstall removes it. Uninstall alone leaves the calling thread, working on
 * copies and returning through the main queue.
 */
#include "Brindlecove/HookSetup.h"

#include <system_error>
#include <utility>

#include "CompanionSubsystem/TurnText.h"
#include "FileAdapter/FileOps.h"
#include "Kernel/Folders.h"
#include "Kernel/SingleInstance.h"
#include "SubprocessAdapter/Launcher.h"

namespace brindlecove {

namespace {

// Text of nothing but white space gives an empty string. Inner spaces stay: for " a b\n" first is
// 1 and last is 3, so three characters from index 1 give "a b".
std::string trimmed(const std::string& text) {
    const char* space = " \t\r\n\v\f";
    auto first = text.find_first_not_of(space);
    if (first == std::string::npos) return "";
    auto last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

}  // namespace

const std::filesystem::path& Setup::home() {
    // Looked up on the first call and kept for the rest of the process, so the returned reference
    // stays valid and a later change of the home folder goes unnoticed.
    static const std::filesystem::path folder = folders::home();
    return folder;
}

std::filesystem::path Setup::installed() {
    return folders::hudIn(home());
}

std::size_t SetupPrompts::alert(Dialogs& dialogs, const std::string& message, const std::string& informative,
                                std::vector<std::string> buttons) {
    Alert a;
    a.message = message;
    a.informative = informative;
    a.buttons = std::move(buttons);
    return dialogs.run(a).button;
}

// The comparison with 0 ties the answer to the button order: "Set Up" is index 0 and gives true,
// "Quit" is 1 and gives false. Reordering the buttons would invert the answer.
bool SetupPrompts::askToSetUp(Dialogs& dialogs, bool tray) {
    return alert(
               dialogs, "Set up Brindlecove",
               "Brindlecove sees your sessions through a small hook that Claude Code (and Codex, if you use "
               "it) "
               "runs on each event. Setting up copies the hook to ~/.claude/hud and adds it to "
               "~/.claude/settings.json (and ~/.codex/hooks.json).\n\n"
               "Your other hooks and settings are kept, and each file is backed up beside itself (.bak-hud) "
               "before it changes. Uninstall\u2026 in " +
                   std::string(tray ? "the tray icon's menu" : "the panel's menu, under Brindlecove,") +
                   " takes it all out again.",
               {"Set Up", "Quit"}) == 0;
}

void SetupPrompts::codexTrust(Dialogs& dialogs) {
    alert(dialogs, "One step for Codex",
          "Codex runs a new hook only once you trust it: in the Codex CLI, type /hooks and trust it, or "
          "choose \"Trust all and continue\" when Codex starts.\n"
          "Until then Codex chats don't show in the HUD. Claude sessions already do.",
          {"OK"});
}

void SetupPrompts::failed(Dialogs& dialogs, const std::string& error) {
    alert(dialogs, "Brindlecove couldn't set up its hook", error.empty() ? "The setup script failed." : error,
          {"OK"});
}

bool SetupPrompts::confirmUninstall(Dialogs& dialogs, bool movesProgram) {
    const std::string removes =
        "This removes its hook from Claude Code and Codex (your other hooks stay; the files are backed up "
        "as .bak-hud-uninstall)";
    return alert(dialogs, "Uninstall Brindlecove?",
                 removes +
                     (movesProgram ? " and moves the app to the Trash."
                                   : ". The program itself stays where it is: remove it the way you installed "
                                     "it.") +
                     "\n\nYour session data in ~/.claude/hud stays. Delete that folder to remove it too.",
                 {"Uninstall", "Cancel"}) == 0;
}

void SetupPrompts::notMoved(Dialogs& dialogs) {
    alert(dialogs, "Brindlecove stays where it is",
          "Its hook is removed, but the program couldn't be moved to the Trash. Remove it the way you "
          "installed it.",
          {"OK"});
}

HookSetup::HookSetup(Parts parts) : parts_(std::move(parts)) {}

HookSetup::~HookSetup() = default;

HookSetup::Run HookSetup::run(const std::vector<std::string>& arguments) const {
    return script().run(arguments);
}

HookSetup::Run HookSetup::Script::run(const std::vector<std::string>& arguments) const {
    if (!bundled) return {};
    LaunchRequest request;
    request.program = shell;
    request.arguments.push_back((*bundled / "setup.sh").string());
    request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    request.environment = Launcher::currentEnvironment();
    // The error code keeps a working folder that was deleted or can't be read from throwing; the
    // script then starts in "/".
    std::error_code ec;
    auto here = std::filesystem::current_path(ec);
    request.workingFolder = ec ? std::string("/") : here.string();
    request.output = OutputMode::capture;
    request.errors = OutputMode::capture;
    request.deadline = deadline;
    LaunchResult result = Launcher().run(request);
    // The order matters: a script that never started has only a launch failure to report, and one
    // stopped at the deadline keeps its partial output but gets the fixed timeout text instead of
    // its own errors.
    if (!result.started) return {false, "", trimmed(result.failure)};
    if (result.timedOut) return {false, TurnText::decodeReplacing(result.output), kTimedOut, true};
    return {result.succeeded(), TurnText::decodeReplacing(result.output),
            trimmed(TurnText::decodeReplacing(result.errors))};
}

HookSetup::Run HookSetup::install() const {
    return run({"install", parts_.bundled ? parts_.bundled->string() : std::string()});
}

// Keeps only the parsed output, so a timeout can't be told from a script that printed nothing.
// Callers that must know the difference run "status" themselves and look at timedOut first.
HookStatus HookSetup::status() const {
    return HookStatus::parse(run({"status"}).out);
}

bool HookSetup::claim() {
    if (!SingleInstance::other(parts_.platform.runningCopies(), parts_.platform.self())) return true;
    parts_.platform.postReveal();
    return false;
}

// A file that can't be read on either side counts as different, which at launch leads to an
// update.
bool HookSetup::current() const {
    if (!parts_.bundled) return false;
    auto ours = files::readRegular(*parts_.bundled / "report.sh");
    auto theirs = files::readRegular(parts_.installed / "report.sh");
    return ours && theirs && *ours == *theirs;
}

bool HookSetup::atLaunch() {
    if (!claim()) return false;
    if (!parts_.bundled) return true;

    enum class Why { first, update, repair } why;
    // The question needs both signs of a first launch: no stored success and no installed
    // report.sh. If either is there, the hook is checked without asking.
    if (parts_.defaults.boolean(kHookSetUpKey) != true &&
        !files::entryExists(parts_.installed / "report.sh")) {
        // Declining stores nothing, so the next launch asks again.
        if (!SetupPrompts::askToSetUp(parts_.dialogs, parts_.platform.tray())) return false;
        why = Why::first;
    } else {
        Run checked = run({"status"});
        if (checked.timedOut) {
            // A status that never came is no reason to install: say so and go on.
            SetupPrompts::failed(parts_.dialogs, checked.err);
            return true;
        }
        // Repair is tested before the file comparison, because report.sh can be identical while
        // the status still reports a hook that needs repair.
        if (HookStatus::parse(checked.out).needsRepair())
            why = Why::repair;
        else if (current())
            return true;
        else
            why = Why::update;
    }

    Run installed = install();
    if (!installed.ok) {
        SetupPrompts::failed(parts_.dialogs, installed.err);
        // A failed install doesn't stop the program from running. The default is left unset, so a
        // failed first install that left no report.sh is offered again at the next launch.
        return true;
    }
    if (why == Why::repair) parts_.platform.log(kRepairedLog);
    if (why == Why::first) justSetUp_ = true;
    parts_.defaults.setBool(kHookSetUpKey, true);
    if (installed.out.find(kCodexChanged) != std::string::npos) askCodexTrust();
    return true;
}

bool HookSetup::repairIfNeeded() {
    if (!parts_.bundled || parts_.defaults.boolean(kHookSetUpKey) != true) return false;
    Run checked = run({"status"});
    // A timeout is ruled out before parsing, since its missing status lines would otherwise read
    // as a missing hook and start an install.
    if (checked.timedOut || !HookStatus::parse(checked.out).needsRepair()) return false;
    Run installed = install();
    if (!installed.ok) return false;
    parts_.platform.log(kRepairedLog);
    return installed.out.find(kCodexChanged) != std::string::npos;
}

void HookSetup::uninstall() {
    if (!parts_.bundled) return;
    // Asked once and carried through to the end, so what happens after the script matches what the
    // question said.
    const bool promised = parts_.platform.movesToTrash();
    if (!SetupPrompts::confirmUninstall(parts_.dialogs, promised)) return;
    // The script runs off the main thread on a copy of what it needs; its outcome comes back on
    // the main queue, where it is dropped when the setup has gone meanwhile.
    Executor& main = parts_.main;
    // The background task holds copies and the queue's reference, never this object, which may be
    // destroyed while the script runs. The weak handle is only resolved on the main queue; the
    // executor itself must outlive the task.
    parts_.background.post([script = script(), &main, weak = life_.weak(), promised] {
        Run removed = script.run({"uninstall"});
        main.post([weak, removed = std::move(removed), promised] {
            if (auto* self = weak.get()) self->uninstalled(removed, promised);
        });
    });
}

void HookSetup::uninstalled(const Run& removed, bool promised) {
    // Returning here keeps the default, so the program stays open and later repairs still apply.
    if (!removed.ok) {
        SetupPrompts::failed(parts_.dialogs, removed.err);
        return;
    }
    parts_.defaults.remove(kHookSetUpKey);
    SetupPlatform& platform = parts_.platform;
    if (!promised) {
        platform.quit();
        return;
    }
    Dialogs& dialogs = parts_.dialogs;
    // Captures the platform and the dialogs instead of this object, so the callback works even if
    // the setup is gone by then; those two must still exist.
    platform.moveToTrash([&platform, &dialogs](bool moved) {
        // A move that failed after all (a race, a full disk) is said before the program goes.
        if (!moved) SetupPrompts::notMoved(dialogs);
        platform.quit();
    });
}

void HookSetup::askCodexTrust() {
    // The alert shows while the settings open; where nothing opens them, the text alone.
    if (parts_.platform.handlesLink(kCodexSettings)) parts_.platform.openLink(kCodexSettings);
    SetupPrompts::codexTrust(parts_.dialogs);
}

}  // namespace brindlecove
