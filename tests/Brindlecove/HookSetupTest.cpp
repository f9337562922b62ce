/*
 * Checks when the launch gate asks, installs, repairs or updates the hook, how uninstalling
 * proceeds, and what the user is shown. Most tests run HookSetup through bash against a fake
 * script steered by files in the hooks folder, with recorders in place of dialogs and platform.
 * Uninstalling crosses two ManualExecutors, so a test decides when the script and the handling of
 * its outcome run. Where BC_PROGRAM is defined, a last fixture installs the program's own hook,
 * lets a process posing as the agent run it, and reads the result back through --dump.
 */
#include "Brindlecove/HookSetup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "Kernel/Json.h"
#include "support/ManualExecutor.h"
#include "FileAdapter/FileOps.h"
#include "SubprocessAdapter/Launcher.h"
#include "support/ScratchFolder.h"

namespace brindlecove {
namespace {

// Stands in for the bundle's setup script: records each call, prints status.txt for
// "status", and installs (copying report.sh into ../installed) unless install.fail exists.
constexpr const char* kFakeScript = R"SH(#!/bin/bash
dir="$(cd "$(dirname "$0")" && pwd)"
echo "$*" >> "$dir/calls"
# A command named in "hang" never ends, nor does the child it leaves holding the pipes.
if [ -f "$dir/hang" ] && [ "$(cat "$dir/hang")" = "$1" ]; then
  sleep 1000 & echo $! > "$dir/hung.pid"
  while :; do sleep 1; done
fi
case "$1" in
  status) [ -f "$dir/status.txt" ] && cat "$dir/status.txt" ;;
  install)
    [ -f "$dir/install.out" ] && cat "$dir/install.out"
    if [ -f "$dir/install.fail" ]; then cat "$dir/install.fail" >&2; exit 1; fi
    mkdir -p "$dir/../installed" && cp "$dir/report.sh" "$dir/../installed/report.sh" ;;
  uninstall)
    if [ -f "$dir/uninstall.fail" ]; then cat "$dir/uninstall.fail" >&2; exit 3; fi
    rm -f "$dir/../installed/report.sh" ;;
esac
exit 0
)SH";

// Answers alerts from a queue prepared by the test and keeps the alerts in the order shown. Once
// the queue is empty it returns a default AlertAnswer, so a test that prepares nothing accepts
// what the first button offers.
class RecordingDialogs final : public Dialogs {
public:
    std::vector<Alert> shown;
    std::deque<std::size_t> answers;  // button indexes; the first button when none is left
    AlertAnswer run(const Alert& alert) noexcept override {
        shown.push_back(alert);
        AlertAnswer a;
        if (!answers.empty()) {
            a.button = answers.front();
            answers.pop_front();
        }
        return a;
    }
    std::optional<std::string> chooseFolder(const std::string&) noexcept override { return std::nullopt; }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (auto& a : shown) out.push_back(a.message);
        return out;
    }
};

// Writes actions into one list of strings, so that a test can compare their order, such as trash
// before quit. Plain questions, such as handlesLink or movesToTrash, are not noted, so an empty
// list means that nothing was done, not that nothing was asked.
class RecordingPlatform final : public SetupPlatform {
public:
    // Holds just the number self() gives, so by default no other copy is running; a test adds 777
    // to make one.
    std::vector<std::int32_t> copies{4242};
    std::vector<std::string> calls;
    bool moves = true;
    bool moved = true;  // what the move itself then gives
    bool links = false;  // whether something here handles links such as "codex://settings"
    std::vector<std::int32_t> runningCopies() noexcept override { return copies; }
    std::int32_t self() noexcept override { return 4242; }
    void postReveal() noexcept override { calls.push_back("reveal"); }
    void openLink(const std::string& url) noexcept override { calls.push_back("open " + url); }
    bool handlesLink(const std::string&) noexcept override { return links; }
    void log(const std::string& message) noexcept override { calls.push_back("log " + message); }
    bool movesToTrash() noexcept override { return moves; }
    // Calls done before returning, so whatever follows the move happens within the same main-queue
    // task and needs no further pumping.
    void moveToTrash(std::function<void(bool)> done) noexcept override {
        calls.push_back("trash");
        done(moved);
    }
    void quit() noexcept override { calls.push_back("quit"); }
};

