/*
 * Checks the adapter that gets a model's reply by running the claude command line tool. The shape
 * tests call its static functions for arguments, environment, folder and reply parsing without
 * starting a process. The run tests place a shell script named claude in a temporary home, go
 * through the real launch with ask and then read what the script wrote down. A ModelReply holds an
 * answer, a problem or neither, and neither counts as silence, not as failure.
 */
#include "ModelAdapter/HaikuCLI.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "support/CompanionTempFolder.h"

namespace brindlecove {
namespace {

using testing::CompanionTempFolder;
using testing::readWholeFile;

// The system prompt is one argument, with its line break, dash and quotes unchanged, so no shell
// quoting is applied. The user's message is not among the arguments; it travels on standard input.
TEST(HaikuCLIShape, ArgumentsCarryTheSystemPromptOnly) {
    EXPECT_EQ(HaikuCLI::arguments("be brief\n-x \"q\""),
              (std::vector<std::string>{"claude", "-p", "--model", "haiku", "--output-format", "json",
                                        "--max-turns", "1", "--strict-mcp-config", "--system-prompt",
                                        "be brief\n-x \"q\""}));
}

TEST(HaikuCLIShape, EnvironmentWidensPathAndSkipsTheHook) {
    Environment given{{"PATH", "/usr/bin:/sbin"}, {"HOME", "/Users/dev"}, {"HUD_SKIP", "0"}, {"LANG", "C"}};
    // Three folders go in front of the given PATH and HUD_SKIP changes from 0 to 1, while the
    // other variables pass through.
    EXPECT_EQ(HaikuCLI::environment(given, "/Users/dev"),
              (Environment{{"PATH", "/opt/homebrew/bin:/usr/local/bin:/Users/dev/.local/bin:/usr/bin:/sbin"},
                           {"HOME", "/Users/dev"},
                           {"HUD_SKIP", "1"},
                           {"LANG", "C"}}));
    // Without a PATH the three folders are followed by /usr/bin:/bin. A missing HOME is not filled
    // in from the second argument.
    EXPECT_EQ(HaikuCLI::environment({}, "/h"),
              (Environment{{"PATH", "/opt/homebrew/bin:/usr/local/bin:/h/.local/bin:/usr/bin:/bin"},
                           {"HUD_SKIP", "1"}}));
    EXPECT_EQ(HaikuCLI::folder("/Users/dev"), "/Users/dev/.claude/hud/companion");
}

TEST(HaikuCLIShape, ReplyReadsTheResult) {
    struct Case {
        const char* output;
        int status;
        ModelReply want;
    };
    // With exit 0, a JSON object that has no text in "result" means silence, while output that is
    // not a JSON object is a problem. With any other status here the reply is a problem, even
    // where the output carries a result text.
    const std::vector<Case> cases = {
        {R"({"type":"result","subtype":"success","is_error":false,"result":"{\"speak\": false}","session_id":"s"})",
         0,
         {"{\"speak\": false}", std::nullopt}},
        {R"({"type":"result","subtype":"error_max_turns","is_error":true,"session_id":"s"})", 0, {}},
        {R"({"type":"result","result":42})", 0, {}},
        {"not json", 0, {std::nullopt, "The claude CLI didn't answer (exit 0)."}},
        {R"(["result"])", 0, {std::nullopt, "The claude CLI didn't answer (exit 0)."}},
        {"", 0, {std::nullopt, "The claude CLI didn't answer (exit 0)."}},
        {R"({"type":"result","is_error":true,"result":"Invalid API key"})",
         1,
         {std::nullopt, "The claude CLI didn't answer (exit 1)."}},
        {"", 127, {std::nullopt, "The claude CLI didn't answer (exit 127)."}},
        {"", 15, {std::nullopt, "The claude CLI didn't answer (exit 15)."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(HaikuCLI::reply(c.output, c.status), c.want);
    }
}

// Runs against a stand-in `claude` in a temporary home's .local/bin, found
// through the widened PATH as the real one would be.
class HaikuCLIRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Both folders come before the home's .local/bin in the widened PATH, so a claude
        // installed there would run in place of the script. A skip in SetUp also keeps the test
        // body from running.
        for (const char* shadow : {"/opt/homebrew/bin/claude", "/usr/local/bin/claude"})
            if (::access(shadow, X_OK) == 0) GTEST_SKIP() << shadow << " would be found before the stand-in";
        home = home_.path().string();
    }

    // A fake claude whose body is `script` (sh); it sees its folder as $OUT.
    void standIn(const std::string& script) {
        std::filesystem::create_directories(home_.path() / ".local/bin");
        // A test may call this several times; the new script takes the place of the one before.
        // The script has to be executable, or it could not be launched.
        std::string path = home_.write(".local/bin/claude", "#!/bin/sh\nOUT='" + home + "'\n" + script);
        ::chmod(path.c_str(), 0755);
    }

