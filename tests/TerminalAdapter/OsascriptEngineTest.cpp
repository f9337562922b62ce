/*
 * Tests OsascriptEngine with a real child process: FakeOsascript, a shell script that saves what
 * it gets and prints a canned reply. The engine sends the script on standard input, takes the
 * output as the result, and answers nothing when the program fails, cannot be started or exceeds
 * the time limit. Some tests put AppleScript and a host on top, so that a call such as tabs() goes
 * down to the process and back.
 */
#include "TerminalAdapter/OsascriptEngine.h"

#include <gtest/gtest.h>

#include <chrono>

#include "FakeOsascript.h"
#include "ScriptFixtures.h"
#include "TerminalAdapter/ITermApp.h"
#include "TerminalAdapter/TerminalApp.h"

namespace brindlecove {
namespace {

using testing::FakeOsascript;

// The settings hold only the program's path, and the file goes when fake is destroyed, so fake has
// to outlive the engine.
OsascriptEngine engineFor(const FakeOsascript& fake, double timeLimit = 30) {
    return OsascriptEngine(OsascriptSettings{fake.program(), timeLimit});
}

TEST(OsascriptEngine, DefaultsToTheSystemProgramAndThirtySeconds) {
    EXPECT_EQ(OsascriptEngine().settings(), (OsascriptSettings{"/usr/bin/osascript", 30.0}));
}

TEST(OsascriptEngine, SendsTheScriptOnStandardInputOnly) {
    FakeOsascript fake;
    fake.reply("ok\n");
    // There is no line feed at the end, so one added on the way would show in got().
    const std::string script = "tell application \"Terminal\"\n  return \"a\\\"b\"\nend tell";
    EXPECT_EQ(engineFor(fake).execute(script), "ok");
    EXPECT_EQ(fake.got(), script);
    EXPECT_EQ(fake.arguments(), "0\n");
}

TEST(OsascriptEngine, StripsOnlyTheOneTrailingLineFeed) {
    struct Case {
        std::string printed;
        std::string result;
    };
    const Case cases[] = {
        {"42\n", "42"},
        {"front\nrow\n\n", "front\nrow\n"},  // the script's own last line feed stays
        {"\n", ""},
        {"", ""},  // a script without a result prints nothing
        {"no line feed", "no line feed"},
    };
    FakeOsascript fake;
    OsascriptEngine engine = engineFor(fake);
    for (const Case& c : cases) {
        fake.reply(c.printed);
        EXPECT_EQ(engine.execute("return x"), c.result) << c.printed;
    }
}

TEST(OsascriptEngine, FailuresAnswerNothing) {
    FakeOsascript fake;
    // There is output, but the exit status decides: the partial text must not come back as a
    // result.
    fake.reply("partial\n");
    fake.status(1);
    EXPECT_EQ(engineFor(fake).execute("syntax error("), std::nullopt);

    EXPECT_EQ(OsascriptEngine(OsascriptSettings{fake.program() + "-missing", 30}).execute("return 1"),
              std::nullopt);
}

TEST(OsascriptEngine, HungProgramIsEndedAtTheTimeLimit) {
    FakeOsascript fake;
    // The shell script replaces itself with sleep, so the process that hangs is the very one the
    // engine started.
    fake.hang(60);
    // The limit is 0.2 seconds and the sleep 60. The 30 seconds allowed below give a slow machine
    // room, yet still rule out that the sleep ran to its end.
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(engineFor(fake, 0.2).execute("delay 60"), std::nullopt);
    // Ended by the limit, not by the program finishing.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
}

TEST(OsascriptEngine, FailedRunLeavesTheRunnerFree) {
    FakeOsascript fake;
    AppleScript runner(std::make_shared<OsascriptEngine>(OsascriptSettings{fake.program(), 30}));
    fake.status(1);
    EXPECT_EQ(runner.run("syntax error("), std::nullopt);
    // The status stays in the folder from run to run, so it has to be set back to 0.
    fake.status(0);
    fake.reply("7\n");
    EXPECT_EQ(runner.run("return 7"), "7");
}

// The hosts over the real runner and launcher, against the stand-in program.
TEST(OsascriptEngine, TerminalScanThroughTheLauncher) {
    FakeOsascript fake;
    AppleScript runner(std::make_shared<OsascriptEngine>(OsascriptSettings{fake.program(), 30}));
    TerminalApp terminal(runner);
    // The front tty comes first, then the rows. The second row has an empty title and gives no
    // tab.
    fake.reply(
        "/dev/ttys003\n"
        "/dev/ttys003\ttrue\t\u2733 Claude Code\n"
        "/dev/ttys004\tfalse\t\n"
        "\n");
    TabList tabs = terminal.tabs();
    EXPECT_EQ(fake.got(), testing::expectedScript("terminal-scan.applescript"));
    EXPECT_EQ(tabs, (TabList{{{"/dev/ttys003", "\u2733 Claude Code"}}, "/dev/ttys003"}));

    // The canned reply is still in place, so the empty result below comes from the exit status
    // alone.
    fake.status(1);
    EXPECT_EQ(terminal.tabs(), TabList{});
}

TEST(OsascriptEngine, ITermOpenThroughTheLauncher) {
    FakeOsascript fake;
    AppleScript runner(std::make_shared<OsascriptEngine>(OsascriptSettings{fake.program(), 30}));
    ITermApp iterm(runner);
    // The engine takes off the line feed, and open() has to cope with the two spaces that are
    // left.
    fake.reply("  42\n");
    EXPECT_EQ(iterm.open({"claude"}, WindowTarget{}), 42);
    EXPECT_EQ(fake.got(), testing::expectedScript("iterm-open-one.applescript"));
}

}  // namespace
}  // namespace brindlecove
