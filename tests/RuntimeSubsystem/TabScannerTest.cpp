/*
 * Follows a terminal scan from the utility executor, where the tabs are read, to the main
 * executor, where the result is sent and the continuation runs. Manual executors hold their work
 * until runPending(), so a test can stop between the two steps, change something or destroy the
 * scanner. The utility executor has to run first, because its step is what queues the one on main.
 * The last test swaps in a real worker thread to check which thread each half uses.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "PlatformAdapter/ManualExecutor.h"
#include "PlatformAdapter/WorkerQueue.h"
#include "RuntimeSubsystem/TabScanner.h"
#include "RuntimeTestKit.h"

namespace brindlecove {
namespace {

using Lines = std::vector<std::string>;

using testing::describe;

struct TabScannerTest : ::testing::Test {
    std::shared_ptr<ManualExecutor> utility = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    TerminalScan next;
    bool fails = false;
    // Has an effect only when the front tty is /dev/ttys003; for any other front the predicate
    // answers false.
    bool needsLook = false;
    Lines events;  // sent triggers and continuations, in order
    // Declared last, so the members its callbacks use are built before it and destroyed after it.
    // The callbacks read next, fails and needsLook when they run, so a test steers a scan by
    // setting them beforehand.
    std::unique_ptr<TabScanner> scanner = std::make_unique<TabScanner>(
        [this] {
            if (fails) throw std::runtime_error("the terminal did not answer");
            return next;
        },
        utility, main, [this](AnyTrigger t) { events.push_back(describe(t)); },
        [this](const std::string& front) { return needsLook && front == "/dev/ttys003"; });

    // One scan carried through both executors.
    Lines scanOnce() {
        // Returns the events of this scan alone: "then" by itself when the result was withheld or
        // the scan failed, or the trigger followed by "then".
        events.clear();
        scanner->scan([this] { events.push_back("then"); });
        utility->runPending();
        main->runPending();
        return events;
    }
};

TEST_F(TabScannerTest, TheScanRunsOnTheUtilityExecutorAndReportsOnTheMainOne) {
    next = {{{"/dev/ttys003", "\u2733 Claude Code"}, {"/dev/ttys004", "vim"}}, "/dev/ttys004", true};
    scanner->scan([this] { events.push_back("then"); });
    // Calling scan() only queues the work; nothing reaches main until the utility step has
    // finished.
    EXPECT_EQ(utility->pendingCount(), 1u);
    EXPECT_EQ(main->pendingCount(), 0u);
    utility->runPending();
    EXPECT_TRUE(events.empty()) << "nothing is sent off the main executor";
    main->runPending();
    EXPECT_EQ(events, (Lines{"TabsScanned {\"front\":\"/dev/ttys004\",\"tabs\":[{\"title\":\"\u2733 Claude "
                             "Code\",\"tty\":\"/dev/ttys003\"},{\"title\":\"vim\",\"tty\":\"/dev/ttys004\"}],"
                             "\"terminalFrontmost\":true}",
                             "then"}));
    ASSERT_TRUE(scanner->lastSent());
    EXPECT_EQ(scanner->lastSent()->tabs.size(), 2u);
}

TEST_F(TabScannerTest, ARepeatedResultIsSentAgainOnlyForAFrontSessionThatNeedsALook) {
    const TerminalScan front = {{{"/dev/ttys003", "a"}}, "/dev/ttys003", true};
    const TerminalScan behind = {{{"/dev/ttys003", "a"}}, "/dev/ttys003", false};
    const TerminalScan reordered = {{{"/dev/ttys004", "b"}, {"/dev/ttys003", "a"}}, "/dev/ttys003", false};
    const TerminalScan inOrder = {{{"/dev/ttys003", "a"}, {"/dev/ttys004", "b"}}, "/dev/ttys003", false};
    struct Case {
        const char* label;
        TerminalScan scan;
        bool needsLook;
        bool sent;
    };
    // The rows are one sequence over one scanner, each compared with the result last sent, so
    // reordering them changes their meaning. Row three repeats row two but is sent because the
    // session needs a look. Row four differs in the frontmost flag alone. Row five repeats it and
    // is withheld despite needsLook, as the terminal is not frontmost.
    const std::vector<Case> cases = {
        {"the first result", front, false, true},
        {"the same again", front, false, false},
        {"the same, front session unread or flagged", front, true, true},
        {"terminal no longer frontmost", behind, true, true},
        {"the same, not frontmost though the session needs a look", behind, true, false},
        {"more tabs", inOrder, false, true},
        {"the same tabs in another order", reordered, false, true},
    };
    for (const auto& c : cases) {
        next = c.scan;
        needsLook = c.needsLook;
        Lines got = scanOnce();
        // Stops here when nothing came, since back() on an empty vector is undefined.
        ASSERT_FALSE(got.empty()) << c.label;
        EXPECT_EQ(got.back(), "then") << c.label;
        EXPECT_EQ(got.size(), c.sent ? 2u : 1u) << c.label;
    }
}

TEST_F(TabScannerTest, AFailedScanSendsNothingButItsContinuationRuns) {
    fails = true;
    // The exception must be caught inside the scanner's step; if it escaped, runPending() would
    // throw in this test. The continuation still runs, so a caller waiting on it is not left
    // hanging.
    EXPECT_EQ(scanOnce(), (Lines{"then"}));
    EXPECT_FALSE(scanner->lastSent());
}

TEST_F(TabScannerTest, AScannerThatIsGoneNeverCallsBack) {
    scanner->scan([this] { events.push_back("then"); });
    utility->runPending();
    // The scan has finished and its report is waiting on main when the scanner goes. The queued
    // step must notice this and run neither the send nor the continuation.
    scanner.reset();
    main->runPending();
    EXPECT_TRUE(events.empty());

    // Gone before the scan even ran.
    scanner = std::make_unique<TabScanner>([] { return TerminalScan{}; }, utility, main,
                                           [this](AnyTrigger t) { events.push_back(describe(t)); });
    scanner->scan([this] { events.push_back("then"); });
    scanner.reset();
    utility->runPending();
    main->runPending();
    EXPECT_TRUE(events.empty());
}

TEST(TabScannerThreads, AScanOnAWorkerReportsOnTheThreadThatRunsTheMainExecutor) {
    auto worker = std::make_shared<SerialQueue>();
    auto main = std::make_shared<ManualExecutor>();
    // Atomic because the worker writes it and the test thread reads it. The plain variables below
    // are touched only in steps that main runs on this thread.
    std::atomic<bool> scannedOnWorker{false};
    Lines sent;
    std::thread::id reportedOn;
    TabScanner scanner(
        [&] {
            scannedOnWorker = worker->isWorkerThread();
            // The same result each time, so only the first of the three scans is sent.
            return TerminalScan{{{"/dev/ttys003", "a"}}, "", false};
        },
        worker, main,
        [&](AnyTrigger t) {
            reportedOn = std::this_thread::get_id();
            sent.push_back(std::string(t.traceName()));
        });
    for (int i = 0; i < 3; ++i) scanner.scan();
    int reported = 0;
    // One runPending() may carry out several reports, so its count is added up. The wait gives up
    // after ten seconds, so a lost report ends as a failed count below rather than a hang.
    while (reported < 3 && main->waitForPending(std::chrono::seconds(10))) {
        reported += static_cast<int>(main->runPending());
    }
    EXPECT_EQ(reported, 3);
    EXPECT_TRUE(scannedOnWorker);
    EXPECT_EQ(sent, Lines{"TabsScanned"}) << "the two repeats are not sent";
    EXPECT_EQ(reportedOn, std::this_thread::get_id());
}

}  // namespace
}  // namespace brindlecove
