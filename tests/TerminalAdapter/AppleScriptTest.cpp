/*
 * Tests that AppleScript runs one script at a time on its engine and that, of the runLatest
 * requests waiting behind a script, the newest is the one that runs. GatedEngine takes the
 * engine's place: a test parks it inside a script whose text starts with "hold", queues more
 * requests meanwhile, then releases it and compares the recorded order. The work happens on other
 * threads, so such a test first waits until the held script is running, and calls settle before it
 * reads the record.
 */
#include "TerminalAdapter/AppleScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "TerminalAdapter/ITermApp.h"
#include "TerminalAdapter/TerminalApp.h"

namespace brindlecove {
namespace {

// Records the scripts it runs and how many ran at once; a script starting
// with "hold" blocks until released.
class GatedEngine final : public ScriptEngine {
public:
    std::optional<std::string> execute(const std::string& source) noexcept override {
        // The lock guards the record, not the run: both branches below give it up, by the wait or
        // by unlock, so a second caller could enter and be counted.
        std::unique_lock guard(lock_);
        executed_.push_back(source);
        mostAtOnce_ = std::max(mostAtOnce_, ++inside_);
        changed_.notify_all();
        if (source.rfind("hold", 0) == 0) {
            changed_.wait(guard, [this] { return released_; });
        } else {
            // Give an overlapping run the chance to show itself.
            guard.unlock();
            std::this_thread::yield();
            guard.lock();
        }
        --inside_;
        auto answer = answers_.find(source);
        // A source without a canned answer gives empty text, as a script with no result does; a
        // stored nullopt plays a failed run.
        return answer == answers_.end() ? std::optional<std::string>("") : answer->second;
    }

    void answer(const std::string& source, std::optional<std::string> reply) {
        std::lock_guard guard(lock_);
        answers_[source] = std::move(reply);
    }
    // Looks at the record, not at the current run, so it also returns when the script has already
    // ended.
    void waitUntilRunning(const std::string& source) {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return std::count(executed_.begin(), executed_.end(), source) > 0; });
    }
    void release() {
        std::lock_guard guard(lock_);
        released_ = true;
        changed_.notify_all();
    }
    std::vector<std::string> executed() {
        std::lock_guard guard(lock_);
        return executed_;
    }
    int mostAtOnce() {
        std::lock_guard guard(lock_);
        return mostAtOnce_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> executed_;
    std::map<std::string, std::optional<std::string>> answers_;
    bool released_ = false;
    int inside_ = 0;
    int mostAtOnce_ = 0;
};

// Lets a test wait until a queued request has passed its newest-request test.
class AdmittedLog {
public:
    // The hook captures this, so the log must be declared before the runner that gets it, and so
    // outlive it.
    AppleScript::Admitted hook() {
        return [this](const std::string& source) {
            std::lock_guard guard(lock_);
            admitted_.push_back(source);
            changed_.notify_all();
        };
    }
    void waitFor(const std::string& source) {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return std::count(admitted_.begin(), admitted_.end(), source) > 0; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> admitted_;
};

TEST(AppleScript, RunAnswersTextEmptyTextOrNothing) {
    auto engine = std::make_shared<GatedEngine>();
    engine->answer("return 1", "1");
    engine->answer("syntax error(", std::nullopt);
    AppleScript runner(engine);

    EXPECT_EQ(runner.run("return 1"), "1");
    EXPECT_EQ(runner.run("set x to 1"), "");  // no result: empty text, not nothing
    EXPECT_EQ(runner.run("syntax error("), std::nullopt);
    // The failure left the lock free.
    EXPECT_EQ(runner.run("return 1"), "1");
}

TEST(AppleScript, RunsFromManyThreadsNeverOverlap) {
    auto engine = std::make_shared<GatedEngine>();
    AppleScript runner(engine);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&runner, t] {
            for (int i = 0; i < 25; ++i) {
                (void)runner.run("scan " + std::to_string(t));
                runner.runLatest("focus " + std::to_string(t));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Joining ends the callers but not the requests they queued, which may still be running.
    runner.settle();
    EXPECT_EQ(engine->mostAtOnce(), 1);
    // The blocking runs alone make 8 x 25 = 200 and none of them may be dropped. How many
    // runLatest requests get through depends on timing, so the total has only a lower bound.
    EXPECT_GE(engine->executed().size(), 200u);
}

TEST(AppleScript, SingleLatestRequestRunsOnce) {
    auto engine = std::make_shared<GatedEngine>();
    AppleScript runner(engine);
    runner.runLatest("focus");
    runner.settle();
    EXPECT_EQ(engine->executed(), std::vector<std::string>{"focus"});
}

TEST(AppleScript, AdmittedRequestWaitsForLockAndOnlyNewestOfTheRestRuns) {
    auto engine = std::make_shared<GatedEngine>();
    AdmittedLog admitted;
    AppleScript runner(engine, admitted.hook());

    std::thread scan([&] { (void)runner.run("hold scan"); });
    engine->waitUntilRunning("hold scan");

    // A must have passed its test before B is sent; otherwise B could overtake it and the record
    // would lack A.
    runner.runLatest("A");
    admitted.waitFor("A");  // passed its test; now waits for the lock
    runner.runLatest("B");  // overtaken by C before its turn
    runner.runLatest("C");

    engine->release();
    scan.join();
    runner.settle();
    EXPECT_EQ(engine->executed(), (std::vector<std::string>{"hold scan", "A", "C"}));
}

TEST(AppleScript, NewestRequestWinsAcrossHosts) {
    auto engine = std::make_shared<GatedEngine>();
    AppleScript runner(engine);
    ITermApp iterm(runner);
    TerminalApp terminal(runner);

    // Held through runLatest, not run, so that the queue itself is occupied and both focus
    // requests have to wait behind it.
    runner.runLatest("hold queue");
    engine->waitUntilRunning("hold queue");
    iterm.focus("/dev/ttys004");
    terminal.focus("/dev/ttys005");
    engine->release();
    runner.settle();

    EXPECT_EQ(engine->executed(),
              (std::vector<std::string>{"hold queue", TerminalApp::focusScript("/dev/ttys005")}));
}

TEST(AppleScript, RunLatestReturnsWhileTheQueueIsBlocked) {
    auto engine = std::make_shared<GatedEngine>();
    AppleScript runner(engine);
    runner.runLatest("hold one");
    engine->waitUntilRunning("hold one");
    // Neither call waits for the blocked script.
    runner.runLatest("two");
    runner.runLatest("three");
    // Reached only once both calls above have returned. The held script cannot end before this
    // line, so a runLatest that waited for it would hang the test.
    engine->release();
    runner.settle();
    EXPECT_EQ(engine->executed(), (std::vector<std::string>{"hold one", "three"}));
}

}  // namespace
}  // namespace brindlecove
