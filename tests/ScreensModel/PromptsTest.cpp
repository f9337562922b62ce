/*
 * Scripts the answers to alerts and folder panels, then checks both what the user was asked and
 * what came back as a return value or a trigger. Prompts, ToolsPrompt and Problems::show talk to a
 * Dialogs object, so a scripted one stands in for the real windows. Answers are consumed in call
 * order, which means the order of calls within a test has to match the order of its script.
 * NoTerminal, NoCodexApp, NoOpener and Problems are asked directly: the first two judge a trigger
 * against a snapshot, and all four build alerts whose wording is pinned here.
 */
#include "ScreensModel/Prompts.h"

#include <gtest/gtest.h>

#include <deque>

#include "Core/Undo.h"
#include "Core/WindowTriggers.h"
#include "support/ScreensModelFakes.h"

namespace brindlecove {
namespace {

// Answers alerts and folder panels from scripts, recording what was asked.
class ScriptedDialogs final : public Dialogs {
public:
    // The alert is recorded before the script is looked at, so a test can inspect an alert for
    // which it scripted no answer. An exhausted script yields a default AlertAnswer instead of
    // reading the front of an empty deque.
    AlertAnswer run(const Alert& alert) noexcept override {
        alerts.push_back(alert);
        if (answers.empty()) return {};
        AlertAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    // Unlike the alert answers, the folder is not consumed: each panel gets the same one until the
    // test changes it.
    std::optional<std::string> chooseFolder(const std::string& prompt) noexcept override {
        prompts.push_back(prompt);
        return folder;
    }

    // An answer holds the button's index, the pop-up's selected index and the text field's
    // content, in that order. {0, 1, ""} therefore presses the first button with the second pop-up
    // item selected.
    std::deque<AlertAnswer> answers;
    // Left empty, it plays a user who cancels the folder panel.
    std::optional<std::string> folder;
    std::vector<Alert> alerts;
    std::vector<std::string> prompts;
};

// Fixes the home folder so that expected texts don't depend on the machine. It is passed to
// groupFolder as the function that turns a path into its display text.
std::string home(const std::string& path) {
    return PromptRules::homeAbbreviated(path, "/Users/ann");
}

TEST(PromptsTest, Confirm_TrueOnlyForTheConfirmingButton) {
    ScriptedDialogs dialogs;
    Prompts prompts(dialogs);
    // Index 0 is Delete and index 1 is Cancel, following the button order checked below, so the
    // first call confirms and the second declines.
    dialogs.answers = {{0, 0, ""}, {1, 0, ""}};
    EXPECT_TRUE(prompts.confirm("Delete group?", "Its sessions stay where they are; only the grouping goes.",
                                "Delete"));
    EXPECT_FALSE(prompts.confirm("Delete group?", "x", "Delete"));
    EXPECT_EQ(dialogs.alerts[0].buttons, (std::vector<std::string>{"Delete", "Cancel"}));
    EXPECT_EQ(dialogs.alerts[0].message, "Delete group?");
}

TEST(PromptsTest, GroupFolder_WithoutRecentGoesStraightToThePanel) {
    ScriptedDialogs dialogs;
    Prompts prompts(dialogs);
    // With no recent folders there is nothing to put in a pop-up, so no alert runs and the panel
    // opens at once. The result is empty because the script holds no folder, which counts as a
    // cancelled panel.
    EXPECT_FALSE(prompts.groupFolder("web", {}, home));
    EXPECT_TRUE(dialogs.alerts.empty());
    EXPECT_EQ(dialogs.prompts, std::vector<std::string>{"Start here"});
}

TEST(PromptsTest, GroupFolder_CreateChooseAndCancel) {
    const std::vector<std::string> recent = {"/Users/ann/code/web", "/srv/api"};
    ScriptedDialogs dialogs;
    Prompts prompts(dialogs);
    dialogs.folder = "/picked";
    // One answer for each of the five calls below: Create with item 0, Create with item 1, Choose,
    // Cancel, and Create with item 5 of a two-item list.
    dialogs.answers = {{0, 0, ""}, {0, 1, ""}, {1, 0, ""}, {2, 0, ""}, {0, 5, ""}};
    EXPECT_EQ(prompts.groupFolder("web", recent, home),
              "/Users/ann/code/web");  // full path, not "~/code/web"
    EXPECT_EQ(prompts.groupFolder("web", recent, home), "/srv/api");
    // Only this call reaches the panel; its result is the panel's folder, not one of the recent
    // ones.
    EXPECT_EQ(prompts.groupFolder("web", recent, home), "/picked");
    EXPECT_EQ(prompts.groupFolder("web", recent, home), std::nullopt);
    // The selection indexes the recent list, so it must be checked against the list's size: 5 is
    // outside the two entries and has to give no folder instead of an out-of-range read.
    EXPECT_EQ(prompts.groupFolder("web", recent, home), std::nullopt);  // an impossible selection

    const Alert& alert = dialogs.alerts[0];
    EXPECT_EQ(alert.message, "\u201Cweb\u201D's folder");
    EXPECT_EQ(alert.informative, "Where its + starts new sessions.");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Create", "Choose\u2026", "Cancel"}));
    const auto& popUp = std::get<Alert::PopUp>(alert.accessory);
    // The pop-up shows abbreviated paths while the result above is the full one, so the selection
    // has to be mapped back by index, not by the item's text.
    EXPECT_EQ(popUp.items, (std::vector<std::string>{"~/code/web", "/srv/api"}));
    EXPECT_EQ(popUp.width, 240);
    EXPECT_EQ(popUp.height, 26);
}

TEST(PromptsTest, ChooseThenCancelThePanel_AnswersNone) {
    ScriptedDialogs dialogs;
    Prompts prompts(dialogs);
    // Presses Choose with no folder scripted. Cancelling the panel ends the whole question: it
    // neither falls back to the recent folder nor asks again.
    dialogs.answers = {{1, 0, ""}};
    EXPECT_EQ(prompts.groupFolder("web", {"/srv/api"}, home), std::nullopt);
}

TEST(PromptsTest, Rename_DeliversTheTrimmedNameOnlyOnRename) {
    testing::HUDRig rig;
    ScriptedDialogs dialogs;
    Prompts prompts(dialogs);
    SessionRecord titled = testing::record("s1");
    titled.title = "zsh";
    // Copied after the title is set, so this record has both a title and a name and can show which
    // of them fills the text field.
    SessionRecord named = titled;
    named.name = "fix the build";
    // Four answers but three triggers: the third presses Cancel, so its text is dropped. The blank
    // one still delivers a rename, with an empty name, because that is how a user goes back to the
    // default title. In the last one the trailing space goes and the inner line break stays.
    dialogs.answers = {{0, 0, " \tnew name\t "}, {0, 0, "   "}, {1, 0, "ignored"}, {0, 0, "two\nlines "}};
    prompts.rename(titled, rig.hud);
    prompts.rename(named, rig.hud);
    prompts.rename(named, rig.hud);
    prompts.rename(named, rig.hud);
    EXPECT_EQ(rig.sent, (std::vector<AnyTrigger>{RenameSession{"s1", "new name"}, RenameSession{"s1", ""},
                                                 RenameSession{"s1", "two\nlines"}}));
    // The first record has no name, so the field starts with its title; the second starts with its
    // name, which takes precedence.
    EXPECT_EQ(std::get<Alert::TextField>(dialogs.alerts[0].accessory).text, "zsh");
    EXPECT_EQ(std::get<Alert::TextField>(dialogs.alerts[1].accessory).text, "fix the build");
    EXPECT_EQ(dialogs.alerts[0].message, "Rename session");
    EXPECT_EQ(dialogs.alerts[0].informative, "Name (leave empty to use the Terminal's title):");
    EXPECT_EQ(dialogs.alerts[0].buttons, (std::vector<std::string>{"Rename", "Cancel"}));
}

TEST(PromptsTest, Rename_WithoutTerminalTitlesAnEmptyNameIsTheFolders) {
    ScriptedDialogs dialogs;
    testing::HUDRig rig;
    // The second constructor argument chooses the hint under the question. No answer is scripted,
    // since only the wording is checked here.
    Prompts(dialogs, false).rename(testing::record("s1"), rig.hud);
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].informative, "Name (leave empty to use the folder's name):");
    EXPECT_EQ(Prompts::renameLabel(true), "Name (leave empty to use the Terminal's title):");
}

TEST(PromptsTest, NoTerminalAndNoCodexApp_TheActionsThatWouldOpenOne) {
    auto ended = [](std::string id, Agent agent = Agent::claude, bool reopening = false) {
        SessionRecord r = testing::record(std::move(id));
        // The third argument marks a session whose reopening is already under way; such a session
        // must not count as one more to open.
        r.life = Life::ended(100, false, reopening);
        r.agent = agent;
        return r;
    };
    auto live = [](std::string id, Agent agent, bool closable) {
        SessionRecord r = testing::record(std::move(id));
        r.agent = agent;
        Live state;
        state.state = "done";
        // Decides how undoing a close is judged while the session still runs: a closable one is on
        // its way out and will be reopened, one that isn't closable stays as it is.
        state.closable = closable;
        r.life = Life::live(state);
        return r;
    };
    // What moving the sessions away (closing them) recorded: back to the Desk, then reopened.
    auto undoing = [](std::int64_t id, std::vector<std::string> sessions) {
        UndoEntry entry{id, "Moved", true, {}};
        // The loop has to finish before the vector is moved into ReopenSessions below; after that
        // move its content could no longer be relied on.
        for (const auto& s : sessions) entry.reverse.push_back(StoredTrigger::from(MoveSession{s, PlaceID::desk}));
        entry.reverse.push_back(StoredTrigger::from(ReopenSessions{std::move(sessions)}));
        return entry;
    };
    // Each id names the situation it stands for. The undo entries pair with them: 1 and 4 reopen
    // ended sessions, 2 and 5 ones still closing, 3 one that stays open and one that doesn't
    // exist, and 6 only renames.
    const Snapshot snapshot = testing::snapshotWith(
        {testing::record("live"), ended("old"), ended("app", Agent::codexApp), ended("again", Agent::codex, true),
         live("closing", Agent::claude, true), live("kept", Agent::claude, false),
         live("appClosing", Agent::codexApp, true)},
        {"live", "old", "app", "again", "closing", "kept", "appClosing"}, {},
        {undoing(1, {"old"}), undoing(2, {"closing"}), undoing(3, {"kept", "gone"}), undoing(4, {"app"}),
         undoing(5, {"appClosing"}), UndoEntry{6, "Renamed", true, {StoredTrigger::from(RenameSession{"old", ""})}}});
    // Holds a single ended Codex app session and no undo entries, so the Desk's bar needs no
    // terminal here and an undo click finds nothing to replay.
    const Snapshot appOnly = testing::snapshotWith({ended("app", Agent::codexApp)}, {"app"});
    // The expected answers of the three checks for one trigger. The two opening flags are
    // independent: reopening a Codex app session together with a terminal one sets both.
    struct Case {
        AnyTrigger trigger;
        // A pointer to one of the two snapshots above, which outlive the table.
        const Snapshot* in;
        bool terminal;  // opens a terminal
        bool app;       // opens a Codex app chat
        // Defaults to false so that the rows about opening can leave it out; a chat brought
        // forward is already running and therefore doesn't count as opened.
        bool focus = false;  // brings a running Codex app chat forward
    };
    const Case cases[] = {
        {NewSessionFrom{"live", "n1", Agent::claude, std::nullopt, true}, &snapshot, true, false},
        {NewSessionInProject{"Work", "/src", "n2", Agent::codex, std::nullopt}, &snapshot, true, false},
        {BranchSession{"live", "n3"}, &snapshot, true, false},
        {ReopenSessions{{"old"}}, &snapshot, true, false},
        {ReopenSessions{{"app", "old"}}, &snapshot, true, true},  // one alert for the whole action
        {ReopenSessions{{"app"}}, &snapshot, false, true},         // a Codex app session opens its link
        {ReopenSessions{{"live"}}, &snapshot, false, false},        // an undone close rides along
        {ReopenSessions{{"again", "gone"}}, &snapshot, false, false},  // already reopening, and unknown
        {RunPlaceBar{PlaceID::desk}, &snapshot, true, true},
        {RunPlaceBar{PlaceID::desk}, &appOnly, false, true},
        {RunPlaceBar{PlaceID("bin")}, &snapshot, false, false},
        {RenameSession{"old", "x"}, &snapshot, false, false},
        // An undo replays its reopen inside the engine, past this check: it is asked here.
        {UndoClick{1}, &snapshot, true, false},
        {UndoClick{2}, &snapshot, true, false},  // still being closed: reopened once gone
        {UndoClick{3}, &snapshot, false, false},  // never closed, and unknown
        {UndoClick{4}, &snapshot, false, true},
        {UndoClick{5}, &snapshot, false, true},
        {UndoClick{6}, &snapshot, false, false},  // reopens nothing
        {UndoClick{std::nullopt}, &snapshot, false, false},  // the last entry
        {UndoClick{9}, &snapshot, false, false},             // no such entry
        {UndoClick{std::nullopt}, &appOnly, false, false},
        // A click on a row: only a running Codex app chat's opens its link.
        {FocusSession{"appClosing"}, &snapshot, false, false, true},
        {FocusSession{"live"}, &snapshot, false, false, false},
        {FocusSession{"app"}, &snapshot, false, false, false},  // ended: a click does not open it
        {FocusSession{"gone"}, &snapshot, false, false, false},
    };
    for (const Case& c : cases) {
        // The trigger's JSON is added to a failure, since the loop would otherwise not tell which
        // row of the table broke.
        EXPECT_EQ(NoTerminal::opens(c.trigger, *c.in), c.terminal) << c.trigger.toJson().dump();
        EXPECT_EQ(NoCodexApp::opens(c.trigger, *c.in), c.app) << c.trigger.toJson().dump();
        EXPECT_EQ(NoCodexApp::focuses(c.trigger, *c.in), c.focus) << c.trigger.toJson().dump();
    }
    const Alert alert = NoTerminal::alert();
    EXPECT_EQ(alert.message, "Brindlecove can't open a terminal on this computer");
    EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
    const Alert app = NoCodexApp::alert();
    EXPECT_EQ(app.message, "Brindlecove can't open the Codex app on this computer");
    EXPECT_EQ(app.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(NoCodexApp::alert(true).message, app.message);
    // The title is the same for a chat that already runs, but the explanation has to differ.
    EXPECT_NE(NoCodexApp::alert(true).informative, app.informative);  // the chat runs: nothing to wait for

    // Where nothing opens the session log or the kept transcripts, the alert says where they are.
    const Alert log = NoOpener::alert(NoOpener::What::sessionLog, "/hud/sessions.html");
    EXPECT_EQ(log.message, "Brindlecove can't open the session log on this computer");
    EXPECT_NE(log.informative.find("/hud/sessions.html"), std::string::npos);
    const Alert kept = NoOpener::alert(NoOpener::What::keptTranscripts, "/hud/kept");
    EXPECT_EQ(kept.message, "Brindlecove can't open the kept transcripts on this computer");
    EXPECT_NE(kept.informative.find("/hud/kept"), std::string::npos);
    const Alert link = NoOpener::alert(NoOpener::What::link, "https://example.com/a");
    EXPECT_EQ(link.message, "Brindlecove can't open the link on this computer");
    // The searched text includes the full stop, so the link must appear unshortened and at the end
    // of a sentence.
    EXPECT_NE(link.informative.find("https://example.com/a."), std::string::npos);
}

TEST(PromptsTest, ProblemAlerts) {
    const Alert noFlow = Problems::alert(Problem::rejected(Rejection::noFlow("MoveSession")));
    EXPECT_EQ(noFlow.message, "Nothing handles that yet");
    EXPECT_EQ(noFlow.informative, "No flow for MoveSession (a wiring bug).");
    // The alert names no buttons of its own here, so a Dialogs implementation has to cope with an
    // empty list.
    EXPECT_TRUE(noFlow.buttons.empty());
    const Alert noTarget = Problems::alert(Problem::failed(StepFailure::noTarget("Settle")));
    EXPECT_EQ(noTarget.message, "That didn't run");
    EXPECT_EQ(noTarget.informative, "No subsystem runs Settle (a wiring bug).");
    // No kind is given, so the default applies and the alert speaks of changes in general. The two
    // cases further down name history and listing, which select other titles and explanations.
    const Alert unsaved = Problems::alert(Problem::unsaved(Unsaved{"/hud/state/ledger.json", "Is a directory"}));
    EXPECT_EQ(unsaved.message, "Changes aren't being saved");
    // The path and the system's reason must stand together, the reason in parentheses right after
    // the path.
    EXPECT_NE(unsaved.informative.find("/hud/state/ledger.json (Is a directory)"), std::string::npos);
    const Alert unarchived = Problems::alert(
        Problem::unsaved(Unsaved{"/hud/history/a.json", "Not a directory", Unsaved::What::history}));
    EXPECT_EQ(unarchived.message, "A session couldn't be moved to the history");
    EXPECT_EQ(unarchived.informative,
              "Brindlecove can't write /hud/history/a.json (Not a directory). The session stays listed as "
              "running until it can.");
    const Alert unlisted = Problems::alert(
        Problem::unsaved(Unsaved{"/hud/sessions", "too many open files", Unsaved::What::listing}));
    EXPECT_EQ(unlisted.message, "Brindlecove can't read its data folder");
    EXPECT_EQ(unlisted.informative,
              "It can't list /hud/sessions (too many open files), so ended sessions stay listed and new ones "
              "don't appear until it can. It tries again every few seconds.");
}

TEST(PromptsTest, ToolsPrompt_SaysWhatTheLogNeedsAndOffersNoInstall) {
    ScriptedDialogs dialogs;
    // Presses the first button, which would mean yes in confirm. Here it is just OK, so install
    // still has to answer false.
    dialogs.answers = {{0, 0, ""}};
    EXPECT_FALSE(ToolsPrompt::install(dialogs));
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].message, "The session log needs python3");
    EXPECT_EQ(dialogs.alerts[0].buttons, (std::vector<std::string>{"OK"}));
}