    // PATH gives the script its basic tools, such as cat and sleep. KEEP is there to show that
    // unrelated variables reach the process.
    HaikuCLI cli(double timeout = 20) {
        return HaikuCLI(HaikuCLI::Setup{
            home, Environment{{"PATH", "/usr/bin:/bin"}, {"HOME", home}, {"KEEP", "me"}}, timeout});
    }

    // The completion writes to locals by reference. That works only because ask calls it before
    // returning; a later call would write to variables that no longer exist.
    static ModelReply ask(HaikuCLI model, const std::string& user = "the user message") {
        ModelReply reply;
        int calls = 0;
        model.ask("the system prompt", user,
                  [&](std::optional<std::string> answer, std::optional<std::string> problem) {
                      ++calls;
                      reply = {std::move(answer), std::move(problem)};
                  });
        EXPECT_EQ(calls, 1);  // before ask returned
        return reply;
    }

    CompanionTempFolder home_;
    std::string home;
};

TEST_F(HaikuCLIRun, AnswerComesFromTheResult) {
    standIn(R"(cat > "$OUT/stdin"
printf '%s\n' "$@" > "$OUT/args"
printf '%s|%s|%s\n' "$HUD_SKIP" "$PATH" "$KEEP" > "$OUT/env"
pwd > "$OUT/pwd"
echo '{"type":"result","subtype":"success","is_error":false,"result":"{\"speak\": true, \"line\": \"PR #56 is ready to merge.\"}","session_id":"abc","total_cost_usd":0.0012}'
)");
    // A shell would expand $HOME and the backticks, and an argument parser would take -p for an
    // option. On standard input the text must arrive byte for byte.
    std::string user = "-p \"quoted\" $HOME `x`\nsecond line\n";
    EXPECT_EQ(ask(cli(), user),
              (ModelReply{"{\"speak\": true, \"line\": \"PR #56 is ready to merge.\"}", std::nullopt}));
    EXPECT_EQ(readWholeFile(home + "/stdin"), user);
    // "$@" leaves out the program's own name, so the list starts at -p and not at claude.
    EXPECT_EQ(
        readWholeFile(home + "/args"),
        "-p\n--model\nhaiku\n--output-format\njson\n--max-turns\n1\n--strict-mcp-config\n--system-prompt\n"
        "the system prompt\n");
    EXPECT_EQ(readWholeFile(home + "/env"),
              "1|/opt/homebrew/bin:/usr/local/bin:" + home + "/.local/bin:/usr/bin:/bin|me\n");
    // The process runs in the companion folder, which standIn did not create. The mask below
    // removes the file type bits and leaves the permissions, which must be for the owner only.
    EXPECT_EQ(readWholeFile(home + "/pwd"), home + "/.claude/hud/companion\n");
    struct stat info {};
    ASSERT_EQ(::stat((home + "/.claude/hud/companion").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(HaikuCLIRun, FailedRunsAreProblemsAndEmptyResultsSilence) {
    // The exit status decides: the result text is not passed on, and the problem names just the
    // code.
    standIn(
        "cat >/dev/null\necho '{\"type\":\"result\",\"is_error\":true,\"result\":\"Invalid API key\"}'\nexit "
        "1\n");
    EXPECT_EQ(ask(cli()), (ModelReply{std::nullopt, "The claude CLI didn't answer (exit 1)."}));

    standIn(
        "cat >/dev/null\necho '{\"type\":\"result\",\"subtype\":\"error_max_turns\",\"is_error\":true}'\n");
    EXPECT_EQ(ask(cli()), ModelReply{});

    standIn("cat >/dev/null\necho 'Error: something went wrong'\n");
    EXPECT_EQ(ask(cli()), (ModelReply{std::nullopt, "The claude CLI didn't answer (exit 0)."}));
}

TEST_F(HaikuCLIRun, MissingClaudeIsEnvsExit127) {
    // No script was placed, so env finds no claude and exits with 127, its usual status for a
    // command that was not found.
    EXPECT_EQ(ask(cli()), (ModelReply{std::nullopt, "The claude CLI didn't answer (exit 127)."}));
}

TEST_F(HaikuCLIRun, RunPastTheDeadlineIsStopped) {
    // The script would take 30 seconds and the deadline is 0.5. Finishing in under 10 shows that
    // the run was stopped and not waited for; 15 is the number of SIGTERM.
    standIn("cat >/dev/null\nsleep 30\necho '{\"result\":\"late\"}'\n");
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(ask(cli(0.5)), (ModelReply{std::nullopt, "The claude CLI didn't answer (exit 15)."}));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST_F(HaikuCLIRun, UnlaunchableEnvIsReported) {
    HaikuCLI::Setup setup{home, Environment{{"PATH", "/usr/bin:/bin"}}, 5};
    // Here env itself is missing, so there is no exit status to report and the problem has a text
    // of its own.
    setup.env = home + "/no-such-env";
    EXPECT_EQ(ask(HaikuCLI(setup)), (ModelReply{std::nullopt, "Couldn't run the claude CLI."}));
}

}  // namespace
}  // namespace brindlecove
