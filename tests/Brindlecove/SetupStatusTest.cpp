/*
 * Checks how the state of the setup is read, judged and shown. HookStatus::parse turns the status
 * text into one state for each agent, SetupStatus weighs those together with the terminal
 * permissions to answer `ready` and lay out its rows, and SetupCheck::gather fills such a status
 * from a set of source functions. The status tests start from `working()`, spoil a few fields and
 * ask again, so the order of changes within a test matters. The SetupCheck tests run on scratch
 * folders, a small shell script and lambdas that record what they were asked.
 */
#include "Brindlecove/SetupStatus.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <string>
#include <vector>

#include "support/ScratchFolder.h"

namespace brindlecove {
namespace {

using Agent = HookStatus::Agent;
using Mark = SetupRow::Mark;

// A line is an agent word, a state word and further words, split at runs of blanks. An agent
// without a line keeps its default, missing for claude and absent for codex. A state word that is
// not known, such as "gone", counts as missing, and the words after "missing" are kept as its
// details.
TEST(HookStatus, Parse_ReadsTheStatusLinesOfEachAgentAndTheInvalidSettingsFile) {
    struct Case {
        const char* text;
        HookStatus expected;
        // True where an agent's hook is missing, unless a bad-json line was read: a settings file
        // that cannot be parsed is not to be repaired over.
        bool repair;
    };
    // When an agent has two lines the later one wins: "claude ok" followed by "claude missing x y"
    // ends as missing with x and y. Words are matched with their case, so "Claude" and "CODEX" are
    // passed over and the defaults remain.
    const Case cases[] = {
        {"", {Agent::missing(), Agent::absent(), std::nullopt}, true},
        {"claude ok\ncodex absent\n", {Agent::ok(), Agent::absent(), std::nullopt}, false},
        {"claude ok\ncodex    ok  extra\n", {Agent::ok(), Agent::ok(), std::nullopt}, false},
        {"claude missing settings.json\ncodex ok",
         {Agent::missing({"settings.json"}), Agent::ok(), {}},
         true},
        {"claude\n", {Agent::missing(), Agent::absent(), std::nullopt}, true},
        {"claude ok\ncodex gone\n", {Agent::ok(), Agent::missing(), std::nullopt}, true},
        {"claude missing\nbad-json /Users/me/.claude/settings.json\n",
         {Agent::missing(), Agent::absent(), "/Users/me/.claude/settings.json"},
         false},
        {"bad-json\nclaude ok", {Agent::ok(), Agent::absent(), ""}, false},
        {"Claude ok\nCODEX ok\nnoise here", {Agent::missing(), Agent::absent(), std::nullopt}, true},
        {"claude ok\nclaude missing x y\n",
         {Agent::missing({"x", "y"}), Agent::absent(), std::nullopt},
         true},
        // A carriage return or a tab is an ordinary character: "ok\r" is not "ok", "codex\tok" no agent.
        {"claude ok\r\ncodex\tok\n", {Agent::missing({}), Agent::absent(), std::nullopt}, true},
        {"\n\n   \nclaude ok\n\ncodex absent", {Agent::ok(), Agent::absent(), std::nullopt}, false},
    };
    for (const Case& c : cases) {
        HookStatus got = HookStatus::parse(c.text);
        EXPECT_EQ(got, c.expected) << c.text;
        EXPECT_EQ(got.needsRepair(), c.repair) << c.text;
    }
}

// The baseline in which everything is in place. Fields not set here keep their defaults, and the
// tests count on `drivable` starting out true.
SetupStatus working() {
    SetupStatus s;
    s.hooks = {Agent::ok(), Agent::ok(), std::nullopt};
    s.agentsSeen = {"claude", "codex"};
    s.claudeInstalled = true;
    s.codexInstalled = true;
    s.terminal = Permission::allowed;
    s.iterm = Permission::allowed;
    s.tabs = Permission::allowed;
    return s;
}

// Returns a pointer into `rows`, or null when no row has that id. Given a temporary such as
// `s.rows()`, the pointer may be used only within the same expression.
const SetupRow* find(const std::vector<SetupRow>& rows, const std::string& id) {
    for (const SetupRow& r : rows)
        if (r.id == id) return &r;
    return nullptr;
}

TEST(SetupStatus, Ready_NeedsOneWorkingHookAndOneControllableTerminal) {
    SetupStatus s = working();
    EXPECT_TRUE(s.ready());
    s.hooks = {Agent::ok(), Agent::absent(), std::nullopt};
    // No value means the application is not installed, which is different from a denied
    // permission.
    s.iterm = std::nullopt;
    EXPECT_TRUE(s.ready());
    s.terminal = Permission::denied;
    EXPECT_FALSE(s.ready());  // iTerm not installed: Terminal alone counts
    // Either terminal will do: iTerm allowed makes up for Terminal denied.
    s.iterm = Permission::allowed;
    EXPECT_TRUE(s.ready());
    s.hooks = {Agent::missing(), Agent::absent(), std::nullopt};
    EXPECT_FALSE(s.ready());
}

// Where no terminal can be driven, nothing about terminals can be done: the hook alone is
// required, and the terminal rows only say what works, with no button.
TEST(SetupStatus, WithoutADrivableTerminalTheHookAloneIsRequired) {
    SetupStatus s = working();
    s.drivable = false;
    // Each terminal answer is unfavourable and a prompt is pending, so `ready` can hold only by
    // leaving the terminals out of account.
    s.terminal = Permission::notAsked;
    s.iterm = Permission::denied;
    s.tabs = Permission::denied;
    s.asking = {std::string(SetupStatus::terminalID)};
    EXPECT_TRUE(s.ready());
    EXPECT_EQ(s.required(), "Required: the hook.");
    s.hooks = {Agent::missing(), Agent::absent(), std::nullopt};
    EXPECT_FALSE(s.ready());  // so the watch opens the window when the hook stops working
    // The hook of either agent is enough; claude's may be absent.
    s.hooks = {Agent::absent(), Agent::ok(), std::nullopt};
    EXPECT_TRUE(s.ready());

    // No row names the macOS Terminal application, and the tabs choice, which only applies to
    // it, is not offered.
    const auto rows = s.rows();
    std::vector<std::string> ids;
    for (const SetupRow& r : rows) {
        ids.push_back(r.id);
        EXPECT_EQ(r.title.find("Terminal"), std::string::npos) << r.title;
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"claude", "codex", "terminal", "iterm"}));
    EXPECT_EQ(find(rows, "terminal")->title, "Sessions in a terminal");
    for (const char* id : {"terminal", "iterm"}) {
        const SetupRow* r = find(rows, id);
        ASSERT_NE(r, nullptr) << id;
        EXPECT_EQ(r->mark, Mark::info) << id;
        EXPECT_FALSE(r->button) << id;
        EXPECT_FALSE(r->loss) << id;
    }
    EXPECT_EQ(find(rows, "terminal")->subtitle,
              "Sessions here are listed; clicking one does nothing on this computer.");
    EXPECT_EQ(find(rows, "terminal")->state, "Listed only");
    EXPECT_FALSE(find(rows, "terminal")->optional);

