/*
 * Exercises the executors that run posted work: a manual one that a test steps by hand on a
 * virtual clock, and the queue and pool that run work on real threads. The manual cases can
 * compare exact order and times, since work runs inside runPending() or advance(). The threaded
 * cases write to a shared Log and block in waitFor() until enough entries have arrived, and then
 * look at the results. Objects that work captures are declared before the executor, so the
 * executor is destroyed first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/ManualExecutor.h"
#include "PlatformAdapter/WorkerQueue.h"

namespace brindlecove {
namespace {

// An upper limit for a failing run; waits end as soon as their condition holds, so passing tests
// don't spend this time.
constexpr auto kPatience = std::chrono::seconds(20);

// Records what ran, from any thread, and lets a test wait for a count.
class Log {
public:
    // The lock is released before notifying, so a woken waiter can take the mutex without first
    // blocking on this thread.
    void add(std::string entry) {
        {
            std::lock_guard lock(mutex_);
            entries_.push_back(std::move(entry));
        }
        changed_.notify_all();
    }
    // The predicate is checked before sleeping too, so entries added before the call still count.
    // False means that the time ran out first.
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return entries_.size() >= count; });
    }
    // Returns a copy made under the lock, so a test can walk or sort it while workers go on
    // adding.
    std::vector<std::string> entries() {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> entries_;
};

TEST(ManualExecutor, PostedWorkRunsOnlyWhenToldAndInOrder) {
    ManualExecutor ex;
    std::vector<std::string> ran;
    ex.post([&] {
        ran.push_back("a");
        ex.post([&] { ran.push_back("c"); });  // posted by work: runs after what was already there
    });
    ex.post([&] { ran.push_back("b"); });
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(ex.pendingCount(), 2u);
    // Three and not two: "c" is posted while "a" runs, and the same call goes on to run it.
    EXPECT_EQ(ex.runPending(), 3u);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(ex.runOne());
}

TEST(ManualExecutor, AdvanceRunsDueWorkInTimeOrderAtItsTime) {
    ManualExecutor ex;
    std::vector<std::pair<std::string, double>> ran;
    auto note = [&](std::string what) { return [&, what] { ran.emplace_back(what, ex.now()); }; };
    ex.postAfter(0.3, note("late"));
    ex.postAfter(0.1, note("early"));
    ex.postAfter(0.1, note("early-second"));  // equal times keep the order of posting
    ex.postAfter(0.1, [&] {
        ran.emplace_back("chain", ex.now());
        ex.postAfter(0.05, note("chained"));  // falls due within the same advance
        ex.post(note("posted"));              // runs before anything due later
    });
    // A negative delay is due at once, so this runs first, at time 0, although it is posted fifth.
    ex.postAfter(-1, note("now"));
    ex.postAfter(5, note("beyond"));

    // Six run by 0.2: the four posted here that are due at 0 or 0.1, plus "posted" and "chained",
    // which the chain item adds on the way. "late" (0.3) and "beyond" (5) stay behind.
    EXPECT_EQ(ex.advance(0.2), 6u);
    const std::vector<std::pair<std::string, double>> expected = {
        {"now", 0.0},   {"early", 0.1},  {"early-second", 0.1},
        {"chain", 0.1}, {"posted", 0.1}, {"chained", 0.1 + 0.05},
    };
    ASSERT_EQ(ran.size(), expected.size());
    // During each item now() reads that item's due time, not the end of the advance, so "chained"
    // sees 0.1 + 0.05 and not 0.2.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(ran[i].first, expected[i].first);
        EXPECT_DOUBLE_EQ(ran[i].second, expected[i].second);
    }
    EXPECT_DOUBLE_EQ(ex.now(), 0.2);
    EXPECT_EQ(ex.delayedCount(), 2u);
    // "late" is due at 0.3 and the clock stands at 0.2. That difference isn't exact in doubles,
    // hence the tolerance.
    EXPECT_NEAR(*ex.nextDelay(), 0.1, 1e-12);
    EXPECT_EQ(ex.advance(0.1), 1u);
    EXPECT_EQ(ran.back().first, "late");
}

TEST(ManualExecutor, WorkPostedFromAnotherThreadCanBeAwaited) {
    ManualExecutor ex;
    bool ran = false;
    std::thread other([&] { ex.post([&] { ran = true; }); });
    ASSERT_TRUE(ex.waitForPending(kPatience));
    other.join();
    ex.runPending();
    EXPECT_TRUE(ran);
    // Nothing is left after runPending(), so the wait has to time out and answer false.
    EXPECT_FALSE(ex.waitForPending(std::chrono::milliseconds(1)));
}

TEST(SerialQueue, RunsPostedWorkOneAtATimeInOrder) {
    Log log;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    SerialQueue queue;  // last: stopped before what its work touches is gone
    for (int i = 0; i < 200; ++i) {
        queue.post([&, i] {
            // fetch_add returns the earlier count, so anything but 0 means another item was still
            // between its add and its sub.
            if (inside.fetch_add(1) != 0) overlapped = true;
            log.add(std::to_string(i));
            inside.fetch_sub(1);
        });
    }
    ASSERT_TRUE(log.waitFor(200));
    auto entries = log.entries();
    for (int i = 0; i < 200; ++i) EXPECT_EQ(entries[static_cast<std::size_t>(i)], std::to_string(i));
    EXPECT_FALSE(overlapped);
}

TEST(SerialQueue, DelayedWorkRunsAfterWorkDueEarlierAndOnTheWorker) {
    Log log;
    // Starts true and is combined with each check, so one run off the worker would turn it false
    // for good.
    std::atomic<bool> onWorker{true};
    SerialQueue queue;
    queue.postAfter(0.2, [&] {
        onWorker = onWorker && queue.isWorkerThread();
        log.add("later");
    });
    queue.postAfter(0.05, [&] { log.add("sooner"); });
    queue.post([&] { log.add("now"); });
    // The delayed items fall due after this throws, so seeing "sooner" and "later" in the log
    // shows that the worker lived on.
    queue.post([] { throw std::runtime_error("dropped"); });  // does not stop the worker
    ASSERT_TRUE(log.waitFor(3));
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"now", "sooner", "later"}));
    EXPECT_TRUE(onWorker);
    EXPECT_FALSE(queue.isWorkerThread());
}

TEST(Executors, WorkRunsMarkedWithTheExecutorsQueue) {
    Log log;
    SerialQueue serial(Queue::log);
    WorkerPool pool(2, Queue::setup);
    serial.post([&] { log.add(std::string(queueName(queues::current()))); });
    pool.post([&] { log.add(std::string(queueName(queues::current()))); });
    ASSERT_TRUE(log.waitFor(2));
    auto seen = log.entries();
    // The two items run on different threads and may be logged in either order, so they are sorted
    // before comparing.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"log", "setup"}));

    ManualExecutor sync(Queue::sync);
    Queue ran = Queue::any;
    sync.post([&] { ran = queues::current(); });
    sync.runPending();
    EXPECT_EQ(ran, Queue::sync);
    sync.postAfter(1, [&] { ran = queues::current(); });
    // Cleared so that the check after advance() can't pass on the value left by runPending().
    ran = Queue::any;
    sync.advance(1);
    EXPECT_EQ(ran, Queue::sync);
    EXPECT_EQ(queues::current(), Queue::any);  // the test's own thread is left unnamed
}

TEST(WorkerPool, RunsWorkSideBySide) {
    // Three items that each wait for all three to have started: only a pool
    // with three workers can finish them.
    std::mutex mutex;
    std::condition_variable cv;
    int started = 0;
    Log log;
    WorkerPool pool(3);
    for (int i = 0; i < 3; ++i) {
        pool.post([&] {
            std::unique_lock lock(mutex);
            ++started;
            cv.notify_all();
            // wait_for gives up the mutex while it waits, which lets the other items in to raise
            // the count.
            bool all = cv.wait_for(lock, kPatience, [&] { return started == 3; });
            log.add(all ? "together" : "alone");
        });
    }
    ASSERT_TRUE(log.waitFor(3));
    EXPECT_EQ(log.entries(), (std::vector<std::string>(3, "together")));
}

TEST(WorkerThreads, DestroyingDropsWorkNotYetDue) {
    std::atomic<bool> ran{false};
    {
        SerialQueue queue;
        queue.postAfter(60, [&] { ran = true; });
    }  // returns at once, without waiting a minute
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace brindlecove