// A scratch folder, the recorders and both queues around one HookSetup. The setup is declared
// last, so it is destroyed before the parts it was given, and held by pointer, so it can be built
// after the files are written and a test can drop it early.
struct SetupRig {
    testing::ScratchFolder root;
    std::filesystem::path hooks = root / "hooks";
    std::filesystem::path installed = root / "installed";
    UserDefaults defaults{root / "defaults", "app.brindlecoveapp"};
    RecordingDialogs dialogs;
    RecordingPlatform platform;
    ManualExecutor main;
    ManualExecutor background;
    std::unique_ptr<HookSetup> setup;

    // With bundled false the files are still written, but HookSetup is told of no hooks folder.
    // The deadline is in seconds; tests with a hanging script pass 0.3 instead of 60.
    explicit SetupRig(bool bundled = true, double deadline = 60) {
        std::filesystem::create_directories(hooks);
        put("setup.sh", kFakeScript);
        ::chmod((hooks / "setup.sh").c_str(), 0700);
        // This is the bundled report. Tests install the same v2 text for a hook that is current,
        // and v1 or other text for an outdated one.
        put("report.sh", "#!/bin/sh\n# report v2\n");
        put("status.txt", "claude ok\ncodex absent\n");
        setup = std::make_unique<HookSetup>(HookSetup::Parts{bundled ? std::optional(hooks) : std::nullopt,
                                                             installed, defaults, dialogs, platform, main,
                                                             background, "/bin/bash", deadline});
    }
    // Replaces a file of the same name, so a test can change the script's behaviour between two
    // calls. The temporary stream closes at the end of the statement, so the script finds the
    // complete bytes.
    void put(const std::string& name, const std::string& bytes) { std::ofstream(hooks / name) << bytes; }
    // Puts a report where the fake install would, without running the script, so a test can start
    // from an installed hook while the hookSetUp flag is still unset.
    void installedReport(const std::string& bytes) {
        std::filesystem::create_directories(installed);
        std::ofstream(installed / "report.sh") << bytes;
    }
    // Reads back the arguments the fake script appended, one line per run. If no script ran there
    // is no such file, reading fails at once and the result is empty.
    std::vector<std::string> calls() const {
        std::ifstream in(hooks / "calls");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::string installCall() const { return "install " + hooks.string(); }
    // An absent key gives nullopt. EXPECT_FALSE on this result therefore checks that nothing is
    // stored: a stored false would make it fail, since the optional would hold a value.
    std::optional<bool> hookSetUp() const { return defaults.boolean(HookSetup::kHookSetUpKey); }
    // The uninstall's script on the background queue, then its outcome on the main queue.
    void finishUninstall() {
        // The background task queues the outcome on the main queue, so the order matters: run the
        // other way round, the main queue would have nothing to do yet and the outcome would be
        // left waiting.
        background.runPending();
        main.runPending();
    }
};

TEST(HookSetup, FirstLaunch_QuitAtTheQuestionEndsBeforeAnyScriptRuns) {
    SetupRig rig;
    rig.dialogs.answers = {1};  // "Quit"
    EXPECT_FALSE(rig.setup->atLaunch());
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.dialogs.shown[0].message, "Set up Brindlecove");
    EXPECT_EQ(rig.dialogs.shown[0].buttons, (std::vector<std::string>{"Set Up", "Quit"}));
    // Not even status was run: with neither the flag nor an installed report, the question comes
    // before any script.
    EXPECT_TRUE(rig.calls().empty());
    EXPECT_FALSE(rig.hookSetUp());
}

TEST(HookSetup, FirstLaunch_SetUpInstallsAndMarksTheFirstInstall) {
    SetupRig rig;
    EXPECT_TRUE(rig.setup->atLaunch());
    // A first setup goes straight to install with no status before it. The answer queue is empty,
    // so the question was answered with its first button, "Set Up".
    EXPECT_EQ(rig.calls(), std::vector<std::string>{rig.installCall()});
    EXPECT_TRUE(rig.setup->justSetUp());
    EXPECT_EQ(rig.hookSetUp(), true);
    EXPECT_TRUE(rig.setup->current());
    EXPECT_TRUE(rig.platform.calls.empty());  // no repair logged
}

TEST(HookSetup, SecondCopy_PostsTheRevealAndQuitsWithoutScriptOrQuestion) {
    SetupRig rig;
    // 4242 is this process, so 777 counts as a copy that was already running.
    rig.platform.copies = {4242, 777};
    EXPECT_FALSE(rig.setup->atLaunch());
    // The list holds the reveal alone: the gate ends this launch by returning false, not by
    // calling quit on the platform.
    EXPECT_EQ(rig.platform.calls, std::vector<std::string>{"reveal"});
    EXPECT_TRUE(rig.dialogs.shown.empty());
    EXPECT_TRUE(rig.calls().empty());
}