    // Nothing else changes, so the same permissions that were ignored above now count again.
    s.drivable = true;
    EXPECT_EQ(find(s.rows(), "terminal")->title, "Terminal");
    EXPECT_NE(find(s.rows(), "tabs"), nullptr);
    EXPECT_EQ(s.required(), "Required: the hook, and one terminal you use.");
    EXPECT_FALSE(s.ready());  // Terminal not allowed, iTerm denied
    // The pending question outranks the stored permission, which is still notAsked.
    EXPECT_EQ(find(s.rows(), "terminal")->state, "Waiting for macOS");
}

TEST(SetupStatus, Rows_AllWorking_InOrderWithDoneMarks) {
    auto rows = working().rows();
    std::vector<std::string> ids;
    for (auto& r : rows) ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"claude", "codex", "terminal", "iterm", "tabs"}));
    for (auto& r : rows) {
        EXPECT_EQ(r.mark, Mark::done) << r.id;
        EXPECT_FALSE(r.loss || r.button) << r.id;
    }
    EXPECT_EQ(rows[0].state, "Working");
    // By the order checked above, index 4 is the tabs row and index 2 the Terminal row.
    EXPECT_TRUE(rows[4].optional);
    EXPECT_FALSE(rows[2].optional);
}

TEST(SetupStatus, Rows_AgentRowsByInstallationHookAndSessionsSeen) {
    SetupStatus s = working();
    s.claudeInstalled = false;
    s.codexInstalled = false;
    auto rows = s.rows();
    EXPECT_EQ(
        *find(rows, "claude"),
        (SetupRow{"claude", "", "", Mark::problem, "Not installed",
                  "Claude Code isn't installed. Sessions will appear once it is.",
                  SetupRow::Button{"Get Claude Code", SetupAction::of(SetupAction::Kind::getClaudeCode)},
                  false}));
    // The two agents differ here: claude keeps a row that offers to get it, while codex without an
    // installation has none.
    EXPECT_EQ(find(rows, "codex"), nullptr);

    s = working();
    // A session of the Codex app counts as a sighting of codex. Claude, with a good hook but no
    // session seen, drops from "Working" to "Hook installed".
    s.agentsSeen = {"codex-app"};
    rows = s.rows();
    EXPECT_EQ(find(rows, "claude")->state, "Hook installed");
    EXPECT_EQ(find(rows, "codex")->state, "Working");

    // With the hook registered but no session seen, the codex row asks for trust, where claude's
    // would only say that the hook is installed.
    s.agentsSeen = {};
    rows = s.rows();
    EXPECT_EQ(find(rows, "codex")->mark, Mark::waiting);
    EXPECT_EQ(find(rows, "codex")->state, "Trust it in Codex");
    EXPECT_EQ(*find(rows, "codex")->loss,
              "Codex runs the HUD's hook only after you trust it: in the Codex CLI, type /hooks and trust it, "
              "or choose \"Trust all and continue\" when Codex starts. Until then, Codex sessions won't appear.");
    // Nothing here opens Codex's settings, so no button offers to.
    EXPECT_EQ(find(rows, "codex")->button, std::nullopt);
    s.codexSettingsOpen = true;
    EXPECT_EQ(find(s.rows(), "codex")->button->action, SetupAction::of(SetupAction::Kind::openCodexSettings));
    s.codexSettingsOpen = false;

    // Codex is still marked as installed, so the row stays, but its text now explains that there
    // is no place for the hook yet.
    s.hooks.codex = Agent::absent();
    EXPECT_EQ(
        *find(s.rows(), "codex")->loss,
        "Codex hasn't run on this computer yet, so there's nowhere for the hook to go. Open it once: Brindlecove "
        "adds the hook within 5 minutes, then asks you to trust it.");

    s.hooks = HookStatus::parse("claude missing\ncodex missing\n");
    rows = s.rows();
    EXPECT_EQ(find(rows, "claude")->state, "Hook missing");
    EXPECT_EQ(*find(rows, "codex")->loss,
              "The HUD's hook isn't registered. Reopen Brindlecove to put it back.");

    // The invalid file takes over the explanation: claude is missing here too, but the text names
    // the path from the bad-json line instead of telling the user that reopening is enough.
    s.hooks = HookStatus::parse("claude missing\nbad-json ~/.claude/settings.json\n");
    EXPECT_FALSE(s.hooks.needsRepair());
    EXPECT_EQ(
        *find(s.rows(), "claude")->loss,
        "~/.claude/settings.json isn't valid JSON, so the HUD left it alone. Fix it and reopen Brindlecove.");
}

