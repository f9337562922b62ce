/*
 * Drives a real watching loop with a hand-run main queue, a hand-run utility queue and a scripted
 * workspace, so a test decides when each step happens. A request for a scan queues a job on the
 * utility queue; that job lists the running applications and calls the scan function, and its
 * report goes back to the main queue, where a changed result is sent as TabsScanned before the
 * continuation runs. The rig collects what the loop sends as short texts, and take() empties that
 * list, so each expectation covers just the steps since the last take(). Process exits, folder
 * writes and the worker-thread test involve real waiting, and there waitForPending must come
 * before runPending.
 */
#include "Brindlecove/WatchingLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/ManualExecutor.h"
#include "PlatformAdapter/WorkerQueue.h"
#include "support/BrindlecoveShellFakes.h"
#include "support/ScratchFolder.h"

namespace brindlecove {
namespace {

// Seconds since 1970 at which the virtual time begins. The date test expects it to read 22:13:20,
// and the heartbeat written 60 seconds into a run reads 22:14:20.
constexpr double kBase = testing::kShellEpoch;
using testing::VirtualClock;
const std::string kTerminal = "com.apple.Terminal";

class FakeWorkspace final : public Workspace {
public:
    // No value means that no application is in front; the frontmost test gives that and an empty
    // string as separate cases.
    std::optional<std::string> front;
    std::set<std::string> apps;
    bool menu = false;
    std::optional<std::string> frontmost() noexcept override { return front; }
    std::set<std::string> running() noexcept override {
        // Counted so that tests can tell when the listing takes place: still 0 while the scan is
        // queued, 1 once its job has run.
        ++runningAsked;
        return apps;
    }
    bool menuOpen() noexcept override { return menu; }
    int runningAsked = 0;
};

// The state is "done", so a session made here does not have its background shells looked up; a
// test that wants that sets the state to "shell" afterwards.
Session session(std::string id, std::optional<std::string> tty, bool unread = false, bool flagged = false,
                std::optional<std::int64_t> pid = std::nullopt) {
    Session s;
    s.session_id = std::move(id);
    s.tty = std::move(tty);
    s.unread = unread;
    s.flagged = flagged;
    s.pid = pid;
    s.state = "done";
    return s;
}

// Turns a trigger into one comparable line. The front tty follows a space even when it is empty,
// so a scan that found no front tab reads "TabsScanned " with the space at the end, and the
// expected texts below must keep it.
std::string describe(const AnyTrigger& t) {
    if (t.is<Look>()) return "Look " + std::string(lookWhy::text(t.as<Look>().why));
    if (t.is<TabsScanned>()) return "TabsScanned " + t.as<TabsScanned>().front;
    return std::string(t.traceName());
}

// The loop's callbacks hold the address of this rig, so it must stay where it was built. The loop
// is declared last and is therefore destroyed first, while the queues, the workspace and the lists
// that it refers to still exist.
struct LoopRig {
    testing::ScratchFolder data;
    ManualExecutor main;
    // Kept apart from the main queue so that a test can stop between the scan itself and the
    // handling of its report.
    ManualExecutor utility;
    // Built on the main queue, so advancing that queue moves the time of day as well as the
    // timers.
    VirtualClock wall{main};
    FakeWorkspace workspace;
    // The loop gets this list by reference through a callback, so a test can change it between two
    // steps without telling the loop.
    std::vector<Session> live;
    TerminalScan result;
    bool fails = false;  // the scan throws
    std::vector<std::pair<std::optional<std::string>, std::set<std::string>>> scans;
    std::vector<std::string> sent;
    std::vector<std::string> heartbeats;
    std::vector<int> unread;
    int shown = 0;
    bool dragging = false;
    int dragEnds = 0;
    std::map<std::int32_t, std::vector<std::int32_t>> shells;  // background shells by agent
    std::vector<std::int32_t> shellsAsked;
    std::unique_ptr<WatchingLoop> loop;