TEST(PromptsTest, Headless_DeclinesEverything) {
    testing::HUDRig rig;
    // Needs no script: with these dialogs each question below has to come out as declined, even
    // the group folder with a recent one on offer.
    HeadlessDialogs dialogs;
    Prompts prompts(dialogs);
    EXPECT_FALSE(prompts.confirm("t", "x", "Delete"));
    EXPECT_FALSE(prompts.folder());
    EXPECT_FALSE(prompts.groupFolder("web", {"/srv/api"}, home));
    prompts.rename(testing::record("s1"), rig.hud);
    EXPECT_TRUE(rig.sent.empty());
    EXPECT_FALSE(ToolsPrompt::install(dialogs));
    // Nothing is asserted afterwards; the call only has to return without anyone there to press a
    // button.
    Problems::show(dialogs, Problem::rejected(Rejection::noFlow("X")));  // the single OK
}

TEST(PromptRulesTest, TrimmedAndHomeAbbreviated) {
    EXPECT_EQ(PromptRules::trimmed("  a b \t"), "a b");
    EXPECT_EQ(PromptRules::trimmed(" \t "), "");
    // Only spaces and tabs are trimmed; line breaks at the ends stay.
    EXPECT_EQ(PromptRules::trimmed("\na\n"), "\na\n");
    EXPECT_EQ(home("/Users/ann/code"), "~/code");
    EXPECT_EQ(home("/Users/ann"), "~");
    // The home path must end at a folder boundary. A plain prefix test would turn this path into
    // "~a/code".
    EXPECT_EQ(home("/Users/anna/code"), "/Users/anna/code");
    // The home path counts only at the start, not further inside a path.
    EXPECT_EQ(home("/srv/Users/ann"), "/srv/Users/ann");
    EXPECT_EQ(PromptRules::homeAbbreviated("/Users/ann/x", "/Users/ann/"), "~x");
}

}  // namespace
}  // namespace brindlecove