TEST(HookSetup, InstalledHook_StatusDecidesBetweenNothingUpdateAndRepair) {
    struct Case {
        const char* what;
        const char* status;
        const char* installedReport;
        bool installs;
        bool logsRepair;
    };
    // Two facts decide: whether status finds a hook missing, and whether the installed report
    // differs from the bundled one. Missing leads to an install that is logged as a repair, merely
    // outdated to an install without a log entry. A bad-json line overrides missing: no repair is
    // made, and an install happens only if the report is outdated.
    const Case cases[] = {
        {"complete and current", "claude ok\ncodex absent\n", "#!/bin/sh\n# report v2\n", false, false},
        {"complete but outdated", "claude ok\ncodex ok\n", "#!/bin/sh\n# report v1\n", true, false},
        {"claude hook missing", "claude missing\ncodex ok\n", "#!/bin/sh\n# report v2\n", true, true},
        {"codex hook missing", "claude ok\ncodex missing hooks.json\n", "#!/bin/sh\n# report v2\n", true,
         true},
        {"nothing usable printed", "", "#!/bin/sh\n# report v2\n", true, true},
        {"invalid settings, current", "claude missing\nbad-json settings.json\n", "#!/bin/sh\n# report v2\n",
         false, false},
        {"invalid settings, outdated", "claude missing\nbad-json settings.json\n", "old", true, false},
    };
    for (const Case& c : cases) {
        SetupRig rig;
        rig.put("status.txt", c.status);
        rig.installedReport(c.installedReport);  // hookSetUp unset, report.sh present: nothing is asked
        EXPECT_TRUE(rig.setup->atLaunch()) << c.what;
        std::vector<std::string> expected{"status"};
        if (c.installs) expected.push_back(rig.installCall());
        EXPECT_EQ(rig.calls(), expected) << c.what;
        EXPECT_TRUE(rig.dialogs.shown.empty()) << c.what;
        EXPECT_EQ(rig.platform.calls,
                  c.logsRepair ? std::vector<std::string>{"log setup.repaired"} : std::vector<std::string>{})
            << c.what;
        // The flag is written by an install, so a hook found complete and current leaves it unset.
        EXPECT_EQ(rig.hookSetUp(), c.installs ? std::optional(true) : std::nullopt) << c.what;
        // Updates and repairs do not count as a first setup, even when they write the flag for the
        // first time.
        EXPECT_FALSE(rig.setup->justSetUp()) << c.what;
    }
}

TEST(HookSetup, InstallThatChangedCodex_OpensCodexSettingsWhereTheyOpenThenExplainsTheTrustStep) {
    for (bool links : {true, false}) {
        SCOPED_TRACE(links ? "the link is handled" : "nothing handles the link");
        SetupRig rig;
        rig.platform.links = links;
        // With the flag set the gate goes to status instead of the question, although no report is
        // installed in this rig.
        rig.defaults.setBool(HookSetup::kHookSetUpKey, true);
        rig.put("status.txt", "claude ok\ncodex missing\n");
        // The codex-changed line in the install's output is what brings up the explanation; the
        // repairs in the table test print no such line and show no dialog.
        rig.put("install.out", "installed claude\ncodex-changed\n");
        EXPECT_TRUE(rig.setup->atLaunch());
        std::vector<std::string> expected{"log setup.repaired"};
        // The link depends on the platform, the explanation does not: it is expected in both
        // rounds.
        if (links) expected.push_back("open codex://settings");
        EXPECT_EQ(rig.platform.calls, expected);
        ASSERT_EQ(rig.dialogs.messages(), std::vector<std::string>{"One step for Codex"});
        EXPECT_EQ(rig.dialogs.shown[0].buttons, std::vector<std::string>{"OK"});
    }
}

TEST(HookSetup, FailedInstall_ShowsTheErrorAndTheLaunchGoesOn) {
    // Empty error output falls back to a fixed sentence. Other text is trimmed at both ends, so "
    // jq: not found\n\n" is shown as "jq: not found".
    for (auto [stderrText, shown] : {std::pair<std::string, std::string>{"", "The setup script failed."},
                                     {"  jq: not found\n\n", "jq: not found"}}) {
        SetupRig rig;
        rig.put("install.fail", stderrText);
        // A failed install does not hold up the launch. The flag stays unset and the fake script
        // copied no report, so the next launch would start with the question again.
        EXPECT_TRUE(rig.setup->atLaunch());
        ASSERT_EQ(rig.dialogs.messages(),
                  (std::vector<std::string>{"Set up Brindlecove", "Brindlecove couldn't set up its hook"}));
        EXPECT_EQ(rig.dialogs.shown[1].informative, shown);
        EXPECT_FALSE(rig.hookSetUp());
        EXPECT_FALSE(rig.setup->justSetUp());
    }
}

