/*
 * Tests ITermApp: the exact text of its scripts, how it reads their replies, and how one scan
 * serves later calls. tabs() runs a listing script, which gives the front tty and a row for each
 * session, and then a title script for the sessions that are new or renamed. Titles are cached and
 * panes recorded, and focus() and exit() use those panes to address a session.
 * RecordingScriptRunner hands out queued replies and keeps what was run, so replies must be queued
 * in the order in which the scripts will run.
 */
#include "TerminalAdapter/ITermApp.h"

#include <gtest/gtest.h>

#include "ScriptFixtures.h"
#include "support/TerminalAdapterFakes.h"

namespace brindlecove {
namespace {

using testing::expectedScript;
using testing::RecordingScriptRunner;
using Pane = ITermApp::Pane;
using Row = ITermApp::Row;

// The action lines focus() is expected to send, kept in one place so that the builder tests and
// the focus tests compare with the same text.
const std::string kFocusAction = "select s\nselect t\nselect w\nactivate";

TEST(ITermApp, Identity) {
    RecordingScriptRunner runner;
    ITermApp iterm(runner);
    const TerminalHost& host = iterm;
    EXPECT_EQ(host.bundleID(), "com.googlecode.iterm2");
    EXPECT_EQ(host.name(), "iTerm");
    EXPECT_EQ(host.termProgram(), "iTerm.app");
    // The casts start from the base class, so they show that each ability can be found at run time
    // from a plain TerminalHost.
    EXPECT_NE(dynamic_cast<const TabListing*>(&host), nullptr);
    EXPECT_NE(dynamic_cast<const TabFocusing*>(&host), nullptr);
    EXPECT_NE(dynamic_cast<const TabClosing*>(&host), nullptr);
    EXPECT_NE(dynamic_cast<const TabOpening*>(&host), nullptr);
}

TEST(ITermApp, ScriptsAreSentExactly) {
    struct Case {
        const char* fixture;
        std::optional<std::string> script;
    };
    // Double quotes, single quotes and a backslash, so that the fixture also covers characters
    // that need escaping inside an AppleScript string.
    const std::vector<std::string> three = {R"(cd '/tmp/a "b"' && claude)", R"(echo back\slash)",
                                            "codex resume 9"};
    const Case cases[] = {
        {"iterm-scan.applescript", ITermApp::scanScript()},
        {"iterm-title-two.applescript", ITermApp::titleScript({{"/dev/ttys004", Pane{3, 2, "W0T1P0:AB-CD"}},
                                                               {"/dev/ttys005", Pane{-1, 1, "odd\"id"}}})},
        {"iterm-focus-pane.applescript",
         ITermApp::onSession("/dev/ttys007", Pane{41, 2, "5C0E-77"}, kFocusAction)},
        // No pane: an empty line in place of the pane block.
        {"iterm-exit-nopane.applescript",
         ITermApp::onSession("/dev/ttys0\"8", std::nullopt, "tell s to write text \"exit\"")},
        {"iterm-open-one.applescript", ITermApp::openScript({"claude"}, WindowTarget{})},
        {"iterm-open-three.applescript",
         ITermApp::openScript(three, WindowTarget{-5, {"/dev/ttys003", R"(odd"tty\)"}})},
    };
    for (const Case& c : cases) {
        // ASSERT, not EXPECT: the next line reads through the optional, so an empty one has to end
        // the test first.
        ASSERT_TRUE(c.script) << c.fixture;
        EXPECT_EQ(*c.script, expectedScript(c.fixture)) << c.fixture;
    }
    // Without a command there is no script to send, not an empty one.
    EXPECT_EQ(ITermApp::openScript({}, WindowTarget{}), std::nullopt);
}

TEST(ITermApp, ActionLinesDropEmptyLines) {
    const std::string packed = ITermApp::onSession("/dev/ttys007", Pane{41, 2, "5C0E-77"}, kFocusAction);
    // The empty line at the start, the one in the middle and the line feed at the end must leave
    // no trace in the script.
    EXPECT_EQ(ITermApp::onSession("/dev/ttys007", Pane{41, 2, "5C0E-77"},
                                  "\nselect s\n\nselect t\nselect w\nactivate\n"),
              packed);
}

TEST(ITermApp, ParseListTakesOnlyWellFormedRows) {
    struct Case {
        const char* what;
        std::string reply;
        ITermApp::Listing expected;
    };
    // A reply holds the front tty on its first line, which may be empty, then rows of window, tab,
    // session id, tty and name with tabs between them. The name comes last, so further tabs belong
    // to it. In the second case four rows fall out, for x, for 1.5, for the empty session id and
    // for the empty tty, while -2 and +3 show that a sign is accepted.
    const Case cases[] = {
        {"rows in order, an empty name taken",
         "/dev/ttys004\n11\t1\tA-1\t/dev/ttys004\tclaude\n11\t2\tB-2\t/dev/ttys005\t\n",
         {"/dev/ttys004",
          {Row{Pane{11, 1, "A-1"}, "/dev/ttys004", "claude"}, Row{Pane{11, 2, "B-2"}, "/dev/ttys005", ""}}}},
        {"window or tab not an integer, empty session id or tty: skipped",
         "\nx\t1\tA\t/dev/ttys001\tn\n1\t1.5\tA\t/dev/ttys001\tn\n1\t1\t\t/dev/ttys001\tn\n1\t1\tA\t\tn\n"
         "-2\t+3\tS\t/dev/ttys002\tok\n",
         {"", {Row{Pane{-2, 3, "S"}, "/dev/ttys002", "ok"}}}},
        {"four fields skipped; a name holding tabs stays whole",
         "F\n1\t1\tA\t/dev/ttys001\n1\t1\tA\t/dev/ttys001\tname\twith\ttabs\n",
         {"F", {Row{Pane{1, 1, "A"}, "/dev/ttys001", "name\twith\ttabs"}}}},
        {"an empty reply", "", {"", {}}},
    };
    for (const Case& c : cases) EXPECT_EQ(ITermApp::parseList(c.reply), c.expected) << c.what;
}

TEST(ITermApp, ParseTitlesSplitsAtTheFirstTab) {
    using Titles = std::map<std::string, std::string>;
    // The blank line and the line without a tab are dropped, /dev/ttys003 keeps an empty title,
    // and of the two lines for /dev/ttys001 the later one wins.
    EXPECT_EQ(ITermApp::parseTitles("/dev/ttys001\tone\n\n/dev/ttys002\ttwo\tparts\nno tab here\n"
                                    "/dev/ttys003\t\n/dev/ttys001\tlater\n"),
              (Titles{{"/dev/ttys001", "later"}, {"/dev/ttys002", "two\tparts"}, {"/dev/ttys003", ""}}));
    EXPECT_EQ(ITermApp::parseTitles(""), Titles{});
}

// Scan replies for two sessions in one window.
std::string listReply(const std::string& nameA, const std::string& nameB) {
    // Both rows share window 7 and differ in tab, session id and tty; the first session's tty is
    // also the front one.
    return "/dev/ttys004\n7\t1\tS-A\t/dev/ttys004\t" + nameA + "\n7\t2\tS-B\t/dev/ttys005\t" + nameB + "\n";
}

TEST(ITermApp, TitlesAreReadOnlyForNewOrRenamedSessions) {
    RecordingScriptRunner runner;
    ITermApp iterm(runner);

    // First scan: both sessions are new, one title script for both.
    runner.reply(listReply("claude", "zsh"));
    runner.reply("/dev/ttys004\t\u2733 Claude Code\n/dev/ttys005\tzsh\n");
    // A tab shows the text from the title script, not the session name in the listing, which here
    // is just claude.
    EXPECT_EQ(iterm.tabs(),
              (TabList{{{"/dev/ttys004", "\u2733 Claude Code"}, {"/dev/ttys005", "zsh"}}, "/dev/ttys004"}));
    EXPECT_EQ(runner.ran().back(), ITermApp::titleScript({{"/dev/ttys004", Pane{7, 1, "S-A"}},
                                                          {"/dev/ttys005", Pane{7, 2, "S-B"}}}));

    // Same names: one script only, cached titles.
    runner.reply(listReply("claude", "zsh"));
    EXPECT_EQ(iterm.tabs(),
              (TabList{{{"/dev/ttys004", "\u2733 Claude Code"}, {"/dev/ttys005", "zsh"}}, "/dev/ttys004"}));
    // Two scripts from the first scan and one listing make 3; a needless title script would make
    // 4.
    EXPECT_EQ(runner.ran().size(), 3u);

    // One name changed: only that session is addressed, and its new title reported.
    runner.reply(listReply("claude", "vim"));
    runner.reply("/dev/ttys005\tvim notes.md\n");
    EXPECT_EQ(iterm.tabs(),
              (TabList{{{"/dev/ttys004", "\u2733 Claude Code"}, {"/dev/ttys005", "vim notes.md"}},
                       "/dev/ttys004"}));
    EXPECT_EQ(runner.ran().back(), ITermApp::titleScript({{"/dev/ttys005", Pane{7, 2, "S-B"}}}));
    // The third scan adds a listing and a title script to the 3 before it.
    EXPECT_EQ(runner.ran().size(), 5u);
}

TEST(ITermApp, FailedTitleScriptIsTriedAgainNextScan) {
    RecordingScriptRunner runner;
    ITermApp iterm(runner);
    runner.reply(listReply("claude", "zsh"));
    // The listing succeeds and the title script after it fails.
    runner.reply(std::nullopt);
    // No titles: no tabs, but the panes are recorded.
    EXPECT_EQ(iterm.tabs(), (TabList{{}, "/dev/ttys004"}));
    EXPECT_EQ(iterm.panes().pane("/dev/ttys005"), (Pane{7, 2, "S-B"}));

    runner.reply(listReply("claude", "zsh"));
    runner.reply("/dev/ttys004\tClaude\n");
    // The reply names one of the two listed sessions; the other has no title and so gives no tab.
    EXPECT_EQ(iterm.tabs(), (TabList{{{"/dev/ttys004", "Claude"}}, "/dev/ttys004"}));
    // Two scripts for each scan. The names did not change, so the fourth script shows that a
    // failed title read does not mark the sessions as known.
    EXPECT_EQ(runner.ran().size(), 4u);
}

TEST(ITermApp, FailedScanChangesNothing) {
    RecordingScriptRunner runner;
    ITermApp iterm(runner);
    runner.reply(listReply("claude", "zsh"));
    runner.reply("/dev/ttys004\tClaude\n/dev/ttys005\tzsh\n");
    (void)iterm.tabs();
    runner.reply(std::nullopt);
    // A failed listing gives an empty result for this scan only; it is not taken to mean that all
    // sessions are gone, as the pane check below shows.
    EXPECT_EQ(iterm.tabs(), TabList{});
    EXPECT_EQ(iterm.panes().pane("/dev/ttys004"), (Pane{7, 1, "S-A"}));
    // The cache survived: the next scan needs no title script.
    runner.reply(listReply("claude", "zsh"));
    EXPECT_EQ(iterm.tabs().tabs.size(), 2u);
    // Two scripts in the first scan, the failed listing and the good one make 4. A lost cache
    // would need a fifth.
    EXPECT_EQ(runner.ran().size(), 4u);
}

TEST(ITermApp, EmptyTitleGivesNoTabButKeepsThePane) {
    RecordingScriptRunner runner;
    ITermApp iterm(runner);
    runner.reply("\n7\t1\tS-A\t/dev/ttys004\t\n");
    runner.reply("/dev/ttys004\t\n");
    // The empty first line means no front tty, so with no tab either the result equals a default
    // TabList.
    EXPECT_EQ(iterm.tabs(), TabList{});
    EXPECT_EQ(iterm.panes().pane("/dev/ttys004"), (Pane{7, 1, "S-A"}));
}

TEST(ITermApp, SameTtyTwiceKeepsTheFirstPaneAndOneTab) {
    RecordingScriptRunner runner;
    ITermApp iterm(runner);
    // The two rows differ in window, tab and session id, so a second row that replaced the first
    // would show in the pane check.
    runner.reply("\n7\t1\tS-A\t/dev/ttys004\tone\n9\t3\tS-Z\t/dev/ttys004\ttwo\n");
    runner.reply("/dev/ttys004\tTitle\n");
    EXPECT_EQ(iterm.tabs(), (TabList{{{"/dev/ttys004", "Title"}}, ""}));
    EXPECT_EQ(iterm.panes().pane("/dev/ttys004"), (Pane{7, 1, "S-A"}));
    // The first row's pane is where focus goes.
    iterm.focus("/dev/ttys004");
    EXPECT_EQ(runner.latest().back(), ITermApp::onSession("/dev/ttys004", Pane{7, 1, "S-A"}, kFocusAction));
}

TEST(ITermApp, FocusAndExitUseTheRecordedPane) {
    RecordingScriptRunner runner;
    ITermApp iterm(runner);
    ITermApp copy = iterm;  // copies share the pane table

    // Nothing recorded yet: no pane block.
    iterm.focus("/dev/ttys004");
    EXPECT_EQ(runner.latest().back(), ITermApp::onSession("/dev/ttys004", std::nullopt, kFocusAction));

    runner.reply(listReply("claude", "zsh"));
    runner.reply("/dev/ttys004\tClaude\n");
    (void)iterm.tabs();
    // The scan ran on iterm but the focus goes through copy: with a pane table of its own, the
    // copy would send the script without a pane block.
    copy.focus("/dev/ttys004");
    EXPECT_EQ(runner.latest().back(), ITermApp::onSession("/dev/ttys004", Pane{7, 1, "S-A"}, kFocusAction));
    // The scan got no title for /dev/ttys005 and so made no tab of it, but its pane was recorded
    // all the same. The exit script is looked up in ran(), not in latest(), where the focus
    // scripts are.
    copy.exit("/dev/ttys005");
    EXPECT_EQ(runner.ran().back(),
              ITermApp::onSession("/dev/ttys005", Pane{7, 2, "S-B"}, "tell s to write text \"exit\""));
}

TEST(ITermApp, OpenAnswersTheWindowId) {
    RecordingScriptRunner runner;
    ITermApp iterm(runner);
    runner.reply("\n  1234 \n");
    // White space around the number is ignored: a line feed, two spaces, 1234, a space and a line
    // feed give 1234.
    EXPECT_EQ(iterm.open({"claude"}, WindowTarget{5, {"/dev/ttys004"}}), 1234);
    EXPECT_EQ(runner.ran().back(), *ITermApp::openScript({"claude"}, WindowTarget{5, {"/dev/ttys004"}}));
    // AppleScript's text for an absent value is not a number, so open() answers nothing even
    // though the script ran.
    runner.reply("missing value");
    EXPECT_EQ(iterm.open({"claude"}, WindowTarget{}), std::nullopt);
    EXPECT_EQ(iterm.open({"claude"}, WindowTarget{}), std::nullopt);  // the run yields nothing
    EXPECT_EQ(iterm.open({}, WindowTarget{}), std::nullopt);
    // Four calls but three runs: the call without commands never reaches the runner.
    EXPECT_EQ(runner.ran().size(), 3u);
}

}  // namespace
}  // namespace brindlecove
