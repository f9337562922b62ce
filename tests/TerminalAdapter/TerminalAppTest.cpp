/*
 * Checks the host for Apple's Terminal from both sides: the exact AppleScript it sends and what it
 * makes of the replies. The script builders and the reply parser are static, so they are tested
 * without a host. The remaining tests put a recording runner under the host, queue a reply, call
 * one method and compare the scripts that reached the runner with the builders' output. A change
 * to a script therefore has to be made in its fixture as well.
 */
#include "TerminalAdapter/TerminalApp.h"

#include <gtest/gtest.h>

#include "ScriptFixtures.h"
#include "support/TerminalAdapterFakes.h"

namespace brindlecove {
namespace {

using testing::expectedScript;
using testing::RecordingScriptRunner;

// Quotes and backslashes are here on purpose: each has to arrive escaped in the generated script,
// in the commands as well as in the tty names below.
const std::vector<std::string> kThreeCommands = {R"(cd '/tmp/a "b"' && claude)", R"(echo back\slash)",
                                                 "codex resume 9"};
const std::vector<std::string> kOddTtys = {"/dev/ttys003", R"(odd"tty\)"};

TEST(TerminalApp, Identity) {
    RecordingScriptRunner runner;
    TerminalApp terminal(runner);
    const TerminalHost& host = terminal;
    EXPECT_EQ(host.bundleID(), "com.apple.Terminal");
    EXPECT_EQ(host.name(), "Terminal");
    EXPECT_EQ(host.termProgram(), "Apple_Terminal");
    // Each capability is an interface of its own, found by casting the host, so dropping one of
    // these bases would still compile elsewhere but make the cast give null.
    EXPECT_NE(dynamic_cast<const TabListing*>(&host), nullptr);
    EXPECT_NE(dynamic_cast<const TabFocusing*>(&host), nullptr);
    EXPECT_NE(dynamic_cast<const TabClosing*>(&host), nullptr);
    EXPECT_NE(dynamic_cast<const TabOpening*>(&host), nullptr);
}

TEST(TerminalApp, ScriptsAreSentExactly) {
    struct Case {
        const char* fixture;
        std::optional<std::string> script;
    };
    const Case cases[] = {
        {"terminal-scan.applescript", TerminalApp::scanScript()},
        {"terminal-exit.applescript", TerminalApp::exitScript("/dev/ttys003")},
        {"terminal-focus.applescript", TerminalApp::focusScript(R"(/dev/ttys0"1\)")},
        // One command: no new-tab block in the first branch (an empty line), one in the second.
        {"terminal-open-one.applescript", TerminalApp::openScript({"claude --resume 5f1c"}, WindowTarget{})},
        // Three commands: two blocks and three; window id and ttys inserted, odd texts escaped.
        {"terminal-open-three.applescript",
         TerminalApp::openScript(kThreeCommands, WindowTarget{12, kOddTtys})},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.script) << c.fixture;
        EXPECT_EQ(*c.script, expectedScript(c.fixture)) << c.fixture;
    }
    // No commands means no script, even when the target already names a window and a tty.
    EXPECT_EQ(TerminalApp::openScript({}, WindowTarget{3, {"/dev/ttys001"}}), std::nullopt);
}

// The first line of a reply is the tty in front; each later line holds tty, busy flag and title.
// In the first case B arrives idle with X and takes the first place, C takes the second, and then
// the busy B row replaces X with Y without moving, giving B, C. After a busy row has been
// accepted, further rows for that tty change nothing. A busy row with an empty title is skipped
// before it can claim the tty, so a later one can still win.
TEST(TabReply, OneTabPerTtyFirstBusyRowWins) {
    struct Case {
        const char* what;
        std::string reply;
        TabList expected;
    };
    const Case cases[] = {
        {"a later busy row replaces an idle one at its place",
         "A\nB\tfalse\tX\nC\tfalse\tZ\nB\ttrue\tY\n",
         {{{"B", "Y"}, {"C", "Z"}}, "A"}},
        {"a busy row without a title, and a row of two fields, are skipped",
         "A\nB\ttrue\t\nC\ttrue\nD\tfalse\tW\n",
         {{{"D", "W"}}, "A"}},
        {"two idle rows: the first stays", "A\nB\tfalse\tfirst\nB\tfalse\tsecond\n", {{{"B", "first"}}, "A"}},
        {"a busy row after a busy one is ignored",
         "A\nB\ttrue\tfirst\nB\ttrue\tsecond\n",
         {{{"B", "first"}}, "A"}},
        {"a skipped busy row does not count as taken",
         "A\nB\ttrue\t\nB\tfalse\tidle\nB\ttrue\tbusy\n",
         {{{"B", "busy"}}, "A"}},
        {"a title holding a tab stays whole", "A\nB\ttrue\tleft\tright\n", {{{"B", "left\tright"}}, "A"}},
        {"busy is exactly true",
         "A\nB\tfalse\tidle\nB\tTrue\tother\nB\tyes\tthird\n",
         {{{"B", "idle"}}, "A"}},
        {"an empty first line gives an empty front", "\nB\tfalse\tX\n", {{{"B", "X"}}, ""}},
        {"an empty reply", "", {{}, ""}},
        {"only a front line", "/dev/ttys009", {{}, "/dev/ttys009"}},
        {"Terminal's own form",
         "/dev/ttys003\n/dev/ttys001\tfalse\t\u2733 Claude Code\n/dev/ttys003\ttrue\t\u2802 Fixing tests\n\n",
         {{{"/dev/ttys001", "\u2733 Claude Code"}, {"/dev/ttys003", "\u2802 Fixing tests"}}, "/dev/ttys003"}},
    };
    for (const Case& c : cases) EXPECT_EQ(TabReply::parse(c.reply), c.expected) << c.what;
}

TEST(TerminalApp, TabsParseTheScanReply) {
    RecordingScriptRunner runner;
    TerminalApp terminal(runner);
    // Only one reply is queued, so the first call below parses it and the second finds none, which
    // stands for a failed run.
    runner.reply("A\nB\tfalse\tX\nB\ttrue\tY\n");
    EXPECT_EQ(terminal.tabs(), (TabList{{{"B", "Y"}}, "A"}));
    // A failed run: no tabs, no front.
    EXPECT_EQ(terminal.tabs(), TabList{});
    // The script is expected twice: each call scans again, and an earlier listing is not handed
    // out when a scan fails.
    EXPECT_EQ(runner.ran(), (std::vector<std::string>(2, TerminalApp::scanScript())));
}

TEST(TerminalApp, OpenAnswersTheWindowId) {
    struct Case {
        std::optional<std::string> answer;
        std::optional<std::int64_t> id;
    };
    // A run that fails and an answer that is no number look the same to the caller: no window id.
    const Case cases[] = {
        {"  42\n", 42}, {"-3", -3}, {"abc", std::nullopt}, {"", std::nullopt}, {std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        // A fresh runner for each case keeps the list of scripts to exactly one entry, so a
        // second, unwanted run would show.
        RecordingScriptRunner runner;
        runner.reply(c.answer);
        EXPECT_EQ(TerminalApp(runner).open({"claude"}, WindowTarget{}), c.id) << c.answer.value_or("<none>");
        EXPECT_EQ(runner.ran(),
                  std::vector<std::string>{*TerminalApp::openScript({"claude"}, WindowTarget{})});
    }
    // No command lines: no script at all.
    RecordingScriptRunner runner;
    EXPECT_EQ(TerminalApp(runner).open({}, WindowTarget{7, {}}), std::nullopt);
    EXPECT_TRUE(runner.ran().empty());
}

// The runner keeps two lists, one for each way of sending. Comparing both in full shows that focus
// does not go the way of exit, nor the reverse, and that neither script is sent twice.
TEST(TerminalApp, FocusQueuesAndExitRuns) {
    RecordingScriptRunner runner;
    TerminalApp terminal(runner);
    terminal.focus("/dev/ttys003");
    terminal.exit("/dev/ttys004");
    EXPECT_EQ(runner.latest(), std::vector<std::string>{TerminalApp::focusScript("/dev/ttys003")});
    EXPECT_EQ(runner.ran(), std::vector<std::string>{TerminalApp::exitScript("/dev/ttys004")});
}

}  // namespace
}  // namespace brindlecove
