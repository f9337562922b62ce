/*
 * Drives the runtime's actions and checks what reaches the session files and the terminal, and
 * what changes in the sessions model. The tests fill the fake source, store and probe, build the
 * runtime with makeRuntime, and call actions on it; the fakes record the calls as text or as
 * Resumable values. A change to the source after that is followed by a model reload before its
 * effect is checked. Time is clock.t, which tests move forward by hand to let a close lapse.
 */
#include "Kernel/Config.h"
#include "RuntimeTestKit.h"

namespace brindlecove {
namespace {

using Lines = std::vector<std::string>;
using testing::makeSession;

struct RuntimeActionsTest : testing::RuntimeTest {
    // Builds a working session and, when it has a pid, also marks that process alive in the probe.
    // This name hides the inherited live(id) lookup, which is why the helpers below call it with
    // its class name.
    Session live(std::string id, std::optional<std::int64_t> pid, std::string tty) {
        Session s = makeSession(std::move(id), "working", clock.t - 5, clock.t - 100);
        s.pid = pid;
        s.tty = std::move(tty);
        s.terminal = "Apple_Terminal";
        if (pid) probe.alive.insert(static_cast<std::int32_t>(*pid));
        return s;
    }
    std::string titleOf(const std::string& id) const {
        const Session* s = SessionsModelTest::live(id);
        // A missing session gives a text no test expects as a title, so a failed comparison prints
        // it instead of dereferencing null.
        return s ? s->title : "(not live)";
    }
    bool unread(const std::string& id) const {
        const Session* s = SessionsModelTest::live(id);
        return s && s->unread;
    }
};

TEST_F(RuntimeActionsTest, FileStepsReachTheSessionFilesUnchanged) {
    makeRuntime();
    runtime->archive("a", 1714600001.25);
    runtime->settle("b", 1714600002.5, "working");
    runtime->discard("c");
    // std::to_string writes six decimals, as in 1714600001.250000, so the expected lines are built
    // with it too.
    EXPECT_EQ(source.calls, (Lines{"archive a " + std::to_string(1714600001.25),
                                   "settle b working " + std::to_string(1714600002.5), "discard c"}));
    EXPECT_TRUE(sent.empty());
}

TEST_F(RuntimeActionsTest, TabsBecomeTheFeaturesTabsInOrderAndAnEmptyListClearsThem) {
    source.files = {live("a", 201, "/dev/ttys003"), live("b", 202, "/dev/ttys004")};
    makeRuntime();
    // The first tab of a tty wins, so the order must be kept.
    runtime->applyTabs({{"/dev/ttys003", "\u2733 fixing the build"}, {"/dev/ttys003", "later duplicate"}},
                       "/dev/ttys004", false);
    // The title is the tab's text without its leading mark and space.
    EXPECT_EQ(titleOf("a"), "fixing the build");
    EXPECT_NE(titleOf("b"), "later duplicate");

    runtime->applyTabs({}, "", false);
    // The title from the earlier tabs must not linger once no tab backs it.
    EXPECT_NE(titleOf("a"), "fixing the build");
}

TEST_F(RuntimeActionsTest, ApplyTabsWithTheTerminalInFrontMarksTheFrontSessionSeen) {
    Session done = live("a", 201, "/dev/ttys003");
    done.state = "done";
    source.files = {done};
    makeRuntime();
    model->reload();
    // Without this check the last expectation could pass on a session that was never unread.
    ASSERT_TRUE(unread("a"));
    runtime->applyTabs({{"/dev/ttys003", "\u2733 Claude Code"}}, "/dev/ttys003", false);
    EXPECT_TRUE(unread("a")) << "terminal not frontmost: still unread";
    // Tabs and front tty are the same as in the call before; only the last flag differs, so the
    // flag alone decides that the session was seen.
    runtime->applyTabs({{"/dev/ttys003", "\u2733 Claude Code"}}, "/dev/ttys003", true);
    EXPECT_FALSE(unread("a"));
}

TEST_F(RuntimeActionsTest, CloseEndsOnlyALiveSessionWithAProcess) {
    source.files = {live("a", 201, "/dev/ttys003"), live("nopid", std::nullopt, "/dev/ttys005")};
    makeRuntime();
    model->reload();
    runtime->close("ended-or-unknown");
    // This session is live but has no pid, so there is no process to end and the terminal is not
    // called.
    runtime->close("nopid");
    EXPECT_TRUE(terminal.calls.empty());
    runtime->close("a");
    EXPECT_EQ(terminal.calls, (Lines{"close 201 /dev/ttys003 Apple_Terminal"}));
}

TEST_F(RuntimeActionsTest, ResumeReopensTheEndedRowsAmongTheIdsInRowOrder) {
    source.files = {live("live", 201, "/dev/ttys003")};
    source.history = {ending("b", 1714500000, {}, std::string("/src/b"), Agent::codex),
                      ending("a", 1714500100, {}, std::string("/src/a"))};
    store.stored.order = {"b", "live", "a"};
    makeRuntime();
    model->reload();
    ASSERT_EQ(rowIds(), (Lines{"ended:b", "live:live", "ended:a"}));

    // Only live ids: the reopen gets an empty list, which opens nothing.
    runtime->resume({"live"});
    EXPECT_TRUE(terminal.resumed.empty());

    // The stored row order b, live, a decides the outcome, not the order of these ids. The live
    // and unknown ids drop out and the repeated a counts once, leaving b and then a in a single
    // resume call.
    runtime->resume({"a", "live", "unknown", "b", "a"});
    ASSERT_EQ(terminal.resumed.size(), 1u);
    EXPECT_EQ(terminal.resumed[0], (std::vector<Resumable>{Resumable{"/src/b", "b", Agent::codex, {}, {}},
                                                           Resumable{"/src/a", "a", Agent::claude, {}, {}}}));
    ASSERT_NE(dormant("a"), nullptr);
    EXPECT_TRUE(dormant("a")->reopening);
}

// An undo of a close can come before the close has finished: the session is still live then. It
// is reopened by the first reload that finds it ended, but only while that close is under way.
TEST_F(RuntimeActionsTest, ResumeOfALiveRowWaitsForItsCloseToFinish) {
    source.files = {live("a", 201, "/dev/ttys003"), live("b", 202, "/dev/ttys004"),
                    live("c", 203, "/dev/ttys005")};
    store.stored.order = {"a", "b", "c"};
    makeRuntime();
    model->reload();
    // Plays the end of a session: its file goes, its history entry appears, and one reload sees
    // both changes together.
    auto end = [&](const std::string& id) {
        std::erase_if(source.files, [&](const Session& s) { return s.id() == id; });
        source.history.push_back(ending(id, clock.t, {}, "/src/" + id));
        model->reload();
    };

    runtime->resume({"b"});  // no close under way: left alone, as before
    runtime->close("a");
    runtime->resume({"a"});
    model->reload();
    EXPECT_TRUE(terminal.resumed.empty()) << "still live";
    end("a");
    ASSERT_EQ(terminal.resumed.size(), 1u);
    EXPECT_EQ(terminal.resumed[0], (std::vector<Resumable>{Resumable{"/src/a", "a", Agent::claude, {}, {}}}));
    ASSERT_NE(dormant("a"), nullptr);
    EXPECT_TRUE(dormant("a")->reopening);
    end("b");
    model->reload();
    EXPECT_EQ(terminal.resumed.size(), 1u) << "once only; b was never closing";

    // A process that ignores the close: the mark lapses, so it is not reopened when it ends later.
    runtime->close("c");
    clock.t += 2;
    runtime->resume({"c"});
    // The close began closeUnderWay + 2 seconds ago by now, though the resume is only
    // closeUnderWay old. The limit runs from the close, so a resume does not extend it.
    clock.t += Config::Undo::closeUnderWay;
    model->reload();
    clock.t += 3600;
    end("c");
    EXPECT_EQ(terminal.resumed.size(), 1u);
    EXPECT_FALSE(model->closing("c"));
}

TEST_F(RuntimeActionsTest, ResumeLongAfterTheCloseBeganIgnoresALiveRow) {
    source.files = {live("a", 201, "/dev/ttys003")};
    makeRuntime();
    model->reload();
    runtime->close("a");
    EXPECT_TRUE(model->closing("a"));
    // Here the close has lapsed before the resume is asked for, so the request leaves no mark and
    // the later end of the session reopens nothing.
    clock.t += Config::Undo::closeUnderWay + 1;
    EXPECT_FALSE(model->closing("a"));
    runtime->resume({"a"});
    source.files.clear();
    source.history = {ending("a", clock.t, {}, std::string("/src/a"))};
    model->reload();
    EXPECT_TRUE(terminal.resumed.empty());
}

TEST_F(RuntimeActionsTest, StartHandsTheNewSessionToTheTerminals) {
    makeRuntime();
    runtime->start("n1", "/src/app", Agent::claude, std::string("fix the tests"), std::string("old"));
    runtime->start("n2", "/src/cli", Agent::codex, std::nullopt, std::nullopt);
    // start takes the id before the folder, while Resumable holds the folder first. The two
    // optional texts pass through as given, and stay empty for n2.
    EXPECT_EQ(terminal.started,
              (std::vector<Resumable>{Resumable{"/src/app", "n1", Agent::claude, "fix the tests", "old"},
                                      Resumable{"/src/cli", "n2", Agent::codex, {}, {}}}));
}

}  // namespace
}  // namespace brindlecove