TEST(SetupStatus, Rows_TerminalPermissionsAskingFirst) {
    SetupStatus s = working();
    // The two kinds of refusal side by side: a question not yet asked offers a button that asks
    // it, a denied one leads to System Settings.
    s.terminal = Permission::notAsked;
    s.iterm = Permission::denied;
    auto rows = s.rows();
    const SetupRow* terminal = find(rows, "terminal");
    EXPECT_EQ(terminal->state, "Allow control");
    EXPECT_EQ(*terminal->loss,
              "Without this, sessions in Terminal are listed, but clicking them does nothing.");
    EXPECT_EQ(terminal->button->action, SetupAction::allow("com.apple.Terminal"));
    const SetupRow* iterm = find(rows, "iterm");
    EXPECT_EQ(iterm->mark, Mark::problem);
    EXPECT_EQ(*iterm->loss, "Without this, sessions in iTerm are listed, but clicking them does nothing.");
    EXPECT_EQ(iterm->button->title, "Open System Settings");

    // The permission is set to allowed at the same time, to show that a question still open
    // decides the row: it waits, and has no button.
    s.asking = {"com.apple.Terminal"};
    s.terminal = Permission::allowed;
    rows = s.rows();
    // The assignment above replaced the rows this pointer led into, so it has to be looked up
    // again.
    terminal = find(rows, "terminal");
    EXPECT_EQ(terminal->state, "Waiting for macOS");
    EXPECT_EQ(*terminal->loss, "Answer the macOS prompt to let Brindlecove control Terminal.");
    EXPECT_FALSE(terminal->button);

    s.iterm = std::nullopt;
    EXPECT_EQ(find(s.rows(), "iterm"), nullptr);
}

