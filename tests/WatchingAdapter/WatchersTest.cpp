#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <mutex>
#include <thread>
#include <vector>

#include "Kernel/Config.h"
#include "support/ManualExecutor.h"
#include "SubprocessAdapter/ProcessIdentity.h"
#include "PlatformAdapter/WorkerQueue.h"
#include "WatchingAdapter/FolderSignal.h"
#include "WatchingAdapter/ProcessExits.h"
#include "support/ScratchFolder.h"

extern char** environ;

namespace brindlecove {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

constexpr auto kPatience = std::chrono::seconds(20);
constexpr auto kQuiet = std::chrono::milliseconds(200);

// Runs what the watcher's thread posts until the thread has been quiet for a
// while; the virtual clock does not move.
void settle(ManualExecutor& ex) {
    while (ex.waitForPending(kQuiet)) ex.runPending();
}

// A child that runs until it is killed; reaped when the test ends.
class Sleeper {
public:
    Sleeper() {
        char* argv[] = {const_cast<char*>("/bin/sleep"), const_cast<char*>("60"), nullptr};
        if (::posix_spawn(&pid_, "/bin/sleep", nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    }
    ~Sleeper() {
        end();
        reap();
    }
    pid_t pid() const { return pid_; }
    void end() {
        if (pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);
    }
    void reap() {
        if (pid_ > 0 && !reaped_) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            reaped_ = true;
        }
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// The id of a process that has ended and been reaped.
pid_t endedProcess() {
    Sleeper s;
    s.end();
    s.reap();
    return s.pid();
}

// ---- FolderSignal ------------------------------------------------------

TEST(FolderSignal, BurstOfChangesIsReportedOnceAfterTheDelay) {
    ScratchFolder folder;
    ManualExecutor ex;
    int calls = 0;
    FolderSignal signal({folder.path()}, 0.15, ex, [&] { ++calls; });
    ASSERT_EQ(signal.watchedCount(), 1u);

    for (int i = 0; i < 10; ++i) folder.write("s" + std::to_string(i) + ".json", "{}");
    ASSERT_TRUE(ex.waitForPending(kPatience));
    settle(ex);
    EXPECT_EQ(ex.delayedCount(), 1u);  // one report scheduled for the whole burst
    EXPECT_EQ(calls, 0);
    ex.advance(0.149);
    EXPECT_EQ(calls, 0);
    ex.advance(0.001);
    EXPECT_EQ(calls, 1);
}

TEST(FolderSignal, ChangeAfterTheReportStartsANewBurst) {
    ScratchFolder folder;
    ManualExecutor ex;
    int calls = 0;
    FolderSignal signal({folder.path()}, 0.15, ex, [&] { ++calls; });

    folder.write("a.json", "{}");
    ASSERT_TRUE(ex.waitForPending(kPatience));
    settle(ex);
    ex.advance(0.2);
    EXPECT_EQ(calls, 1);

    fs::rename(folder / "a.json", folder / "b.json");
    ASSERT_TRUE(ex.waitForPending(kPatience));
    settle(ex);
    ex.advance(0.15);
    EXPECT_EQ(calls, 2);

    fs::remove(folder / "b.json");
    ASSERT_TRUE(ex.waitForPending(kPatience));
    settle(ex);
    ex.advance(0.15);
    EXPECT_EQ(calls, 3);
}

// A main queue so busy that a due report runs before work posted to it earlier: its timers and
// its posted work run only when the test says.
class BusyQueue final : public Executor {
public:
    void post(Work work) noexcept override {
        std::lock_guard hold(lock_);
        posted_.push_back(std::move(work));
    }
    void postAfter(double, Work work) noexcept override {
        std::lock_guard hold(lock_);
        timers_.push_back(std::move(work));
    }
    void runPosted() { run(posted_); }
    void fireTimers() { run(timers_); }
    // Everything, also what the work runs posts or schedules.
    void runAll() {
        while (postedCount() > 0 || timerCount() > 0) {
            runPosted();
            fireTimers();
        }
    }
    std::size_t timerCount() {
        std::lock_guard hold(lock_);
        return timers_.size();
    }
    std::size_t postedCount() {
        std::lock_guard hold(lock_);
        return posted_.size();
    }

private:
    void run(std::vector<Work>& from) {
        std::vector<Work> now;
        {
            std::lock_guard hold(lock_);
            now.swap(from);
        }
        for (auto& work : now) work();
    }
    std::mutex lock_;
    std::vector<Work> posted_, timers_;
};

// Waits until the signal's thread has read the events of one more change.
void waitForRead(const FolderSignal& signal, std::uint64_t before) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (signal.eventReads() <= before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_GT(signal.eventReads(), before) << "the change was never read";
}

TEST(FolderSignal, AWriteThroughATemporaryFileAndARenameIsOneReportHoweverLateTheQueueTakesItUp) {
    ScratchFolder folder;
    folder.write("a.json", R"({"state":"working"})");
    BusyQueue queue;
    int calls = 0;
    FolderSignal signal({folder.path()}, 0.15, queue, [&] { ++calls; });

    // The hook's write: a temporary file beside the session's file, then a rename over it.
    std::uint64_t reads = signal.eventReads();
    std::ofstream(folder / ".a.tmp-x1Y2z3") << R"({"state":"done"})";
    waitForRead(signal, reads);
    ASSERT_EQ(queue.postedCount(), 1u);
    queue.runPosted();  // the burst's report is scheduled
    reads = signal.eventReads();
    fs::rename(folder / ".a.tmp-x1Y2z3", folder / "a.json");
    waitForRead(signal, reads);

    // The report comes due before the queue gets to anything else: the rename, read before it
    // began, is part of what it reports.
    queue.fireTimers();
    EXPECT_EQ(calls, 1);
    queue.runAll();
    EXPECT_EQ(calls, 1);

    // The next write, after the report: never dropped.
    reads = signal.eventReads();
    fs::remove(folder / "a.json");
    waitForRead(signal, reads);
    queue.runAll();
    EXPECT_EQ(calls, 2);
}

TEST(FolderSignal, MissingFolderIsSkippedForGoodAndTheOtherIsWatched) {
    ScratchFolder folder;
    ManualExecutor ex;
    int calls = 0;
    const fs::path live = folder / "sessions";
    const fs::path history = folder / "history";
    fs::create_directories(history);
    FolderSignal signal({live, history}, 0.15, ex, [&] { ++calls; });
    EXPECT_EQ(signal.watchedCount(), 1u);

    fs::create_directories(live);  // created later: still not watched
    std::ofstream(live / "x.json") << "{}";
    std::ofstream(history / "y.json") << "{}";
    ASSERT_TRUE(ex.waitForPending(kPatience));
    settle(ex);
    ex.advance(1);
    EXPECT_EQ(calls, 1);

    ManualExecutor quiet;
    FolderSignal nothing({folder / "none"}, 0.15, quiet, [&] { ++calls; });
    EXPECT_EQ(nothing.watchedCount(), 0u);
}

TEST(FolderSignal, ContentChangeOfAFileInPlaceIsNotAnEntryChange) {
    ScratchFolder folder;
    auto file = folder.write("a.json", "{}");
    ManualExecutor ex;
    FolderSignal signal({folder.path()}, 0.15, ex, [] {});
    std::ofstream(file, std::ios::app) << " ";
    EXPECT_FALSE(ex.waitForPending(kQuiet));
}

TEST(FolderSignal, ReportsOnARealQueueAndNothingAfterItIsGone) {
    ScratchFolder folder;
    std::mutex mutex;
    std::condition_variable cv;
    int calls = 0;
    SerialQueue queue;
    auto signal = std::make_unique<FolderSignal>(std::vector<fs::path>{folder.path()}, 0.05, queue, [&] {
        std::lock_guard lock(mutex);
        ++calls;
        cv.notify_all();
    });
    folder.write("a.json", "{}");
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, kPatience, [&] { return calls >= 1; }));
    }