    explicit LoopRig(bool tabs = true) {
        // Both folders are made before the loop is given their paths; the start test expects
        // exactly these two to be watched.
        std::filesystem::create_directories(data / "sessions");
        std::filesystem::create_directories(data / "history");
        // The parts are given by position, so their order here must match the declaration. The
        // flag tabs says whether a terminal can be driven; with false no scan is ever queued.
        loop = std::make_unique<WatchingLoop>(WatchingLoop::Parts{
            main,
            utility,
            wall,
            workspace,
            [this](AnyTrigger t) { sent.push_back(describe(t)); },
            [] { return Snapshot(); },
            [this]() -> const std::vector<Session>& { return live; },
            {kTerminal, "com.googlecode.iterm2"},
            [this](const std::optional<std::string>& front, const std::set<std::string>& running) {
                // Recorded before the throw below, so a scan that fails still counts as one that
                // ran.
                scans.emplace_back(front, running);
                if (fails) throw std::runtime_error("the terminal did not answer");
                return result;
            },
            {data / "sessions", data / "history"},
            [this](const std::string& text) { heartbeats.push_back(text); },
            [this] { return dragging; },
            [this] { ++dragEnds; },
            tabs,
            Watches::all(),
            [this](std::int32_t agent) {
                shellsAsked.push_back(agent);
                // An agent without an entry gets an empty list, because the map's index operator
                // adds one.
                return shells[agent];
            },
        });
        loop->showHUD = [this](const Snapshot&) { ++shown; };
        loop->showUnread = [this](int n) { unread.push_back(n); };
    }