TEST(SetupStatus, Rows_TabsAndTheUncontrollableTerminals) {
    SetupStatus s = working();
    s.tabs = Permission::notAsked;
    s.unsupportedRunning = {"Ghostty", "VS Code"};
    auto rows = s.rows();
    EXPECT_EQ(find(rows, "tabs")->state, "Not allowed yet");
    EXPECT_EQ(find(rows, "tabs")->button->action, SetupAction::of(SetupAction::Kind::allowTabs));
    // The terminals that cannot be controlled share a single row at the end, their names joined by
    // a slash.
    ASSERT_EQ(rows.back().id, "other");
    EXPECT_EQ(rows.back().title, "Ghostty / VS Code");
    EXPECT_EQ(rows.back(),
              (SetupRow{"other", "", "", Mark::info, "Listed only", std::nullopt, std::nullopt, true}));
    // Denied, the button opens the automation settings; not yet asked, it was the one that allows
    // tabs.
    s.tabs = Permission::denied;
    EXPECT_EQ(find(s.rows(), "tabs")->button->action,
              SetupAction::of(SetupAction::Kind::openAutomationSettings));
}

// Writes a file and sets its access and modification times to `seconds` after the epoch, so that a
// test can decide which files are newest.
void touch(const std::filesystem::path& file, const std::string& bytes, long seconds) {
    // The stream is a temporary, closed at the end of this statement; a write flushed after utime
    // would bring the modification time back to now.
    std::ofstream(file, std::ios::binary) << bytes;
    struct utimbuf times {
        seconds, seconds
    };
    ::utime(file.c_str(), &times);
}

TEST(SetupCheck, AgentsSeen_OnlyTheNewestThreeHundredFilesOfEachFolderCount) {
    testing::ScratchFolder hud;
    std::filesystem::create_directories(hud / "sessions");
    std::filesystem::create_directories(hud / "history");
    touch(hud / "sessions/old.json", R"({"agent":"codex"})", 1000);  // older than 300 newer ones
    // Times 2000 to 2299 are all later than the 1000 of old.json, so these 300 fill the folder's
    // quota and "codex" is not reported.
    for (int i = 0; i < 300; ++i)
        touch(hud / ("sessions/s" + std::to_string(i) + ".json"), R"({"agent":"claude"})", 2000 + i);
    // Far older than anything in sessions, yet it counts, because the limit applies to each folder
    // by itself.
    touch(hud / "history/h.json", R"({"agent":"codex-app"})", 5);
    // This file and the next three must be passed over without spoiling the rest: broken JSON, an
    // array instead of an object, an agent that is not a string, and a name not ending in .json.
    touch(hud / "history/bad.json", "{not json", 6);
    touch(hud / "history/list.json", R"(["agent"])", 7);
    touch(hud / "history/number.json", R"({"agent":3})", 8);
    touch(hud / "history/other.txt", R"({"agent":"other"})", 9);
    EXPECT_EQ(SetupCheck::agentsSeen(hud.path()), (std::set<std::string>{"claude", "codex-app"}));
    EXPECT_TRUE(SetupCheck::agentsSeen(hud / "missing").empty());
}