    // A report scheduled but not delivered when the signal goes does nothing.
    ManualExecutor ex;
    int late = 0;
    auto doomed = std::make_unique<FolderSignal>(std::vector<fs::path>{folder.path()}, 0.15, ex, [&] { ++late; });
    folder.write("b.json", "{}");
    ASSERT_TRUE(ex.waitForPending(kPatience));
    settle(ex);
    doomed.reset();
    ex.advance(1);
    EXPECT_EQ(late, 0);
}

// ---- ProcessExits ------------------------------------------------------

TEST(ProcessExits, ProcessEndingWhileWatchedIsReportedOnce) {
    ManualExecutor ex;
    int calls = 0;
    ProcessExits exits(ex, [&] { ++calls; });
    Sleeper child;
    ASSERT_GT(child.pid(), 0);
    exits.watch({child.pid()});
    EXPECT_EQ(exits.watched(), std::set<pid_t>{child.pid()});
    EXPECT_EQ(ex.pendingCount(), 0u);

    child.end();  // a zombie until reaped: exited all the same
    ASSERT_TRUE(ex.waitForPending(kPatience));
    settle(ex);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(exits.watched().empty());
    EXPECT_EQ(exits.reported(), std::set<pid_t>{child.pid()});

    child.reap();
    exits.watch({child.pid()});  // still asked for: not watched again
    settle(ex);
    EXPECT_EQ(calls, 1);

    exits.watch({});  // left out once: forgotten
    exits.watch({child.pid()});  // passed again: watched anew, and it is gone
    settle(ex);
    EXPECT_EQ(calls, 2);
}

TEST(ProcessExits, AlreadyEndedProcessIsReportedOnceAfterTheCall) {
    ManualExecutor ex;
    int calls = 0;
    ProcessExits exits(ex, [&] { ++calls; });
    pid_t ended = endedProcess();
    exits.watch({ended});
    EXPECT_EQ(calls, 0);  // not inside the call
    settle(ex);
    EXPECT_EQ(calls, 1);
    exits.watch({ended});
    settle(ex);
    EXPECT_EQ(calls, 1);
}

TEST(ProcessExits, IdsOfZeroOrLessAreNeverWatched) {
    ManualExecutor ex;
    int calls = 0;
    ProcessExits exits(ex, [&] { ++calls; });
    exits.watch({0, -1, -12345});
    EXPECT_TRUE(exits.watched().empty());
    EXPECT_EQ(ex.pendingCount(), 0u);
    EXPECT_EQ(calls, 0);
}

TEST(ProcessExits, EmptySetCancelsEverySourceAndForgetsEveryReport) {
    ManualExecutor ex;
    int calls = 0;
    ProcessExits exits(ex, [&] { ++calls; });
    Sleeper running;
    pid_t ended = endedProcess();
    exits.watch({running.pid(), ended});
    settle(ex);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(exits.reported(), std::set<pid_t>{ended});

    exits.watch({});
    EXPECT_TRUE(exits.watched().empty());
    EXPECT_TRUE(exits.reported().empty());
    running.end();
    settle(ex);
    EXPECT_EQ(calls, 1);  // no longer watched
}

TEST(ProcessExits, ChangingTheSetTouchesOnlyIdsThatEnterOrLeave) {
    ManualExecutor ex;
    int calls = 0;
    ProcessExits exits(ex, [&] { ++calls; });
    Sleeper a;
    Sleeper b;
    exits.watch({a.pid()});
    exits.watch({a.pid(), b.pid()});
    EXPECT_EQ(exits.watched(), (std::set<pid_t>{a.pid(), b.pid()}));
    exits.watch({b.pid()});
    a.end();
    b.end();
    ASSERT_TRUE(ex.waitForPending(kPatience));
    settle(ex);
    EXPECT_EQ(calls, 1);  // only b was still watched
    EXPECT_EQ(exits.reported(), std::set<pid_t>{b.pid()});
}

TEST(ProcessExits, WorkLeftAfterTheWatcherIsGoneDoesNothing) {
    ManualExecutor ex;
    int calls = 0;
    auto exits = std::make_unique<ProcessExits>(ex, [&] { ++calls; });
    exits->watch({endedProcess()});
    EXPECT_EQ(ex.pendingCount(), 1u);
    exits.reset();
    ex.runPending();
    EXPECT_EQ(calls, 0);
}

// Without a pidfd (too many open files, an old kernel) the process is probed every few seconds.
TEST(ProcessExits, WithoutAPidfdTheProcessIsPolledForItsExit) {
    ManualExecutor ex;
    int calls = 0;
    ProcessExits::System system = ProcessExits::standardSystem();
    system.openPidfd = [](pid_t) {
        errno = EMFILE;
        return -1;
    };
    ProcessExits exits(ex, [&] { ++calls; }, system);
    Sleeper child;
    exits.watch({child.pid()});
    EXPECT_EQ(exits.watched(), std::set<pid_t>{child.pid()});
    ex.advance(Config::Sessions::exitPoll);
    EXPECT_EQ(calls, 0);

    child.end();  // exited, not yet reaped: gone all the same
    for (int i = 0; i < 100 && calls == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ex.advance(Config::Sessions::exitPoll);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(exits.reported(), std::set<pid_t>{child.pid()});
    ex.advance(10 * Config::Sessions::exitPoll);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ex.nextDelay()) << "no polling once nothing is left to poll";
}

// The pidfds this process holds now.
std::size_t pidfdsHeld() {
    std::size_t held = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(entry.path(), ec).string() == "anon_inode:[pidfd]") ++held;
    }
    return held;
}

