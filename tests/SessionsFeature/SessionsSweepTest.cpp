#include "Kernel/Config.h"
#include "SessionsModelTest.h"

namespace brindlecove {
namespace {

using Ids = std::vector<std::string>;
using testing::makeSession;

struct SessionsSweepTest : testing::SessionsModelTest {
    double now() const { return clock.t; }
};

TEST_F(SessionsSweepTest, WithoutTabScansAShellTurnSettlesOnTheProbeAlone) {
    const double t = now();
    auto shell = [&](std::string id, std::optional<std::int64_t> pid) {
        Session s = makeSession(std::move(id), "shell", t - 5, t - 100);
        s.pid = pid;
        s.tty = "/dev/pts/3";
        return s;
    };
    auto working = makeSession("working", "working", t - 60, t - 100);
    working.pid = 103;
    working.tty = "/dev/pts/3";
    source.files = {shell("ended", 101), shell("running", 102), shell("nopid", std::nullopt), working};
    probe.alive = {101, 102, 103};
    probe.shells = {102};
    tabsScanned = false;

    auto& m = make();
    Sweep sweep = m.sweep();
    // The background command of "ended" is gone; "running" still has its child; a session with
    // no process cannot be asked and is kept; "working" needs a tab title, which never comes.
    EXPECT_EQ(sweep.quiet, Ids{"ended"});
    EXPECT_TRUE(sweep.gone.empty());

    // Once the child of "running" ends, the next sweep settles it too.
    probe.shells.clear();
    EXPECT_EQ(m.sweep().quiet, (Ids{"ended", "running"}));
}

TEST_F(SessionsSweepTest, EveryFileGetsItsVerdictAskingOnlyWhereItMatters) {
    const double t = now();
    std::vector<Session> files;
    auto add = [&](std::string id, std::string state, std::optional<std::int64_t> pid) -> Session& {
        files.push_back(makeSession(std::move(id), std::move(state), t - 5, t - 100));
        files.back().pid = pid;
        return files.back();
    };
    add("gone", "working", 101);
    add("abandoned", "working", 102).starting = true;
    add("nopid", "working", std::nullopt);
    add("hugepid", "working", 4294967297LL);
    auto& amb = add("ambient", "working", 103);
    amb.kind = "ambient";
    amb.updated = t - 3601;
    add("shellquiet", "shell", 104).tty = "/dev/ttys003";
    add("shellbg", "shell", 105).tty = "/dev/ttys003";
    add("shellbusy", "shell", 106).tty = "/dev/ttys004";
    auto& idle = add("idle", "working", 107);
    idle.tty = "/dev/ttys003";
    idle.since = t - 11;
    auto& fresh = add("fresh", "working", 108);
    fresh.tty = "/dev/ttys003";
    fresh.updated = t - 10;
    auto& perm = add("answered", "waiting", 109);
    perm.detail = "permission";
    perm.transcript = "/t/answered.jsonl";
    add("permnotranscript", "waiting", 110).detail = "permission";
    auto& question = add("question", "waiting", 111);
    question.detail = "elicitation";
    question.transcript = "/t/question.jsonl";
    add("shellnopid", "shell", std::nullopt);
    source.files = files;
    probe.alive = {103, 104, 105, 106, 107, 108, 109, 110, 111};
    probe.shells = {105};
    probe.moved = {"/t/answered.jsonl", "/t/question.jsonl"};

    auto& m = make();
    m.applyTabs({{"/dev/ttys003", "\u2733 Claude Code"}, {"/dev/ttys004", "\u280B Running tests"}}, "", false);
    const int listsBefore = source.lists, announcedBefore = announced;
    const auto savesBefore = store.saves.size();
    const auto sessionsBefore = m.sessions();

    Sweep sweep = m.sweep();

    EXPECT_EQ(sweep.at, t);
    EXPECT_EQ(sweep.gone, Ids{"gone"});
    EXPECT_EQ(sweep.abandoned, (Ids{"abandoned", "ambient"}));
    EXPECT_EQ(sweep.quiet, (Ids{"shellquiet", "idle"}));
    EXPECT_EQ(sweep.answered, Ids{"answered"});
    EXPECT_TRUE(sweep.replaced.empty());
    EXPECT_EQ(sweep.files, files);
    // No pid (or one that names no process): never asked about.
    EXPECT_EQ(probe.aliveAsked, (std::vector<std::int32_t>{101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111}));
    // Only live shell sessions, a busy tab included; 0 when the file has no pid.
    EXPECT_EQ(probe.shellAsked, (std::vector<std::int32_t>{104, 105, 106, 0}));
    // All of them inside one sweep's bounds, so the probe looks at the processes once.
    EXPECT_EQ(probe.sweepsBegun, 1);
    EXPECT_EQ(probe.sweepsEnded, 1);
    EXPECT_EQ(probe.shellOutsideSweep, 0);
    // Only permission waits with a transcript.
    ASSERT_EQ(probe.movedAsked.size(), 1u);
    EXPECT_EQ(probe.movedAsked[0], (std::pair<std::string, double>{"/t/answered.jsonl", t - 5}));
    // The sweep changes nothing.
    EXPECT_EQ(source.lists, listsBefore + 1);
    EXPECT_EQ(announced, announcedBefore);
    EXPECT_EQ(store.saves.size(), savesBefore);
    EXPECT_EQ(m.sessions(), sessionsBefore);
    EXPECT_TRUE(source.calls.empty());
}

TEST_F(SessionsSweepTest, DeadShellIsArchivedWithoutAskingAboutItsShell) {
    auto s = makeSession("s", "shell");
    s.pid = 7;
    source.files = {s};
    auto sweep = make().sweep();
    EXPECT_EQ(sweep.gone, Ids{"s"});
    EXPECT_TRUE(probe.shellAsked.empty());
}

TEST_F(SessionsSweepTest, ReplacementsPairOnlyPresentFiles) {
    auto a = makeSession("a"), b = makeSession("b"), c = makeSession("c"), d = makeSession("d");
    b.replaces = "a";
    c.replaces = "a";
    d.replaces = "missing";
    source.files = {a, b, c, d};
    auto sweep = make().sweep();
    EXPECT_EQ(sweep.replaced, (std::vector<Replacement>{{"a", "b"}, {"a", "c"}}));
}

TEST_F(SessionsSweepTest, EmptyFolderGivesOnlyTheTime) {
    Sweep want;
    want.at = now();
    EXPECT_EQ(make().sweep(), want);
}

TEST_F(SessionsSweepTest, TabTitlesFromTheFirstTabOfATty) {
    auto s = makeSession("s", "working", now() - 60);
    s.tty = "/dev/ttys003";
    s.pid = 5;
    probe.alive = {5};
    source.files = {s};
    auto& m = make();
    m.applyTabs({{"/dev/ttys003", "\u280B Busy"}, {"/dev/ttys003", "\u2733 Idle"}}, "", false);
    EXPECT_TRUE(m.sweep().quiet.empty());
    m.applyTabs({{"/dev/ttys003", "\u2733 Idle"}, {"/dev/ttys003", "\u280B Busy"}}, "", false);
    EXPECT_EQ(m.sweep().quiet, Ids{"s"});
}

// The pid is the session's only while it is the same process: the sweep and the close ask the
// same question.
TEST_F(SessionsSweepTest, AReusedPidCountsAsGoneAndIsNeverSignalled) {
    const double t = now();
    auto s = makeSession("s", "working", t - 5, t - 100);
    s.pid = 4242;
    s.tty = "/dev/ttys003";
    source.files = {s};
    source.stamps = {SessionStamp{7, 100, static_cast<std::int64_t>(t - 5), 0}};
    probe.alive = {4242};
    probe.starts[4242] = ProcessStart{500, t - 100};
    auto& m = make();
    EXPECT_TRUE(m.sweep().gone.empty());
    m.terminate(s);
    EXPECT_EQ(terminal.calls.size(), 1u);

    // The process ended and another one got its id: alive, but not the session's.
    probe.starts[4242] = ProcessStart{900, t - 2};
    EXPECT_EQ(m.sweep().gone, Ids{"s"});
    m.terminate(s);
    EXPECT_EQ(terminal.calls.size(), 1u);
}

// A process the system cannot answer for (its table entry unreadable) keeps its session as it is:
// nothing is judged on a failed read, whatever the verdict would be, and it is asked again.
TEST_F(SessionsSweepTest, AProcessThatCannotBeToldAboutKeepsItsSessionUntilASweepCan) {
    const double t = now();
    auto gone = makeSession("gone", "working", t - 5, t - 100);
    gone.pid = 201;
    auto abandoned = makeSession("abandoned", "working", t - 5, t - 100);
    abandoned.pid = 202;
    abandoned.starting = true;
    auto ambient = makeSession("ambient", "working", t - 5, t - 100);
    ambient.pid = 203;
    ambient.kind = "ambient";
    ambient.updated = t - 3601;
    auto shell = makeSession("shell", "shell", t - 5, t - 100);
    shell.pid = 204;
    auto perm = makeSession("answered", "waiting", t - 5, t - 100);
    perm.pid = 205;
    perm.detail = "permission";
    perm.transcript = "/t/answered.jsonl";
    source.files = {gone, abandoned, ambient, shell, perm};
    probe.moved = {"/t/answered.jsonl"};
    probe.unknown = {201, 202, 203, 204, 205};
    tabsScanned = false;
    auto& m = make();

    Sweep held = m.sweep();
    EXPECT_TRUE(held.gone.empty());
    EXPECT_TRUE(held.abandoned.empty());
    EXPECT_TRUE(held.quiet.empty());
    EXPECT_TRUE(held.answered.empty());
    EXPECT_EQ(held.files, source.files);  // still listed as they are
    EXPECT_TRUE(probe.shellAsked.empty());
    EXPECT_TRUE(probe.movedAsked.empty());
    m.terminate(gone);
    EXPECT_TRUE(terminal.calls.empty());  // no signal to a process that cannot be told

    // The next sweep can tell: each gets its verdict.
    probe.unknown.clear();
    probe.alive = {203, 204, 205};
    Sweep told = m.sweep();
    EXPECT_EQ(told.gone, Ids{"gone"});
    EXPECT_EQ(told.abandoned, (Ids{"abandoned", "ambient"}));
    EXPECT_EQ(told.quiet, Ids{"shell"});
    EXPECT_EQ(told.answered, Ids{"answered"});
}

TEST_F(SessionsSweepTest, APidFirstSeenStartedAfterTheFileWasWrittenIsNotTheSessions) {
    const double t = now();
    auto s = makeSession("s", "working", t - 50, t - 100);
    s.pid = 4242;
    const auto written = static_cast<std::int64_t>(t - 50);
    source.files = {s};
    source.stamps = {SessionStamp{7, 100, written, 0}};
    probe.alive = {4242};
    const struct {
        double started;
        bool gone;
    } cases[] = {
        {t - 100, false},                                          // started before the last write
        {t - 50 + Config::Sessions::pidStartSlack, false},         // within the slack
        {t - 50 + Config::Sessions::pidStartSlack + 0.5, true},    // later: a reused id
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.started);
        probe.starts[4242] = ProcessStart{static_cast<std::uint64_t>(c.started * 100), c.started};
        auto& m = make();  // a fresh launch: nothing known of the process yet
        EXPECT_EQ(m.sweep().gone.empty(), !c.gone);
    }
}

TEST_F(SessionsSweepTest, SettleAsksTheSourceForTheFileTheSweepJudged) {
    auto s = makeSession("s", "working");
    source.files = {s};
    const SessionStamp stamp{9, 321, 1714599990, 5};
    source.stamps = {stamp};
    auto& m = make();
    m.settle("s", 1, "done");  // before any sweep: nothing to compare with
    m.sweep();
    m.settle("s", 2, "done");
    EXPECT_EQ(source.settledWith, (std::vector<std::optional<SessionStamp>>{std::nullopt, stamp}));
}

}  // namespace
}  // namespace brindlecove
