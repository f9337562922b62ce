/*
 * Follows sessions through the terminal service until they become tabs or links. Resuming and
 * starting sort sessions into window groups and queue one job per group; the tests then run the
 * queue by hand and look at what the fake hosts were asked to open. Until runPending is called no
 * host has been touched, so checks made before it see only the queue. The prompt tests also point
 * the runtime folder at a scratch folder, so the files written there can be examined.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "TerminalAdapter/ShellLines.h"
#include "TerminalsRig.h"

namespace brindlecove {
namespace {

using testing::FakeHost;
using testing::kITerm;
using testing::kTerminal;
using testing::Rig;
using testing::ScratchFolder;
using Opened = FakeHost::Opened;

const std::string kNewId = "0b7e6c1a-3f2d-4e5b-9a8c-7d6e5f4a3b2c";

// Sessions a, b in project "web" on the Desk; c in the Drawer; live ones with ttys.
void group(Rig& rig) {
    // The service puts the host's bundle id and a bar in front of this key, so desk|web is
    // remembered as com.apple.Terminal|desk|web, the form used in the window lookups below.
    rig.terminals.windowKey = [](const std::string& id) {
        if (id == "a" || id == "b" || id == "l1" || id == "l2") return std::string("desk|web");
        return std::string("drawer|");
    };
    // Session a is live and is also one of those being resumed. Its ttys009 is missing from the
    // expected target, which lists only the other live sessions of the group, l1 and l2.
    rig.terminals.liveTTYs = [] {
        return std::map<std::string, std::string>{
            {"a", "/dev/ttys009"}, {"l2", "/dev/ttys005"}, {"l1", "/dev/ttys002"}, {"x", "/dev/ttys004"}};
    };
}

// Sessions a and b share a window although c stands between them in the call. Groups run in the
// order of their first session, so the desk gets the answer 41 and the drawer gets none, which
// leaves the drawer without a remembered window.
TEST(TerminalsOpen, OneScriptPerWindowGroupInOrder) {
    Rig rig;
    group(rig);
    rig.terminal->answer(41);
    rig.terminal->answer(std::nullopt);
    rig.terminals.resume({{"/w", "a", Agent::claude}, {"/d", "c", Agent::codex}, {"/w", "b", Agent::claude}});
    // Nothing runs on the caller's thread.
    EXPECT_TRUE(rig.terminal->opened().empty());
    EXPECT_EQ(rig.opening->pendingCount(), 2u);
    rig.opening->runPending();
    EXPECT_EQ(rig.terminal->opened(),
              (std::vector<Opened>{
                  {{"cd '/w' && claude --resume 'a'", "cd '/w' && claude --resume 'b'"},
                   WindowTarget{std::nullopt, {"/dev/ttys002", "/dev/ttys005"}}},
                  {{"cd '/d' && codex resume 'c'"}, WindowTarget{std::nullopt, {"/dev/ttys004"}}},
              }));
    EXPECT_EQ(rig.terminals.window("com.apple.Terminal|desk|web"), 41);
    EXPECT_EQ(rig.terminals.window("com.apple.Terminal|drawer|"), std::nullopt);
    EXPECT_TRUE(rig.iterm->opened().empty());
}

// The first open knows no window and answers 41. The second is given 41 and answers nothing, the
// third is still given 41 and answers 43, which replaces it.
TEST(TerminalsOpen, LaterBatchesUseTheRememberedWindow) {
    Rig rig;
    group(rig);
    rig.terminal->answer(41);
    rig.terminal->answer(std::nullopt);
    rig.terminal->answer(43);
    rig.terminals.resume({{"/w", "a", Agent::claude}});
    // Queued behind the first: reads the window once its turn comes.
    rig.terminals.resume({{"/w", "b", Agent::claude}});
    // Both jobs were queued before either ran. Had the window been looked up when queueing, the
    // second would have found none and opened a window of its own.
    rig.opening->runPending();
    rig.terminals.resume({{"/w", "b", Agent::claude}});
    rig.opening->runPending();
    auto opened = rig.terminal->opened();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].into.id, std::nullopt);
    EXPECT_EQ(opened[1].into.id, 41);
    // No answer left the remembered window alone.
    EXPECT_EQ(opened[2].into.id, 41);
    EXPECT_EQ(rig.terminals.window("com.apple.Terminal|desk|web"), 43);
}

TEST(TerminalsOpen, OpensInTheOpenerAndIsBlockedWhenItIsRefused) {
    Rig rig;
    rig.terminals.setChoice(kITerm);
    rig.terminals.resume({{"/w", "a", Agent::claude}});
    rig.opening->runPending();
    EXPECT_EQ(rig.iterm->opened().size(), 1u);

    // The refusal is checked before anything is queued and reported once with the id of the host,
    // while the app session in the same call does not depend on a terminal.
    rig.refused = kITerm;
    rig.terminals.resume({{"/w", "a", Agent::claude}, {"/w", "q", Agent::codexApp}});
    EXPECT_EQ(rig.opening->pendingCount(), 0u);
    EXPECT_EQ(rig.blocked, std::vector<std::string>{kITerm});
    // The link goes regardless.
    EXPECT_EQ(rig.links->urls(), std::vector<std::string>{"codex://threads/q"});
}

// Ids go into the link as they are, so those holding a question mark or a slash, or starting with
// a dash, are left out; they could change what the link means. With no session left that needs a
// tab, the refused terminal is not reported as blocked.
TEST(TerminalsResume, CodexAppSessionsGoToTheirLinks) {
    Rig rig;
    rig.refused = kTerminal;  // no opener would be asked
    rig.terminals.resume({{"/w", "t-1", Agent::codexApp},
                          {"/w", "t-2", Agent::codexApp},
                          {"/w", "t?x=1", Agent::codexApp},
                          {"/w", "../t", Agent::codexApp},
                          {"/w", "-t", Agent::codexApp}});
    EXPECT_EQ(rig.links->urls(), (std::vector<std::string>{"codex://threads/t-1", "codex://threads/t-2"}));
    EXPECT_TRUE(rig.blocked.empty());
    EXPECT_EQ(rig.opening->pendingCount(), 0u);
}

// One unusable session must not stop the others: the first has an id that reads as an option, the
// second a control character in its folder, and only the third reaches the single tab.
TEST(TerminalsResume, SessionsWithoutALineAreLeftOut) {
    Rig rig;
    rig.terminals.resume(
        {{"/w", "-rf", Agent::claude}, {"/w\x03", "a", Agent::claude}, {"/w", "b", Agent::codex}});
    rig.opening->runPending();
    EXPECT_EQ(rig.terminal->opened(),
              (std::vector<Opened>{{{"cd '/w' && codex resume 'b'"}, WindowTarget{}}}));
}

// Points XDG_RUNTIME_DIR at a scratch folder for the length of one test. The variable belongs to
// the whole process, so it has to be put back for the tests that follow.
class PromptsInScratch : public ::testing::Test {
protected:
    void SetUp() override {
        // The old value is copied into a string because setenv may invalidate the pointer from
        // getenv. If the variable was not set, saved_ stays empty and TearDown removes it again
        // instead of leaving an empty one.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
        ::setenv("XDG_RUNTIME_DIR", scratch_.str().c_str(), 1);
    }
    void TearDown() override {
        if (saved_)
            ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::filesystem::path folder() const { return scratch_ / "brindlecove-prompts"; }

    ScratchFolder scratch_;
    std::optional<std::string> saved_;
};

// No shell runs the line here, so the file is still there to be found; in a real terminal the line
// itself would delete it after reading.
TEST_F(PromptsInScratch, StartWritesThePromptFileAndOpensOneTab) {
    Rig rig;
    rig.terminals.start({"/w", kNewId, Agent::claude, std::string("hello")});
    rig.opening->runPending();
    const std::string file = (folder() / (kNewId + ".txt")).string();
    ASSERT_TRUE(std::filesystem::exists(file));
    auto opened = rig.terminal->opened();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].commands,
              std::vector<std::string>{*ShellLines::start({"/w", kNewId, Agent::claude}, file)});
}

// Opening a tab and writing a file are separate outcomes: a branch given a prompt still opens its
// tab but leaves no file. The last two cases have a valid id and a prompt, so only the missing
// start line keeps a file from remaining.
TEST_F(PromptsInScratch, StartsThatWriteNoFile) {
    struct Case {
        const char* name;
        Resumable session;
        std::size_t tabs;
    };
    const Case cases[] = {
        {"no prompt", {"/w", kNewId, Agent::claude}, 1},
        {"branch takes no prompt", {"/w", kNewId, Agent::claude, std::string("p"), "old"}, 1},
        {"id not ours", {"/w", "not-a-uuid", Agent::claude, std::string("p")}, 0},
        // The agent cannot start here: the file it would have read is not left behind.
        {"codex app", {"/w", kNewId, Agent::codexApp, std::string("p")}, 0},
        {"folder with ^C", {"/w\x03", kNewId, Agent::claude, std::string("p")}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.terminals.start(c.session);
        rig.opening->runPending();
        EXPECT_EQ(rig.terminal->opened().size(), c.tabs);
        // The cases share one folder and mostly one id, so a file left by one case would also fail
        // those after it.
        EXPECT_FALSE(std::filesystem::exists(folder() / (kNewId + ".txt")));
    }
}

}  // namespace
}  // namespace brindlecove