TEST(SetupCheck, Resolves_RemembersOnlySuccessesAndNeverHandsTheShellAnythingButACommandWord) {
    testing::ScratchFolder dir;
    auto shell = dir.write("shell",
                           "#!/bin/sh\necho \"$2\" >> \"$(dirname \"$0\")/calls\"\n"
                           "[ \"$1\" = -lc ] && [ \"$2\" = 'command -v claude' ]\n");
    ::chmod(shell.c_str(), 0700);
    std::set<std::string> cache;
    EXPECT_TRUE(SetupCheck::resolves("claude", shell.string(), cache));
    EXPECT_TRUE(SetupCheck::resolves("claude", shell.string(), cache));
    EXPECT_FALSE(SetupCheck::resolves("codex", shell.string(), cache));
    EXPECT_FALSE(SetupCheck::resolves("codex", shell.string(), cache));
    // Not a plain command word, so it is refused before a shell is started; the log read below has
    // no line for it.
    EXPECT_FALSE(SetupCheck::resolves("x; rm -rf ~", shell.string(), cache));
    // Needs a cache of its own, since the shared one already holds claude and would answer without
    // the shell. Assigning to the temporary yields an lvalue, which a non-const reference can bind
    // to.
    EXPECT_FALSE(
        SetupCheck::resolves("claude", (dir / "no-such-shell").string(), std::set<std::string>() = {}));
    EXPECT_EQ(cache, std::set<std::string>{"claude"});
    std::ifstream calls(dir / "calls");
    std::string all((std::istreambuf_iterator<char>(calls)), {});
    // Six look-ups leave three lines: claude once, as its success was remembered, and codex twice,
    // as a failure is asked again.
    EXPECT_EQ(all, "command -v claude\ncommand -v codex\ncommand -v codex\n");
}

TEST(SetupCheck, Gather_CollectsEveryFactFromItsSources) {
    testing::ScratchFolder home;
    std::filesystem::create_directories(home / ".claude/projects");
    std::filesystem::create_directories(home / ".claude/hud/sessions");
    home.write(".claude/hud/sessions/a.json", R"({"agent":"claude"})");
    std::vector<std::string> asked;
    SetupCheck::Sources src;
    src.home = home.path();
    src.installed = home / ".claude/hud";
    src.hooks = [] { return HookStatus::parse("claude ok\n"); };
    // Records the order of the questions. Only System Events is allowed, so the tabs answer and
    // the two terminal answers can be told apart.
    src.automation = [&](const std::string& id) {
        asked.push_back(id);
        return id == "com.apple.systemevents" ? Permission::allowed : Permission::denied;
    };
    src.accessibility = [] { return false; };
    src.isInstalled = [](const std::string& id) { return id == "com.googlecode.iterm2"; };
    src.running = [] {
        return std::set<std::string>{"com.microsoft.VSCode", "com.mitchellh.ghostty", "com.apple.Terminal"};
    };
    std::vector<std::string> looked;
    // Finds nothing, so an agent can count as installed only through some other evidence.
    src.resolves = [&](const std::string& name) {
        looked.push_back(name);
        return false;
    };

    SetupStatus s = SetupCheck::gather(src);
    EXPECT_TRUE(s.drivable);  // no source: as before
    EXPECT_TRUE(s.claudeInstalled);  // by its projects folder, without a lookup
    EXPECT_FALSE(s.codexInstalled);
    EXPECT_EQ(looked, std::vector<std::string>{"codex"});
    // Tabs need both permissions; with one of the two in place the state is notAsked, not denied.
    EXPECT_EQ(s.tabs, Permission::notAsked);  // System Events allowed, accessibility not trusted
    EXPECT_EQ(s.hooks.claude, Agent::ok());
    EXPECT_EQ(s.agentsSeen, std::set<std::string>{"claude"});
    EXPECT_EQ(s.terminal, Permission::denied);
    EXPECT_EQ(s.iterm, Permission::denied);
    // Terminal is running too but is left out, as it can be controlled. The set holds VS Code's
    // identifier before Ghostty's, so this order is not simply the set's.
    EXPECT_EQ(s.unsupportedRunning, (std::vector<std::string>{"Ghostty", "VS Code"}));
    EXPECT_TRUE(s.asking.empty());
    // iTerm is asked about because `isInstalled` reports it.
    EXPECT_EQ(asked, (std::vector<std::string>{"com.apple.systemevents", "com.apple.Terminal",
                                               "com.googlecode.iterm2"}));
    src.drivable = [] { return false; };
    EXPECT_FALSE(SetupCheck::gather(src).drivable);
    EXPECT_FALSE(SetupCheck::gather(src).codexSettingsOpen);  // no handler, no Codex app
    // A handler for the settings link is enough by itself: `isInstalled` still answers yes to
    // iTerm alone.
    src.handlesLink = [](const std::string& url) { return url == "codex://settings"; };
    EXPECT_TRUE(SetupCheck::gather(src).codexSettingsOpen);
}

}  // namespace
}  // namespace brindlecove