TEST(HookSetup, NoHooksFolder_SetupIsOffButTheSingleCopyRuleHolds) {
    SetupRig rig(/*bundled=*/false);
    EXPECT_TRUE(rig.setup->atLaunch());
    EXPECT_FALSE(rig.setup->repairIfNeeded());
    // Without a hooks folder uninstalling ends before its question, so running both queues
    // afterwards has no effect.
    rig.setup->uninstall();
    rig.finishUninstall();
    EXPECT_TRUE(rig.dialogs.shown.empty());
    EXPECT_TRUE(rig.calls().empty());
    EXPECT_EQ(rig.setup->run({"status"}), HookSetup::Run{});

    // This process is listed second here and first in the test of the second copy; the result is
    // the same, so the position in the list does not decide.
    rig.platform.copies = {777, 4242};
    EXPECT_FALSE(rig.setup->atLaunch());
}

TEST(HookSetup, RepairIfNeeded_OnlyForASetUpHookThatIsMissingAndSilentOnFailure) {
    SetupRig rig;
    rig.put("status.txt", "claude missing\n");
    EXPECT_FALSE(rig.setup->repairIfNeeded());  // never set up: not repaired
    EXPECT_TRUE(rig.calls().empty());

    rig.defaults.setBool(HookSetup::kHookSetUpKey, true);
    // At launch this line would bring up the explanation; a repair outside the launch shows no
    // dialog, as the check further down confirms.
    rig.put("install.out", "codex-changed");
    EXPECT_TRUE(rig.setup->repairIfNeeded());
    EXPECT_EQ(rig.platform.calls, std::vector<std::string>{"log setup.repaired"});

    // From here the install fails. The platform list stays at one entry because a repair is logged
    // only once its install has succeeded.
    rig.put("install.fail", "boom");
    EXPECT_FALSE(rig.setup->repairIfNeeded());
    EXPECT_TRUE(rig.dialogs.shown.empty());
    EXPECT_EQ(rig.platform.calls.size(), 1u);

    // The hook now reads as complete, and the call log is deleted so that the last check sees this
    // one attempt alone.
    rig.put("status.txt", "claude ok\ncodex absent\n");
    std::filesystem::remove(rig.hooks / "calls");
    EXPECT_FALSE(rig.setup->repairIfNeeded());
    EXPECT_EQ(rig.calls(), std::vector<std::string>{"status"});  // an outdated hook is not updated here
}

TEST(HookSetup, Uninstall_ConfirmedRunsTheScriptOffTheMainQueueThenRemovesTheFlagTrashesAndQuits) {
    SetupRig rig;
    rig.defaults.setBool(HookSetup::kHookSetUpKey, true);
    rig.dialogs.answers = {1};  // "Cancel"
    rig.setup->uninstall();
    rig.finishUninstall();
    EXPECT_TRUE(rig.calls().empty());

    // The prepared answer was used up by the cancelled attempt, so this question gets the first
    // button, "Uninstall".
    rig.setup->uninstall();
    EXPECT_EQ(rig.dialogs.shown.back().buttons, (std::vector<std::string>{"Uninstall", "Cancel"}));
    EXPECT_TRUE(rig.calls().empty());  // not inside the menu action
    EXPECT_EQ(rig.main.runPending(), 0u) << "nothing of the uninstall runs on the main queue";
    EXPECT_TRUE(rig.calls().empty());
    // The confirmed uninstall is a single task on the background queue. Its script has finished
    // when this returns, yet flag and platform are untouched until the main queue runs.
    EXPECT_EQ(rig.background.runPending(), 1u);
    EXPECT_EQ(rig.calls(), std::vector<std::string>{"uninstall"});
    EXPECT_EQ(rig.hookSetUp(), true) << "the outcome is handled on the main queue";
    EXPECT_TRUE(rig.platform.calls.empty());
    rig.main.runPending();
    EXPECT_FALSE(rig.hookSetUp());
    EXPECT_EQ(rig.platform.calls, (std::vector<std::string>{"trash", "quit"}));
}

