/*
 * Runs the model's user actions against fake session files, store, terminal and process probe,
 * then checks what each action changed, saved, announced or sent. A test fills source.files and
 * store.stored before make() builds the model, and mostly calls reload() before acting. Save and
 * announcement counts are taken after that reload and compared later, so they measure the action
 * alone. Model state is read through state(), and published sessions through live() and
 * sessionIds().
 */
#include "SessionsModelTest.h"

namespace brindlecove {
namespace {

using Ids = std::vector<std::string>;
using testing::makeSession;

struct SessionsActionsTest : testing::SessionsModelTest {
    // The 50 is the time that lands in state().seen once this session counts as read.
    Session tabbed(std::string id, std::string tty, std::string state = "done") {
        auto s = makeSession(std::move(id), std::move(state), 50, 1);
        s.tty = std::move(tty);
        s.terminal = "Apple_Terminal";
        return s;
    }
};

TEST_F(SessionsActionsTest, FrontTabCountsAsReadExceptAFlagSetWhileInFront) {
    source.files = {tabbed("a", "/dev/ttys003"), tabbed("b", "/dev/ttys004")};
    auto& m = make();
    m.applyTabs({}, "/dev/ttys003", false);  // terminal not frontmost: nothing marked
    EXPECT_TRUE(m.state().seen.empty());
    EXPECT_TRUE(live("a")->unread);

    // ttys003 is the last reported front tab, which is enough for the exemption although the
    // terminal was not frontmost. Without it the very next applyTabs would clear a flag the user
    // had just set.
    m.toggleFlag(*live("a"));  // flagged while its tab is in front
    m.applyTabs({}, "/dev/ttys003", true);
    EXPECT_EQ(m.state().seen, (std::map<std::string, double>{{"a", 50}}));
    EXPECT_TRUE(m.state().flagged.count("a"));  // the flag stays
    m.applyTabs({}, "/dev/ttys004", true);     // another tab: the mark goes
    EXPECT_TRUE(m.state().flagged.count("a"));
    m.applyTabs({}, "/dev/ttys003", true);  // back again: now the flag goes
    EXPECT_FALSE(m.state().flagged.count("a"));
    EXPECT_FALSE(live("a")->unread);
}

// Comparing the two empty strings would match and mark "a" as seen; the stored flag is there to
// show that it survives as well.
TEST_F(SessionsActionsTest, EmptyTtyNeverMatchesAnEmptyFrontTab) {
    auto s = tabbed("a", "");
    source.files = {s};
    store.stored.flagged = {"a"};
    store.stored.order = {"a"};
    auto& m = make();
    m.reload();
    m.applyTabs({}, "", true);
    EXPECT_TRUE(m.state().seen.empty());
    EXPECT_TRUE(m.state().flagged.count("a"));
}

TEST_F(SessionsActionsTest, FocusReachesTheTerminalMarksSeenAndUnflags) {
    auto noTty = tabbed("a", "");
    auto app = makeSession("app", "done", 70, 2);
    app.agent_ = "codex-app";
    auto term = tabbed("t", "/dev/ttys003");
    source.files = {noTty, app, term};
    store.stored.flagged = {"a", "app", "t"};
    auto& m = make();
    m.reload();
    // Taken after reload, so a save made while loading is not blamed on focus.
    const auto savesBefore = store.saves.size();

    m.focus(noTty);  // nothing at all
    EXPECT_TRUE(terminal.calls.empty());
    EXPECT_TRUE(terminal.resumed.empty());
    EXPECT_EQ(store.saves.size(), savesBefore);

    // A codex-app session goes through resume instead of a tab focus. The outer list holds one
    // entry per resume call, the inner one the sessions in that call.
    m.focus(app);
    ASSERT_EQ(terminal.resumed.size(), 1u);
    ASSERT_EQ(terminal.resumed[0].size(), 1u);
    EXPECT_EQ(terminal.resumed[0][0].id, "app");
    EXPECT_EQ(terminal.resumed[0][0].agent, Agent::codexApp);
    EXPECT_FALSE(terminal.resumed[0][0].cwd.empty());  // the home folder
    EXPECT_EQ(m.state().seen.at("app"), 70);

    m.focus(term);
    EXPECT_EQ(terminal.calls, Ids{"focus /dev/ttys003 Apple_Terminal"});
    // "app" and "t" lost their flags on focus; "a" keeps its own because focusing it did nothing.
    EXPECT_EQ(m.state().flagged, (std::set<std::string>{"a"}));
}

TEST_F(SessionsActionsTest, MarkSeenOnlyForNewFinishedTurns) {
    source.files = {makeSession("w", "working", 5, 1), makeSession("d", "done", 6, 2)};
    auto& m = make();
    m.reload();
    const int before = announced;
    const auto saves = store.saves.size();
    // A working session has no finished turn to mark, so nothing is saved.
    m.markSeen(*live("w"));
    EXPECT_EQ(store.saves.size(), saves);
    m.markSeen(*live("d"));
    EXPECT_EQ(store.saves.size(), saves + 1);
    // One mark costs one save and two announcements; callers that count announcements depend on
    // this.
    EXPECT_EQ(announced, before + 2);
    m.markSeen(*live("d"));  // the same turn again: no save, no reload
    EXPECT_EQ(store.saves.size(), saves + 1);
    EXPECT_EQ(announced, before + 2);
}

TEST_F(SessionsActionsTest, OrderActionsSaveOnlyRealChanges) {
    source.files = {makeSession("a", "done", 0, 1), makeSession("b", "done", 0, 2), makeSession("c", "done", 0, 3)};
    auto& m = make();
    m.reload();
    const int before = announced;
    // Three calls without effect: a move onto itself, a move of an unknown id, and adopting an id
    // already in the order.
    m.move("a", "a", true);
    m.move("zz", "a", true);
    m.adopt("b");
    EXPECT_EQ(announced, before);
    // With true, "a" lands after "c": a b c becomes b c a.
    m.move("a", "c", true);
    EXPECT_EQ(m.state().order, (Ids{"b", "c", "a"}));
    EXPECT_EQ(sessionIds(), (Ids{"b", "c", "a"}));

    const int beforeBurn = announced;
    m.incinerate("c");  // saved, not republished
    EXPECT_EQ(announced, beforeBurn);
    EXPECT_EQ(m.state().order, (Ids{"b", "a"}));
    EXPECT_TRUE(m.state().incinerated.count("c"));
    EXPECT_FALSE(m.has("c"));  // `has` follows the saved order at once, before any reload
    m.reload();
    EXPECT_EQ(sessionIds(), (Ids{"b", "a"}));
    // "c" lost its place when it was incinerated, so it comes back at the end, and the list is
    // republished without a reload call here.
    m.unincinerate("c");
    EXPECT_EQ(sessionIds(), (Ids{"b", "a", "c"}));
    EXPECT_TRUE(m.state().incinerated.empty());
    EXPECT_TRUE(m.has("c"));
    m.adopt("ended-elsewhere");  // no file, no ending: in the order until the reload drops it
    EXPECT_FALSE(m.has("ended-elsewhere"));
}

TEST_F(SessionsActionsTest, StartResumeTerminateAndFileOperationsPassThrough) {
    auto& m = make();
    // start takes the id before the folder, while Resumable holds the folder first; swapping them
    // would still compile, as both are strings.
    m.start("n1", "/w/app", Agent::claude, "fix it", "old");
    ASSERT_EQ(terminal.started.size(), 1u);
    EXPECT_EQ(terminal.started[0], (Resumable{"/w/app", "n1", Agent::claude, "fix it", "old"}));
    m.resume(Resumable{"/w", "r1", Agent::codex, {}, {}});
    EXPECT_EQ(terminal.resumed.size(), 1u);

    auto s = tabbed("a", "/dev/ttys003");
    // These fall outside the range processId accepts, so terminate must stop before it reaches the
    // terminal.
    for (std::int64_t bad : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{2147483648LL}}) {
        s.pid = bad;
        m.terminate(s);
    }
    s.pid = std::nullopt;
    m.terminate(s);
    EXPECT_TRUE(terminal.calls.empty());
    s.pid = 4242;
    m.terminate(s);
    EXPECT_TRUE(terminal.calls.empty()) << "no signal for a process that is not there";
    // terminate acts only once the probe reports the process as alive.
    probe.alive = {4242};
    m.terminate(s);
    // A missing tty does not block closing; it is passed on as an empty string, hence the two
    // spaces in the second expected call.
    s.tty = std::nullopt;
    m.terminate(s);
    EXPECT_EQ(terminal.calls, (Ids{"close 4242 /dev/ttys003 Apple_Terminal", "close 4242  Apple_Terminal"}));

    m.archive("a", 1.5);
    m.settle("b", 2, "done");
    m.discard("c");
    // The times are logged with six decimals, so 1.5 reads 1.500000, and settle logs the state
    // before the time.
    EXPECT_EQ(source.calls, (Ids{"archive a 1.500000", "settle b done 2.000000", "discard c"}));
    // Nothing in this test announces or saves: these actions go straight to the terminal or the
    // source and leave the model's own state alone.
    EXPECT_EQ(announced, 0);
    EXPECT_TRUE(store.saves.empty());
}

}  // namespace
}  // namespace brindlecove