// More live sessions than descriptors to spare: a small pool of pidfds, a cap below it, and every
// exit still seen, the ones beyond the cap by the poll.
TEST(ProcessExits, BeyondTheCapProcessesArePolledAndNoMoreThanTheCapIsHeld) {
    ManualExecutor ex;
    int calls = 0;
    int pool = 3;  // what the system would hand out before it runs out
    ProcessExits::System system = ProcessExits::standardSystem();
    const auto real = system.openPidfd;
    system.openPidfd = [&](pid_t id) {
        if (pool == 0) {
            errno = EMFILE;
            return -1;
        }
        --pool;
        return real(id);
    };
    system.pidfdCap = [] { return std::size_t{2}; };
    const std::size_t before = pidfdsHeld();
    ProcessExits exits(ex, [&] { ++calls; }, system);
    std::vector<std::unique_ptr<Sleeper>> children;
    std::set<pid_t> ids;
    for (int i = 0; i < 6; ++i) {
        children.push_back(std::make_unique<Sleeper>());
        ids.insert(children.back()->pid());
    }
    exits.watch(ids);
    EXPECT_EQ(exits.watched(), ids);
    EXPECT_EQ(pidfdsHeld() - before, 2u);
    for (int ended = 1; ended <= 6; ++ended) {
        children[static_cast<std::size_t>(6 - ended)]->end();  // the last watched first
        for (int i = 0; i < 250 && calls < ended; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            settle(ex);
            ex.advance(Config::Sessions::exitPoll);
        }
        EXPECT_EQ(calls, ended);
        EXPECT_LE(pidfdsHeld() - before, 2u);
    }
    EXPECT_EQ(exits.reported(), ids);
}

TEST(ProcessExits, AZombieFoundAtTheWatchIsReportedAsEnded) {
    ManualExecutor ex;
    int calls = 0;
    ProcessExits exits(ex, [&] { ++calls; });
    Sleeper child;
    child.end();
    for (int i = 0; i < 250; ++i) {
        auto stat = readProcessStat(child.pid());
        if (stat && stat->zombie()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(::kill(child.pid(), 0), 0) << "not reaped yet";
    exits.watch({child.pid()});
    settle(ex);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace brindlecove