TEST(HookSetup, Uninstall_WhoseSetupWentWhileTheScriptRanChangesNothingMore) {
    SetupRig rig;
    rig.defaults.setBool(HookSetup::kHookSetUpKey, true);
    rig.setup->uninstall();
    // Destroys the setup between the confirmation and the script. The queued task must therefore
    // own what it needs, and the outcome on the main queue must notice that the setup is gone: the
    // flag stays, and neither trash nor quit follows.
    rig.setup.reset();
    rig.background.runPending();  // the script ran on what it was given
    EXPECT_EQ(rig.calls(), std::vector<std::string>{"uninstall"});
    rig.main.runPending();
    EXPECT_EQ(rig.hookSetUp(), true);
    EXPECT_TRUE(rig.platform.calls.empty());
}

TEST(HookSetup, Uninstall_WhereTheProgramCannotMoveTheQuestionSaysItStays) {
    SetupRig rig;
    rig.platform.moves = false;
    // Cancelling is enough, because this test looks at the wording of the question alone.
    rig.dialogs.answers = {1};
    rig.setup->uninstall();
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    const std::string& text = rig.dialogs.shown[0].informative;
    EXPECT_EQ(text.find("Trash"), std::string::npos) << text;
    EXPECT_NE(text.find("The program itself stays where it is"), std::string::npos) << text;
    EXPECT_NE(text.find("Your session data in ~/.claude/hud stays."), std::string::npos) << text;
}

TEST(HookSetup, Uninstall_AMoveThatFailsAfterAllSaysTheProgramStaysBeforeQuitting) {
    struct Case {
        bool moves, moved;
        std::vector<std::string> platform;
        bool saysItStays;
    };
    // moves is what the platform says beforehand, moved is what the move reports afterwards. In
    // the third case no move is attempted, so moved plays no part. Quitting comes last in all
    // three.
    const Case cases[] = {
        {true, true, {"trash", "quit"}, false},
        {true, false, {"trash", "quit"}, true},  // promised, then a race or a full disk
        {false, false, {"quit"}, false},         // never promised: the question said it stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.moves) + std::to_string(c.moved));
        SetupRig rig;
        rig.platform.moves = c.moves;
        rig.platform.moved = c.moved;
        rig.setup->uninstall();
        rig.finishUninstall();
        EXPECT_EQ(rig.platform.calls, c.platform);
        ASSERT_FALSE(rig.dialogs.shown.empty());
        // Where no further alert follows, the last one shown is still the confirmation question,
        // so the comparison gives false as those cases expect.
        EXPECT_EQ(rig.dialogs.shown.back().message == "Brindlecove stays where it is", c.saysItStays);
        if (c.saysItStays) {
            EXPECT_EQ(rig.dialogs.shown.back().buttons, std::vector<std::string>{"OK"});
        }
    }
}

TEST(HookSetup, Uninstall_FailureIsShownAndChangesNothing) {
    SetupRig rig;
    rig.defaults.setBool(HookSetup::kHookSetUpKey, true);
    rig.put("uninstall.fail", "settings.json is locked\n");
    rig.setup->uninstall();
    rig.finishUninstall();
    EXPECT_EQ(rig.dialogs.shown.back().message, "Brindlecove couldn't set up its hook");
    EXPECT_EQ(rig.dialogs.shown.back().informative, "settings.json is locked");
    // The script's failure stops everything after it: the hook still counts as set up, and the
    // program is neither moved nor closed.
    EXPECT_EQ(rig.hookSetUp(), true);
    EXPECT_TRUE(rig.platform.calls.empty());
}

TEST(HookSetup, Run_ReportsAShellThatCannotStartAndReplacesInvalidBytes) {
    SetupRig rig;
    // The byte FF cannot occur in UTF-8. It comes back as the replacement character U+FFFD, whose
    // UTF-8 bytes are EF BF BD, and the text around it is kept.
    rig.put("status.txt", "claude ok \xFF\n");
    HookSetup::Run ran = rig.setup->run({"status"});
    EXPECT_TRUE(ran.ok);
    EXPECT_EQ(ran.out, "claude ok \xEF\xBF\xBD\n");

    // Same files and parts, but the shell's path names nothing, so the process cannot start and
    // the reason has to arrive in err rather than from the script.
    HookSetup broken({rig.hooks, rig.installed, rig.defaults, rig.dialogs, rig.platform, rig.main,
                      rig.background, (rig.root / "no-bash").string()});
    ran = broken.run({"status"});
    EXPECT_FALSE(ran.ok);
    EXPECT_EQ(ran.out, "");
    EXPECT_FALSE(ran.err.empty());
    EXPECT_EQ(broken.status(), HookStatus{});  // reads as a missing hook
}

