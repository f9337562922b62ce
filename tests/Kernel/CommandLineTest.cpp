/*
 * Checks the shell lines that resume, fork and start an agent, first as exact text and then by
 * what a shell makes of them. The expected start lines are joined from pieces whose lengths have a
 * test of their own, and one codex line is spelled out whole as a cross-check. The `LineRun` tests
 * run the lines with sh in a scratch home, where small scripts named after the agents record their
 * arguments. The tests then read those records back and look at which files are left.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Kernel/Agent.h"
#include "Kernel/Json.h"
#include "support/ScratchFolder.h"

extern char** environ;

namespace brindlecove {
namespace {

namespace fs = std::filesystem;

constexpr const char* kId = "5f0c7e1a-93b2-4d8e-a1c4-2b7d9e6f0a13";

// The pieces of the start lines, each checked against its stated length so a
// slip in transcribing them here shows up on its own.
struct Piece {
    std::string_view text;
    // In bytes, as `text.size()` counts them; an edit to a piece has to change both.
    std::size_t length;
};
// Ends in a space because the id follows directly, without quotes.
constexpr Piece kClaudeHead{"claude --session-id ", 20};
// With the next two pieces this gives "$(cat 'P'; rm -f 'P')" for a prompt file P. The double
// quotes keep the prompt one argument, and the file is read before it is deleted.
constexpr Piece kClaudeCat{R"~( "$(cat )~", 8};
constexpr Piece kClaudeRm{"; rm -f ", 8};
constexpr Piece kClaudeTail{R"~()")~", 2};
// Leaves its double quote open; the id and the start of `kCodex3` complete the path of the live
// file in `f`.
constexpr Piece kCodex1{R"~(f="$HOME/.claude/hud/sessions/)~", 30};
// The script for the inner sh is in single quotes, so the outer shell leaves `$(tty)` and `$$`
// alone and the inner one fills them in. Set in front of `jq`, T and P go into its environment,
// where the filter reads them as `env.T` and `env.P`. The id comes next, inside escaped quotes.
constexpr Piece kCodex3{R"~(.json"; sh -c 'T=$(tty) P=$$ jq -nc "{session_id:\")~", 51};
constexpr Piece kCodex5{R"~(\",)~", 3};
// Environment values are text, so the pid goes through `tonumber` to become a JSON number.
constexpr Piece kCodex6{
    R"~(agent:\"codex\",starting:true,cwd:env.PWD,tty:env.T,pid:(env.P|tonumber),state:\"idle\",)~", 88};
// `floor` drops the fraction that jq's `now` carries, leaving whole seconds.
constexpr Piece kCodex7{
    R"~(detail:\"starting\",label:\"New Codex session\",since:(now|floor),started:(now|floor),)~", 86};
// After the closing single quote, `sh` becomes the script's `$0` and the live file its `$1`.
// Because of `exec`, codex takes over the inner shell's process, so the outer `rm` runs only once
// codex has ended.
constexpr Piece kCodex8Bare{R"~(updated:(now|floor)}" > "$1"; exec codex' sh "$f"; rm -f "$f")~", 61};
// Here the prompt file arrives as `$2`, so its quoted path goes right after this piece, and
// `kCodex10` then adds the removal of the live file.
constexpr Piece kCodex8Prompt{
    R"~(updated:(now|floor)}" > "$1"; exec codex "$(cat "$2"; rm -f "$2")"' sh "$f" )~", 76};
constexpr Piece kCodex10{R"~(; rm -f "$f")~", 12};

TEST(CommandLine, PiecesHaveTheirStatedLengths) {
    for (const Piece& p : {kClaudeHead, kClaudeCat, kClaudeRm, kClaudeTail, kCodex1, kCodex3, kCodex5,
                           kCodex6, kCodex7, kCodex8Bare, kCodex8Prompt, kCodex10})
        EXPECT_EQ(p.text.size(), p.length) << p.text;
}

std::string join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (auto p : parts) out += p;
    return out;
}

TEST(CommandLine, Quoting) {
    struct Case {
        const char* word;
        const char* expected;
    };
    // A single quote cannot be escaped inside single quotes, so each one closes the word, adds an
    // escaped quote and opens the word again: it's becomes 'it'\''s'. Other characters, a newline
    // among them, stay as they are.
    const Case cases[] = {
        {"", "''"},
        {"desk", "'desk'"},
        {"it's", "'it'\\''s'"},
        {"''", "''\\'''\\'''"},
        {"a b\n$HOME \\ \"x\" `y`", "'a b\n$HOME \\ \"x\" `y`'"},
    };
    for (const auto& c : cases) EXPECT_EQ(agent::quoted(c.word), c.expected) << c.word;
}

TEST(CommandLine, EveryLineByteForByte) {
    const std::string id = kId;
    const std::string prompt = "/tmp/brindlecove-prompt-1";
    const std::string oddPrompt = "/tmp/it's here";
    struct Case {
        const char* what;
        std::optional<std::string> line;
        std::optional<std::string> expected;
    };
    // An expected nullopt means that the agent has no such line: the app has none at all, and
    // codex cannot be forked. Resume and fork lines quote their ids, so odd ones are allowed
    // there.
    const Case cases[] = {
        {"claude resume", agent::resumeCommand(Agent::claude, "abc-1"), "claude --resume 'abc-1'"},
        {"codex resume", agent::resumeCommand(Agent::codex, "abc-1"), "codex resume 'abc-1'"},
        {"app resume", agent::resumeCommand(Agent::codexApp, "abc-1"), std::nullopt},
        {"claude resume, odd id", agent::resumeCommand(Agent::claude, "a b'c"),
         "claude --resume 'a b'\\''c'"},
        {"codex resume, odd id", agent::resumeCommand(Agent::codex, "x; rm -rf ~"),
         "codex resume 'x; rm -rf ~'"},
        {"claude fork", agent::forkCommand(Agent::claude, "new-2", "old-1"),
         "claude --resume 'old-1' --fork-session --session-id 'new-2'"},
        {"claude fork, odd ids", agent::forkCommand(Agent::claude, "n w", "o'd"),
         "claude --resume 'o'\\''d' --fork-session --session-id 'n w'"},
        {"codex fork", agent::forkCommand(Agent::codex, "new-2", "old-1"), std::nullopt},
        {"app fork", agent::forkCommand(Agent::codexApp, "new-2", "old-1"), std::nullopt},
        {"claude start", agent::startCommand(Agent::claude, id, std::nullopt), join({kClaudeHead.text, id})},
        {"claude start with prompt", agent::startCommand(Agent::claude, id, prompt),
         join({kClaudeHead.text, id, kClaudeCat.text, "'/tmp/brindlecove-prompt-1'", kClaudeRm.text,
               "'/tmp/brindlecove-prompt-1'", kClaudeTail.text})},
        {"claude start with quoted prompt", agent::startCommand(Agent::claude, id, oddPrompt),
         join({kClaudeHead.text, id, kClaudeCat.text, "'/tmp/it'\\''s here'", kClaudeRm.text,
               "'/tmp/it'\\''s here'", kClaudeTail.text})},
        {"codex start", agent::startCommand(Agent::codex, id, std::nullopt),
         join({kCodex1.text, id, kCodex3.text, id, kCodex5.text, kCodex6.text, kCodex7.text,
               kCodex8Bare.text})},
        {"codex start with prompt", agent::startCommand(Agent::codex, id, oddPrompt),
         join({kCodex1.text, id, kCodex3.text, id, kCodex5.text, kCodex6.text, kCodex7.text,
               kCodex8Prompt.text, "'/tmp/it'\\''s here'", kCodex10.text})},
        {"app start", agent::startCommand(Agent::codexApp, id, prompt), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.line, c.expected) << c.what;
        if (c.line) {
            // A terminal would take a newline as the end of a command and run the first part by
            // itself.
            EXPECT_EQ(c.line->find('\n'), std::string::npos) << c.what;
        }
    }
}

TEST(CommandLine, CodexStartLineWhole) {
    // The same line once more as one literal, the way it reaches a terminal.
    EXPECT_EQ(
        agent::startCommand(Agent::codex, "abc", std::nullopt),
        R"~(f="$HOME/.claude/hud/sessions/abc.json"; sh -c 'T=$(tty) P=$$ jq -nc "{session_id:\"abc\",)~"
        R"~(agent:\"codex\",starting:true,cwd:env.PWD,tty:env.T,pid:(env.P|tonumber),state:\"idle\",)~"
        R"~(detail:\"starting\",label:\"New Codex session\",since:(now|floor),started:(now|floor),)~"
        R"~(updated:(now|floor)}" > "$1"; exec codex' sh "$f"; rm -f "$f")~");
}

TEST(CommandLine, StartLinesRefuseIdsThatCouldBreakOut) {
    // Start lines set the id in unquoted; only the program's own ids get a line.
    for (const char* bad : {"a'b", "a b", "../x", "a/b", "$(id)", "a\"b", "a;b", "a\nb", "a\\b"}) {
        EXPECT_EQ(agent::startCommand(Agent::claude, bad, std::nullopt), std::nullopt) << bad;
        EXPECT_EQ(agent::startCommand(Agent::codex, bad, std::nullopt), std::nullopt) << bad;
    }
    // An empty id contains none of the refused characters and still gets a line.
    EXPECT_TRUE(agent::startCommand(Agent::codex, "", std::nullopt).has_value());
    // Letters, digits, underscore, dot and hyphen are all accepted.
    EXPECT_TRUE(agent::startCommand(Agent::claude, "A1_b.c-d", std::nullopt).has_value());
}

// Runs a line with sh in a scratch home whose bin folder holds stand-ins for
// the agents, so the lines are checked for what the shell makes of them.
class LineRun : public ::testing::Test {
protected:
    void SetUp() override {
        // With an empty path the folders below would be created relative to the current directory.
        ASSERT_FALSE(scratch_.path().empty());
        home_ = scratch_.path();
        fs::create_directories(home_ / "bin");
        fs::create_directories(home_ / ".claude/hud/sessions");
        // Each stand-in records its arguments one per file, its own pid and
        // (for codex) the live file as it stood while it ran.
        const char* body =
            "#!/bin/sh\n"
            "echo $# > \"$HOME/argc\"\n"
            "i=0; for a in \"$@\"; do i=$((i+1)); printf '%s' \"$a\" > \"$HOME/arg$i\"; done\n"
            "echo $$ > \"$HOME/pid\"\n"
            "for f in \"$HOME\"/.claude/hud/sessions/*.json; do [ -f \"$f\" ] && cp \"$f\" \"$HOME/live\"; "
            "done\n"
            "exit 0\n";
        for (const char* name : {"claude", "codex"}) {
            auto p = home_ / "bin" / name;
            std::ofstream(p) << body;
            // The shell finds the scripts through PATH only if they are executable.
            fs::permissions(p, fs::perms::owner_all);
        }
    }

    // Returns the exit status of the shell, or -1 if it could not be spawned or was ended by a
    // signal.
    int run(const std::string& line) {
        std::string homeVar = "HOME=" + home_.string();
        // The scratch `bin` comes first, so its scripts win over installed agents of the same
        // name.
        std::string pathVar = "PATH=" + (home_ / "bin").string() + ":/usr/bin:/bin";
        // Points into the two strings above, which have to live until the spawn; the child sees
        // only these two variables.
        std::vector<char*> env = {homeVar.data(), pathVar.data(), nullptr};
        // Starting in the scratch home gives the recorded `cwd` a known value.
        std::string cmd = "cd \"$HOME\" && " + line;
        std::vector<char*> argv = {const_cast<char*>("sh"), const_cast<char*>("-c"), cmd.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A file that does not exist reads as empty text, so a script that never ran fails the
    // comparison.
    std::string read(const std::string& name) const {
        std::ifstream in(home_ / name);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The file name has a quote and spaces in it, so a start line works only if it quotes the
    // path.
    std::string writePrompt(const std::string& text) {
        auto p = home_ / "it's a prompt";
        std::ofstream(p) << text;
        return p.string();
    }

    testing::ScratchFolder scratch_;
    fs::path home_;
};

TEST_F(LineRun, ResumeKeepsAnOddIdOneWord) {
    ASSERT_EQ(run(*agent::resumeCommand(Agent::codex, "a b'c $(x)")), 0);
    EXPECT_EQ(read("argc"), "2\n");
    EXPECT_EQ(read("arg1"), "resume");
    // The `$(x)` arrives as plain text, which shows that the shell did not run it.
    EXPECT_EQ(read("arg2"), "a b'c $(x)");
}

TEST_F(LineRun, ClaudeStartPassesThePromptAndDeletesIt) {
    // `$HOME` has to survive as written, since the shell does not expand the output of a
    // substitution again. There is no newline at the end because the substitution would strip it.
    const std::string text = "fix the \"build\"; it's $HOME\nsecond line";
    auto path = writePrompt(text);
    ASSERT_EQ(run(*agent::startCommand(Agent::claude, kId, path)), 0);
    EXPECT_EQ(read("argc"), "3\n");
    EXPECT_EQ(read("arg1"), "--session-id");
    EXPECT_EQ(read("arg2"), kId);
    EXPECT_EQ(read("arg3"), text);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(LineRun, ClaudeForkLine) {
    // The call takes the new id first, but the line names the old one first, after `--resume`.
    ASSERT_EQ(run(*agent::forkCommand(Agent::claude, "new 1", "old'1")), 0);
    EXPECT_EQ(read("argc"), "5\n");
    EXPECT_EQ(read("arg2"), "old'1");
    EXPECT_EQ(read("arg3"), "--fork-session");
    EXPECT_EQ(read("arg5"), "new 1");
}

TEST_F(LineRun, CodexStartWritesItsLiveFileAndRemovesItAfter) {
    // The start line builds its live file with jq; the check uses the same PATH as the line
    // itself.
    if (run("command -v jq >/dev/null") != 0) GTEST_SKIP() << "jq is not installed";
    const std::string text = "hello 'codex'";
    auto path = writePrompt(text);
    ASSERT_EQ(run(*agent::startCommand(Agent::codex, kId, path)), 0);
    EXPECT_EQ(read("argc"), "1\n");
    EXPECT_EQ(read("arg1"), text);
    EXPECT_FALSE(fs::exists(path));
    // The line has already removed the live file, so its content is checked through the copy made
    // while the agent ran.
    EXPECT_FALSE(fs::exists(home_ / ".claude/hud/sessions" / (std::string(kId) + ".json")));

    auto live = parseJson(read("live"));
    ASSERT_TRUE(live.ok()) << read("live");
    const Json& j = *live;
    EXPECT_EQ(j["session_id"], kId);
    EXPECT_EQ(j["agent"], "codex");
    EXPECT_EQ(j["starting"], true);
    EXPECT_EQ(j["state"], "idle");
    EXPECT_EQ(j["detail"], "starting");
    EXPECT_EQ(j["label"], "New Codex session");
    EXPECT_EQ(j["cwd"], home_.string());
    // Only the type is checked, as the value depends on whether the test has a terminal.
    EXPECT_TRUE(j["tty"].is_string());
    // exec makes the recorded pid the agent's own.
    EXPECT_EQ(std::to_string(j["pid"].get<long long>()) + "\n", read("pid"));
    for (const char* k : {"since", "started", "updated"}) EXPECT_TRUE(j[k].is_number_integer()) << k;
}

TEST_F(LineRun, CodexStartWithoutPrompt) {
    if (run("command -v jq >/dev/null") != 0) GTEST_SKIP() << "jq is not installed";
    ASSERT_EQ(run(*agent::startCommand(Agent::codex, kId, std::nullopt)), 0);
    // Without a prompt codex gets no argument at all, not an empty one.
    EXPECT_EQ(read("argc"), "0\n");
    EXPECT_TRUE(parseJson(read("live")).ok());
}

}  // namespace
}  // namespace brindlecove