    // The scan in flight comes back to the main queue and is handled there.
    void finishScan() {
        // The order matters: the utility job is what puts the report on the main queue. The other
        // way round, the report would still be waiting when this returns and scanning() would stay
        // true.
        utility.runPending();
        main.runPending();
    }
    // Hands over the list and leaves an empty one behind, so nothing is matched twice.
    std::vector<std::string> take() { return std::exchange(sent, {}); }
};

TEST(WatchingLoop, Start_SendsLookStartThenTheFirstScanEvenWithoutTabsThenLookScanning) {
    LoopRig rig;
    rig.workspace.front = "org.example.editor";
    rig.workspace.apps = {kTerminal};
    rig.loop->startLooking();
    // The start's own Look does not wait for the scan, which has only been queued at this point.
    EXPECT_EQ(rig.take(), std::vector<std::string>{"Look start"});
    EXPECT_TRUE(rig.loop->scanning());
    // The running applications are a walk of the process table: asked in the scan's job, not on the main queue.
    EXPECT_EQ(rig.workspace.runningAsked, 0);
    rig.finishScan();
    EXPECT_EQ(rig.workspace.runningAsked, 1);
    // The first result is sent although it holds no tabs, since there is no earlier one to compare
    // it with. "Look scanning" is the scan's continuation and so comes after it.
    EXPECT_EQ(rig.take(), (std::vector<std::string>{"TabsScanned ", "Look scanning"}));
    ASSERT_EQ(rig.scans.size(), 1u);
    EXPECT_EQ(rig.scans[0].first, "org.example.editor");
    // The application in front runs, whatever the last listing of the processes said.
    EXPECT_EQ(rig.scans[0].second, (std::set<std::string>{kTerminal, "org.example.editor"}));
    EXPECT_FALSE(rig.loop->scanning());
    ASSERT_TRUE(rig.loop->clock() && rig.loop->clock()->started());
    EXPECT_EQ(rig.loop->folders()->watchedCount(), 2u);
}

TEST(WatchingLoop, UnchangedScan_IsSentAgainOnlyWhileTheFrontTabShowsASessionThatNeedsALook) {
    LoopRig rig;
    rig.loop->startLooking();
    rig.finishScan();
    rig.take();

    // The continuation does nothing in this test, so whatever take() returns afterwards comes from
    // the scan result itself.
    rig.loop->scanTabs([] {});
    rig.finishScan();
    EXPECT_TRUE(rig.take().empty());  // nothing new

    // Differs from the empty result before it, so it is sent once. The next scan returns the same
    // value while no session is live, and nothing is sent.
    rig.result = TerminalScan{{Tab{"/dev/ttys003", "claude"}}, "/dev/ttys003", true};
    rig.loop->scanTabs([] {});
    rig.finishScan();
    EXPECT_EQ(rig.take(), std::vector<std::string>{"TabsScanned /dev/ttys003"});
    rig.loop->scanTabs([] {});
    rig.finishScan();
    EXPECT_TRUE(rig.take().empty());

    // The scan result stays the same and just the session changes: it is unread and sits on the
    // front tab's tty, which is reason enough to send the repeat.
    rig.live = {session("a", "/dev/ttys003", /*unread=*/true)};
    rig.loop->scanTabs([] {});
    rig.finishScan();
    EXPECT_EQ(rig.take(), std::vector<std::string>{"TabsScanned /dev/ttys003"});
    ASSERT_TRUE(rig.loop->lastTabs());
    EXPECT_EQ(rig.loop->lastTabs()->tabs, (std::vector<TabTitle>{{"/dev/ttys003", "claude"}}));
}

TEST(WatchingLoop, FrontNeedsAck_OnlyAnUnreadOrFlaggedSessionOnTheFrontTtyOfAFrontmostTerminal) {
    TabsScanned front{{}, "/dev/ttys003", true};
    TabsScanned behind{{}, "/dev/ttys003", false};
    // Has no front tty although the terminal is frontmost. The last case pairs it with a session
    // whose tty is also empty: the two strings are equal, yet that must not count as a match.
    TabsScanned noFront{{}, "", true};
    struct Case {
        const char* what;
        TabsScanned scan;
        Session s;
        bool ack;
    };
    const Case cases[] = {
        {"unread in front", front, session("a", "/dev/ttys003", true), true},
        {"flagged in front", front, session("a", "/dev/ttys003", false, true), true},
        {"read in front", front, session("a", "/dev/ttys003"), false},
        {"unread in another tab", front, session("a", "/dev/ttys004", true), false},
        {"terminal not frontmost", behind, session("a", "/dev/ttys003", true), false},
        {"no tty", front, session("a", std::nullopt, true), false},
        {"empty tty, empty front", noFront, session("a", "", true), false},
    };
    // The function needs no loop, just a scan and a list of sessions, so each case stands alone.
    for (const Case& c : cases) EXPECT_EQ(WatchingLoop::frontNeedsAck(c.scan, {c.s}), c.ack) << c.what;
}

TEST(WatchingLoop, ScanWhileOneIsInFlight_SendsItsLookAtOnceAndStartsNoSecondScan) {
    LoopRig rig;
    rig.loop->startLooking();
    rig.take();
    rig.loop->woke();  // finds the start scan in flight
    // The wake does not queue behind the running scan: its Look goes out at once, and the scan
    // keeps the continuation it was started with, which is why "Look scanning" still follows
    // below.
    EXPECT_EQ(rig.take(), std::vector<std::string>{"Look wake"});
    rig.finishScan();
    EXPECT_EQ(rig.take(), (std::vector<std::string>{"TabsScanned ", "Look scanning"}));
    EXPECT_EQ(rig.scans.size(), 1u);

    // Once the scan is back, a wake scans again.
    rig.result.front = "/dev/ttys009";
    rig.loop->woke();
    // Now no scan was in flight, so this wake started one and its Look has to wait for the result.
    // The new front tty makes that result differ from the first, so TabsScanned is sent before the
    // Look.
    EXPECT_TRUE(rig.take().empty());
    rig.finishScan();
    EXPECT_EQ(rig.take(), (std::vector<std::string>{"TabsScanned /dev/ttys009", "Look wake"}));
    EXPECT_EQ(rig.scans.size(), 2u);
}

TEST(WatchingLoop, Scan_RunsOnTheUtilityExecutorAndIsSentOnlyFromTheMainOne) {
    LoopRig rig;
    rig.result = TerminalScan{{Tab{"/dev/ttys003", "\u2733 Claude Code"}, Tab{"/dev/ttys004", "vim"}},
                              "/dev/ttys004", true};
    std::vector<std::string> then;
    rig.loop->scanTabs([&] { then.push_back("then"); });
    // Asking for a scan only queues it: one job on the utility queue and none on the main queue
    // until that job has run.
    EXPECT_EQ(rig.utility.pendingCount(), 1u);
    EXPECT_EQ(rig.main.pendingCount(), 0u);
    rig.utility.runPending();
    EXPECT_TRUE(rig.sent.empty()) << "nothing is sent off the main executor";
    EXPECT_TRUE(then.empty());
    // The report updates lastTabs, sends the trigger and runs the continuation, all in this one
    // turn of the main queue.
    rig.main.runPending();
    EXPECT_EQ(rig.take(), std::vector<std::string>{"TabsScanned /dev/ttys004"});
    EXPECT_EQ(then, std::vector<std::string>{"then"});
    ASSERT_TRUE(rig.loop->lastTabs());
    EXPECT_EQ(rig.loop->lastTabs()->tabs,
              (std::vector<TabTitle>{{"/dev/ttys003", "\u2733 Claude Code"}, {"/dev/ttys004", "vim"}}));
    EXPECT_TRUE(rig.loop->lastTabs()->terminalFrontmost);
}

TEST(WatchingLoop, Scan_ARepeatIsSentAgainOnlyForAFrontSessionThatNeedsALook) {
    const TerminalScan front = {{Tab{"/dev/ttys003", "a"}}, "/dev/ttys003", true};
    const TerminalScan behind = {{Tab{"/dev/ttys003", "a"}}, "/dev/ttys003", false};
    const TerminalScan reordered = {{Tab{"/dev/ttys004", "b"}, Tab{"/dev/ttys003", "a"}}, "/dev/ttys003", false};
    // Holds the same two tabs as the scan above, in the other order. The last two cases use both,
    // which shows that the order of tabs is part of the comparison.
    const TerminalScan inOrder = {{Tab{"/dev/ttys003", "a"}, Tab{"/dev/ttys004", "b"}}, "/dev/ttys003", false};
    struct Case {
        const char* what;
        TerminalScan scan;
        bool needsLook;
        bool sent;
    };
    // The cases build on each other, because each result is compared with the one from the row
    // before; moving or removing a row changes what the next one tests. In the fifth row, for
    // example, the scan equals the fourth and the session is unread, but the terminal is not
    // frontmost, so nothing is sent.
    const Case cases[] = {
        {"the first result", front, false, true},
        {"the same again", front, false, false},
        {"the same, front session unread", front, true, true},
        {"terminal no longer frontmost", behind, true, true},
        {"the same, not frontmost though the session needs a look", behind, true, false},
        {"more tabs", inOrder, false, true},
        {"the same tabs in another order", reordered, false, true},
    };
    LoopRig rig;  // never started: only the scans below run
    for (const Case& c : cases) {
        rig.result = c.scan;
        rig.live = {session("a", "/dev/ttys003", c.needsLook)};
        bool continued = false;
        // The continuation has to run in each case, including those where the result is not sent:
        // callers hang their Look on it.
        rig.loop->scanTabs([&] { continued = true; });
        rig.finishScan();
        EXPECT_TRUE(continued) << c.what;
        EXPECT_EQ(rig.take().size(), c.sent ? 1u : 0u) << c.what;
    }
}

TEST(WatchingLoop, Scan_ThatThrowsStillRunsItsContinuationAndTheNextRequestScansAgain) {
    LoopRig rig;
    rig.fails = true;
    rig.result = TerminalScan{{Tab{"/dev/ttys003", "a"}}, "/dev/ttys003", false};
    int continued = 0;
    rig.loop->scanTabs([&] { ++continued; });
    rig.finishScan();
    EXPECT_EQ(continued, 1);
    // The in-flight mark must be cleared after a failure too. If it stayed set, later requests
    // would continue at once and no scan would ever run again.
    EXPECT_FALSE(rig.loop->scanning());

    rig.fails = false;
    // Drops whatever the failed scan may have sent; this test settles just its continuation and
    // the in-flight mark.
    rig.take();
    rig.loop->scanTabs([&] { ++continued; });
    EXPECT_TRUE(rig.loop->scanning());
    rig.finishScan();
    EXPECT_EQ(continued, 2);
    EXPECT_EQ(rig.take(), std::vector<std::string>{"TabsScanned /dev/ttys003"});
}

TEST(WatchingLoop, Scan_BackAfterTheLoopIsGone_SendsNothingAndSkipsItsContinuation) {
    LoopRig rig;
    rig.result.front = "/dev/ttys003";
    bool continued = false;
    rig.loop->scanTabs([&] { continued = true; });
    rig.utility.runPending();  // the scan is done; its report waits on the main queue
    // The loop goes while its report still sits on the main queue. Running that report must not
    // touch the destroyed loop, nor the caller's continuation.
    rig.loop.reset();
    rig.main.runPending();
    EXPECT_TRUE(rig.sent.empty());
    EXPECT_FALSE(continued);
}

TEST(WatchingLoop, Scan_OnAWorkerThreadReportsOnTheThreadThatRunsTheMainQueue) {
    ManualExecutor main;
    SerialQueue worker;
    VirtualClock wall{main};
    FakeWorkspace workspace;
    std::vector<Session> live;
    // These two are written on the worker thread and read here, so they are atomic. The other
    // locals are touched just by the thread that runs the main queue and need no lock.
    std::atomic<bool> scannedOnWorker{false};
    std::atomic<int> scans{0};
    std::vector<std::string> sent;
    std::thread::id reportedOn;
    WatchingLoop loop(WatchingLoop::Parts{
        main, worker, wall, workspace,
        [&](AnyTrigger t) {
            reportedOn = std::this_thread::get_id();
            sent.push_back(describe(t));
        },
        [] { return Snapshot(); }, [&]() -> const std::vector<Session>& { return live; }, {kTerminal},
        [&](const std::optional<std::string>&, const std::set<std::string>&) {
            scannedOnWorker = worker.isWorkerThread();
            ++scans;
            return TerminalScan{{Tab{"/dev/ttys003", "a"}}, "/dev/ttys003", false};
        },
        {}, {}, {}, {}});
    int continued = 0;
    // The first request starts the scan and keeps its continuation; the second and third find it
    // in flight and continue at once, which gives 2. The count does not depend on how fast the
    // worker is, since the scan stays in flight until its report runs on the main queue, and that
    // happens in the loop below.
    for (int i = 0; i < 3; ++i) loop.scanTabs([&] { ++continued; });
    EXPECT_EQ(continued, 2) << "the requests made while the scan is under way continue at once";
    while (loop.scanning() && main.waitForPending(std::chrono::seconds(10))) main.runPending();
    EXPECT_FALSE(loop.scanning());
    EXPECT_EQ(continued, 3);
    EXPECT_EQ(scans.load(), 1);
    EXPECT_TRUE(scannedOnWorker);
    EXPECT_EQ(sent, std::vector<std::string>{"TabsScanned /dev/ttys003"});
    EXPECT_EQ(reportedOn, std::this_thread::get_id());
}

TEST(WatchingLoop, Activation_OfATerminalScansThenLooksAndAnyActivationRearmsTheClock) {
    LoopRig rig;
    rig.loop->startLooking();
    rig.finishScan();
    rig.take();

    rig.workspace.front = "org.example.editor";
    rig.dragging = true;  // the watches now want an end-of-drag check at once
    rig.loop->applicationActivated();
    EXPECT_FALSE(rig.loop->scanning());
    EXPECT_TRUE(rig.take().empty());
    // The application in front is no terminal, so there is no scan and no Look, but the clock has
    // still been armed afresh: its next check is due now.
    EXPECT_EQ(rig.loop->clock()->armed()->at, rig.wall.now());

    rig.workspace.front = kTerminal;
    EXPECT_TRUE(rig.loop->terminalFrontmost());
    // Makes this result differ from the start scan's, so TabsScanned is expected again before the
    // Look.
    rig.result.terminalFrontmost = true;
    rig.loop->applicationActivated();
    rig.finishScan();
    EXPECT_EQ(rig.take(), (std::vector<std::string>{"TabsScanned ", "Look app"}));
    ASSERT_EQ(rig.scans.size(), 2u);
    EXPECT_EQ(rig.scans[1].first, kTerminal);
}

TEST(WatchingLoop, TerminalFrontmost_ExactBundleIdentifiersOfTheHostsOnly) {
    LoopRig rig;
    // The match is exact, including case: "com.apple.terminal" is not the host
    // "com.apple.Terminal". No application and an empty name are both no terminal.
    for (auto [front, expected] : {std::pair<std::optional<std::string>, bool>{std::nullopt, false},
                                   {"", false},
                                   {"com.apple.terminal", false},
                                   {"com.googlecode.iterm2", true},
                                   {kTerminal, true}}) {
        rig.workspace.front = front;
        EXPECT_EQ(rig.loop->terminalFrontmost(), expected) << front.value_or("(none)");
    }
}

TEST(WatchingLoop, MenuOpen_EachLookRetriesEveryHalfSecondAndIsSentOnceItCloses) {
    LoopRig rig;
    rig.workspace.menu = true;
    for (int i = 0; i < 3; ++i) rig.loop->look(Look::Why::files);
    // Retries fall at 0.5 and 1.0 seconds and find the menu open; the next are due at 1.5. The
    // later advance to 1.7 passes that moment with the menu closed. Each of the three looks keeps
    // its own timer, so three are sent and none are merged.
    rig.main.advance(1.2);
    EXPECT_TRUE(rig.sent.empty());
    EXPECT_EQ(rig.main.delayedCount(), 3u);
    rig.workspace.menu = false;
    rig.main.advance(0.5);
    EXPECT_EQ(rig.take(), (std::vector<std::string>{"Look files", "Look files", "Look files"}));
    EXPECT_EQ(rig.main.delayedCount(), 0u);
}

TEST(WatchingLoop, Published_BeforeWatchingUpdatesHudAndCountThenAlsoTheWatchedProcesses) {
    LoopRig rig;
    rig.live = {session("a", "/dev/ttys001", true, false, 0x7ffffff0),
                session("b", "/dev/ttys002", false, true, -4), session("c", "/dev/ttys003", false, false, 7),
                session("d", std::nullopt, false, false, std::int64_t(1) << 40)};
    rig.loop->published(Snapshot());
    EXPECT_EQ(rig.shown, 1);
    // Session a is unread and b is flagged, and both count; c and d are neither.
    EXPECT_EQ(rig.unread, std::vector<int>{2});
    // Before watching starts, publishing updates the display but sets up no process watch and
    // queues no work.
    EXPECT_EQ(rig.loop->exits(), nullptr);
    EXPECT_EQ(rig.main.delayedCount() + rig.main.pendingCount(), 0u);

    rig.loop->startLooking();
    rig.loop->published(Snapshot());
    ASSERT_NE(rig.loop->exits(), nullptr);
    // Ids that cannot name a process are left out; they never stop the loop.
    EXPECT_EQ(rig.loop->exits()->watched(), (std::set<pid_t>{7, 0x7ffffff0}));
}

// Where no tab title tells that a background command ended, its own exit does: the
// background shells of the sessions in "shell" are watched too, and only theirs are looked up.
TEST(WatchingLoop, TheBackgroundShellsOfSessionsInShellAreWatched) {
    LoopRig rig;
    // Agent 8 has a shell as well, but its session is "done", so 80 must neither be watched nor
    // even be asked for.
    rig.shells = {{7, {70, 71}}, {8, {80}}};
    Session shell = session("shell", std::nullopt, false, false, 7);
    shell.state = "shell";
    rig.live = {shell, session("done", std::nullopt, false, false, 8)};
    rig.loop->startLooking();
    EXPECT_EQ(rig.loop->exits()->watched(), (std::set<pid_t>{7, 8, 70, 71}));
    EXPECT_EQ(rig.shellsAsked, std::vector<std::int32_t>{7});

    // Settled: its shells are no longer watched.
    rig.live[0].state = "done";
    rig.loop->published(Snapshot());
    EXPECT_EQ(rig.loop->exits()->watched(), (std::set<pid_t>{7, 8}));
}

TEST(WatchingLoop, ExitOfAWatchedProcess_SendsLookProcess) {
    LoopRig rig;
    rig.loop->startLooking();
    rig.finishScan();
    rig.take();
    rig.live = {session("gone", "/dev/ttys001", false, false, 0x7ffffff0)};  // no such process
    rig.loop->published(Snapshot());
    // The exit is noticed outside the hand-run queues and reported to the main one, so the test
    // waits in real time, for five seconds at most.
    ASSERT_TRUE(rig.main.waitForPending(std::chrono::seconds(5)));
    rig.main.runPending();
    EXPECT_EQ(rig.take(), std::vector<std::string>{"Look process"});
}

TEST(WatchingLoop, AWriteInTheSessionFolders_SendsOneLookFilesAfterTheCoalescingTime) {
    LoopRig rig;
    rig.loop->startLooking();
    rig.finishScan();
    rig.take();
    rig.data.write("sessions/a.json", "{}");
    rig.data.write("history/b.json", "{}");
    ASSERT_TRUE(rig.main.waitForPending(std::chrono::seconds(5)));
    // Takes in the notice of the writes, which starts the coalescing delay. After 0.10 seconds
    // nothing has been sent; by 0.15 the single Look covers the writes in both folders.
    rig.main.runPending();
    rig.main.advance(0.1);
    EXPECT_TRUE(rig.take().empty());
    rig.main.advance(0.05);
    EXPECT_EQ(rig.take(), std::vector<std::string>{"Look files"});
}

TEST(WatchingLoop, Chores_NetWritesTheHeartbeatThenScansAndLooksAndEndDragEndsTheDrag) {
    LoopRig rig;
    rig.loop->startLooking();
    rig.finishScan();
    rig.take();

    rig.main.advance(60);  // the safety net falls due
    ASSERT_EQ(rig.heartbeats, std::vector<std::string>{"2023-11-14 22:14:20 +0000"});
    rig.finishScan();
    // The scan found the same as before, so there is no TabsScanned, just the Look that follows
    // it.
    EXPECT_EQ(rig.take(), std::vector<std::string>{"Look net"});

    rig.dragging = true;
    rig.loop->dragWillChange();
    EXPECT_EQ(rig.dragEnds, 0);
    rig.main.runPending();  // the re-arm runs after the change, then the check at once
    // Advancing by zero fires the timers that are due now without moving the time.
    rig.main.advance(0);
    EXPECT_EQ(rig.dragEnds, 1);
    // The rig still says that a drag is on, so the check repeats half a second later and ends it
    // once more.
    rig.main.advance(0.5);
    EXPECT_EQ(rig.dragEnds, 2);

    // While the toolkit's drag runs, no button counts as released.
    bool running = true;
    rig.loop->dragRunning = [&running] { return running; };
    // Two checks fall due while the toolkit's drag runs and neither ends the drag. They must keep
    // re-arming all the same, or the check after it stops would never come.
    rig.main.advance(0.5);
    rig.main.advance(0.5);
    EXPECT_EQ(rig.dragEnds, 2);
    running = false;
    rig.main.advance(0.5);
    EXPECT_EQ(rig.dragEnds, 3);
}

// Where no terminal can be driven no scan runs and nothing lists the processes: every way a
// scan is asked for (start, the clock's chores, activation, wake) sends its Look alone.
TEST(WatchingLoop, WithoutADrivableTerminal_NoScanRunsAndEachRequestOnlyLooks) {
    LoopRig rig(false);
    rig.workspace.front = kTerminal;
    rig.loop->startLooking();
    EXPECT_FALSE(rig.loop->scanning());
    // With no scan to wait for, both looks are sent within the call that starts the loop.
    EXPECT_EQ(rig.take(), (std::vector<std::string>{"Look start", "Look scanning"}));
    rig.main.advance(60);
    rig.loop->applicationActivated();
    rig.loop->woke();
    rig.finishScan();
    EXPECT_EQ(rig.take(), (std::vector<std::string>{"Look net", "Look app", "Look wake"}));
    EXPECT_EQ(rig.heartbeats.size(), 1u);
    EXPECT_EQ(rig.utility.pendingCount(), 0u);
    EXPECT_TRUE(rig.scans.empty());
    EXPECT_EQ(rig.workspace.runningAsked, 0);
}

TEST(WatchingLoop, NamesChanged_LooksOnALaterTurnOfTheMainQueue) {
    LoopRig rig;
    rig.loop->namesChanged();
    // The Look is not sent inside the call, so whoever changed the names finishes first.
    EXPECT_TRUE(rig.sent.empty());
    rig.main.runPending();
    EXPECT_EQ(rig.take(), std::vector<std::string>{"Look names"});
}

TEST(WatchingLoop, ALoopThatIsGone_LeavesItsQueuedWorkHarmless) {
    LoopRig rig;
    rig.loop->startLooking();
    rig.workspace.menu = true;
    rig.loop->look(Look::Why::files);
    // Three kinds of work are left behind: the queued scan, the retry of the look held back by the
    // menu, and the clock's timers. The 120 seconds below are enough for the 60-second net to fall
    // due twice.
    rig.loop.reset();
    rig.take();
    rig.utility.runPending();
    rig.main.advance(120);
    EXPECT_TRUE(rig.sent.empty());
}

TEST(WatchingLoop, DateText_IsTheUtcDateAndTimeWithItsOffset) {
    EXPECT_EQ(WatchingLoop::dateText(0), "1970-01-01 00:00:00 +0000");
    // The fraction is cut off, not rounded: 0.999 seconds past 22:13:20 still reads 22:13:20.
    EXPECT_EQ(WatchingLoop::dateText(kBase + 0.999), "2023-11-14 22:13:20 +0000");
}

}  // namespace
}  // namespace brindlecove