// Signal 0 only tests whether the pid exists. The script's child is not a child of this process
// and cannot be waited for, so its end is polled, at most 500 times 10 ms, about five seconds.
bool processGone(pid_t pid) {
    // The script's group was signalled; give the kernel a moment to finish it off.
    for (int i = 0; i < 500; ++i) {
        if (::kill(pid, 0) != 0) return true;
        ::usleep(10'000);
    }
    return false;
}

TEST(HookSetup, ScriptPastItsDeadline_IsStoppedWithItsChildrenAndCountsAsFailed) {
    struct Case {
        const char* what;
        const char* hangs;
        bool installedBefore;
    };
    // In the first case a report is in place, so the gate begins with status, and that hangs. In
    // the second nothing is installed, the question gets its first button, and the install hangs.
    const Case cases[] = {
        {"status at launch", "status", true},
        {"first install", "install", false},
    };
    for (const Case& c : cases) {
        SetupRig rig(/*bundled=*/true, /*deadline=*/0.3);
        rig.put("hang", c.hangs);
        if (c.installedBefore) rig.installedReport("#!/bin/sh\n# report v1\n");
        EXPECT_TRUE(rig.setup->atLaunch()) << c.what;
        // A status that never came leads into no install.
        EXPECT_EQ(rig.calls(), std::vector<std::string>{c.installedBefore ? "status" : rig.installCall()})
            << c.what;
        ASSERT_FALSE(rig.dialogs.shown.empty()) << c.what;
        // In the first-install case the setup question was shown earlier, so the error is looked
        // for in the last alert.
        EXPECT_EQ(rig.dialogs.shown.back().message, "Brindlecove couldn't set up its hook") << c.what;
        EXPECT_EQ(rig.dialogs.shown.back().informative, HookSetup::kTimedOut) << c.what;
        EXPECT_FALSE(rig.hookSetUp()) << c.what;
        EXPECT_FALSE(rig.setup->justSetUp()) << c.what;
        // The fake script notes the pid of its background sleep here before it hangs. That child
        // would run for 1000 seconds with the output pipes open, so stopping the shell alone would
        // not be enough.
        std::ifstream hung(rig.hooks / "hung.pid");
        pid_t child = 0;
        ASSERT_TRUE(hung >> child) << c.what;
        EXPECT_TRUE(processGone(child)) << c.what << ": the script's child still runs";
    }
}

TEST(HookSetup, RepairWhoseStatusNeverEnds_ShowsNothingAndInstallsNothing) {
    SetupRig rig(/*bundled=*/true, /*deadline=*/0.3);
    rig.defaults.setBool(HookSetup::kHookSetUpKey, true);
    rig.put("hang", "status");
    EXPECT_FALSE(rig.setup->repairIfNeeded());
    EXPECT_EQ(rig.calls(), std::vector<std::string>{"status"});
    EXPECT_TRUE(rig.dialogs.shown.empty());
    // repairIfNeeded gives a plain false; running the same command directly shows the reason,
    // since timedOut is set besides ok being false.
    HookSetup::Run ran = rig.setup->run({"status"});
    EXPECT_FALSE(ran.ok);
    EXPECT_TRUE(ran.timedOut);
}

TEST(SetupTrash, MovesOnlyAProgramTheUserMayWriteOutsideUsr) {
    testing::ScratchFolder root;
    std::filesystem::create_directories(root / "bin");
    std::filesystem::create_directories(root / "share" / "brindlecove");
    std::ofstream(root / "bin" / "brindlecove") << "x";
    // The positive case comes first; each check after it spoils one condition: a missing program,
    // a missing data folder, then either of the two under /usr.
    EXPECT_TRUE(Setup::trashable(root / "bin" / "brindlecove", root / "share" / "brindlecove"));
    EXPECT_FALSE(Setup::trashable(root / "bin" / "gone", root / "share" / "brindlecove"));
    EXPECT_FALSE(Setup::trashable(root / "bin" / "brindlecove", root / "share" / "gone"));
    EXPECT_FALSE(Setup::trashable("/usr/bin/env", root / "share" / "brindlecove"));
    EXPECT_FALSE(Setup::trashable(root / "bin" / "brindlecove", "/usr/share"));
    // Moving a folder away needs write permission on the folder that contains it, so 0500 on share
    // is what blocks the move. The permission is given back so that the scratch folder can be
    // removed.
    if (::geteuid() != 0) {  // root may write anything
        ::chmod((root / "share").c_str(), 0500);
        EXPECT_FALSE(Setup::trashable(root / "bin" / "brindlecove", root / "share" / "brindlecove"));
        ::chmod((root / "share").c_str(), 0700);
    }
}

#ifdef BC_PROGRAM
// The whole road on this machine with HOME alone (no HUD_ROOT): the launch gate installs the
// program's own hook when the developer answers "Set Up", Claude Code runs the registered
// command (`sh -c` with the event on standard input) from its own process, and `--dump` shows
// the session in the state the hook wrote.
class HookEndToEnd : public ::testing::Test {
protected:
    testing::ScratchFolder root;
    std::filesystem::path home = root / "home";
    std::optional<std::string> savedHome, savedRoot;
    // Set by posix_spawn; -1 means that there is no process left for TearDown to end.
    pid_t agent = -1;

    // Changes the environment of the test process itself, because the agent is spawned with that
    // environment and its hook command finds the home folder through it. The old values are saved
    // first for TearDown.
    void SetUp() override {
        std::filesystem::create_directories(home);
        if (const char* h = std::getenv("HOME")) savedHome = h;
        if (const char* r = std::getenv("HUD_ROOT")) savedRoot = r;
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("HUD_ROOT");
    }
    void TearDown() override {
        // The check matters: kill with pid -1 would signal every process the user may signal.
        // Waiting afterwards keeps the killed child from remaining as a zombie.
        if (agent > 0) {
            ::kill(agent, SIGKILL);
            ::waitpid(agent, nullptr, 0);
        }
        if (savedHome) ::setenv("HOME", savedHome->c_str(), 1);
        if (savedRoot) ::setenv("HUD_ROOT", savedRoot->c_str(), 1);
    }

    // A stand-in for Claude Code: a process with the given name (Claude Code's native build
    // runs as a file named after its version) that runs the hook command on the event, then
    // stays alive, as a session does.
    void startAgent(const std::string& name, const std::string& command, const std::filesystem::path& event) {
        std::filesystem::create_directories(root / "bin");
        const auto program = root / "bin" / name;
        // The script takes the hook command as its first argument and the event file as its
        // second. The final exec replaces the shell without changing the pid, so the pid the hook
        // recorded stays alive for up to 60 seconds.
        std::ofstream(program) << "#!/bin/bash\nsh -c \"$1\" < \"$2\"\nexec sleep 60\n";
        ::chmod(program.c_str(), 0700);
        // Local copies, because argv needs pointers to writable characters; they have to live
        // until posix_spawn returns. The command is passed through a const_cast and is not
        // modified.
        std::string path = program.string(), ev = event.string();
        std::vector<char*> argv{path.data(), const_cast<char*>(command.c_str()), ev.data(), nullptr};
        // A failed ASSERT leaves this helper only, not the test that called it; the test then
        // fails on the session file that never appears.
        ASSERT_EQ(::posix_spawn(&agent, path.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    }

    // Sets the hook up as the launch gate does when the developer answers "Set Up"; the command
    // registered for a prompt.
    std::string setUp() {
        // Goes up from the program file to its installation prefix: for prefix/bin/brindlecove the
        // hooks are expected in prefix/share/brindlecove/hooks.
        const std::filesystem::path hooks =
            std::filesystem::path(BC_PROGRAM).parent_path().parent_path() / "share" / "brindlecove" / "hooks";
        EXPECT_TRUE(std::filesystem::exists(hooks / "setup.sh")) << hooks;
        UserDefaults defaults{root / "defaults", "app.brindlecoveapp"};
        RecordingDialogs dialogs;
        dialogs.answers = {0};  // "Set Up"
        RecordingPlatform platform;
        // Neither queue is ever run here, because setting up at launch finishes within the call.
        ManualExecutor main, background;
        HookSetup setup({hooks, home / ".claude" / "hud", defaults, dialogs, platform, main, background});

        EXPECT_TRUE(setup.atLaunch());
        EXPECT_EQ(dialogs.messages(), std::vector<std::string>{"Set up Brindlecove"});
        EXPECT_TRUE(setup.justSetUp());
        EXPECT_TRUE(setup.current());
        EXPECT_EQ(setup.status(), HookStatus::parse("claude ok\ncodex absent\n"));

        // Reads the settings file the script wrote, so the command returned is the one really
        // registered. If the file cannot be parsed the result is empty, which the tests check
        // before going on.
        auto parsed = parseJson(files::readRegular(home / ".claude" / "settings.json").value_or(""));
        if (!parsed) return {};
        const Json settings = *parsed;
        return settings.at("hooks").at("UserPromptSubmit").at(0).at("hooks").at(0).at("command");
    }

    // Runs the prompt event through the agent and waits for the session file; its record.
    std::optional<Json> prompted(const std::string& agentName, const std::string& command, const std::string& id) {
        auto event = root.write("prompt.json", R"({"session_id":")" + id + R"(","transcript_path":")" +
                                                   (home / ".claude/projects/-w" / (id + ".jsonl")).string() +
                                                   R"(","cwd":")" + root.str() +
                                                   R"(","permission_mode":"default","hook_event_name":"UserPromptSubmit","prompt":"hello"})");
        startAgent(agentName, command, event);
        const auto live = home / ".claude" / "hud" / "sessions" / (id + ".json");
        // The hook runs in another process, so its file is polled for every 20 ms, up to 20
        // seconds, on a clock that changes of the system time do not affect. After a timeout the
        // read below finds no file and the result is nullopt.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(live) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto read = parseJson(files::readRegular(live).value_or(""));
        if (!read) return std::nullopt;
        return Json(*read);
    }

    // `--dump` run as the developer would; the document.
    Json dumped() {
        LaunchRequest dump;
        dump.program = BC_PROGRAM;
        dump.arguments = {"--dump"};
        // HOME and the configuration folder both point into the scratch folder, so the dump sees
        // the session just made and not the settings of whoever runs the test.
        dump.environment = {{"PATH", "/usr/bin:/bin"},
                            {"HOME", home.string()},
                            {"XDG_CONFIG_HOME", (root / "config").string()}};
        dump.output = OutputMode::capture;
        dump.errors = OutputMode::capture;
        dump.deadline = 60;
        LaunchResult result = Launcher().run(dump);
        EXPECT_TRUE(result.succeeded()) << result.failure << result.errors;
        auto document = parseJson(result.output);
        EXPECT_TRUE(document) << result.output;
        // After unusable output an empty object lets the lookups below find nothing, so the test
        // reports a missing session on top of the failure recorded here.
        return document ? Json(*document) : Json::object();
    }

    // Searches the sessions of all running groups. nullopt means that the id is listed nowhere,
    // while a session listed without a state gives an empty string.
    static std::optional<std::string> runningState(const Json& document, const std::string& id) {
        std::optional<std::string> state;
        for (const auto& group : document.value("running", Json::array()))
            for (const auto& session : group.at("sessions"))
                if (session.value("id", "") == id) state = session.value("state", "");
        return state;
    }
    static bool closed(const Json& document, const std::string& id) {
        for (const auto& session : document.value("closed", Json::array()))
            if (session.value("id", "") == id) return true;
        return false;
    }
};

TEST_F(HookEndToEnd, SetUpAtLaunchThenAHookEventShowsInTheDump) {
    const std::string command = setUp();
    ASSERT_FALSE(command.empty());
    const std::string id = "3f9c2a1e-5b7d-4e8f-9a0b-1c2d3e4f5a6b";
    auto record = prompted("claude", command, id);
    ASSERT_TRUE(record) << "the hook wrote no session file";
    EXPECT_EQ(record->value("state", ""), "working");
    EXPECT_EQ(record->value("pid", 0), agent);  // the agent, not the shell that ran the hook
    // The agent is still in its sleep, so its pid is alive and the session is expected among the
    // running ones.
    const Json document = dumped();
    EXPECT_EQ(runningState(document, id), "working") << dumpJson(document);
}

TEST_F(HookEndToEnd, AnAgentRunningUnderItsVersionIsFollowedUntilItIsKilled) {
    const std::string command = setUp();
    ASSERT_FALSE(command.empty());
    const std::string id = "5d1e2f3a-4b5c-4d6e-8f70-8192a3b4c5d6";
    auto record = prompted("2.1.201", command, id);
    ASSERT_TRUE(record) << "the hook wrote no session file";
    EXPECT_EQ(record->value("pid", 0), agent);  // found though it is not named "claude"
    EXPECT_EQ(runningState(dumped(), id), "working");

    // Killed and then waited for, in that order: until it is reaped, a dead child keeps its pid
    // and could still look alive to the dump.
    ASSERT_EQ(::kill(agent, SIGKILL), 0);
    ASSERT_EQ(::waitpid(agent, nullptr, 0), agent);
    // Keeps TearDown from signalling a pid that the system may have given to another process by
    // then.
    agent = -1;
    // The same session is dumped a second time. With its process gone it has to leave the running
    // groups, appear as closed and have its file in the history folder.
    const Json document = dumped();
    EXPECT_EQ(runningState(document, id), std::nullopt) << dumpJson(document);
    EXPECT_TRUE(closed(document, id)) << dumpJson(document);
    EXPECT_TRUE(std::filesystem::exists(home / ".claude" / "hud" / "history" / (id + ".json")));
}
#endif

}  // namespace
}  // namespace brindlecove
