/*
 * Checks the order of steps behind opening and summarizing the session log, with no real process.
 * A request is queued on the work executor, where the tools are checked and the script is run;
 * when the script exits, opening the page is handed to main. If tools are missing, open offers the
 * installer on main and summarize stops quietly. The fakes record what they are asked, and the
 * tests run each queue by hand to show on which one a step happens.
 */
#include "SessionLogFeature/SessionLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/ManualExecutor.h"

namespace brindlecove {
namespace {

struct FakeRunner final : LogRunner {
    bool tools = true;
    int checks = 0;
    std::vector<std::vector<std::string>> runs;
    std::vector<std::function<void()>> completions;

    std::string page() const override { return "/data/sessions.html"; }
    void run(const std::vector<std::string>& arguments, std::function<void()> then) noexcept override {
        // Keeps the completion instead of calling it, so a test chooses when the script exits,
        // even after the log is gone.
        runs.push_back(arguments);
        completions.push_back(std::move(then));
    }
    bool toolsInstalled() noexcept override {
        ++checks;
        return tools;
    }
    // The script exits: the completion runs on the runner's thread.
    void exit(std::size_t run) {
        // The index follows the order of the runs. A summarize leaves an empty completion, which
        // must not be called.
        if (completions.at(run)) completions.at(run)();
    }
};

struct FakeOpener final : PageOpener {
    std::vector<std::string> opened;
    void open(const std::string& target) noexcept override { opened.push_back(target); }
};

struct FakeInstaller final : ToolsInstaller {
    int offers = 0;
    void offerInstall() noexcept override { ++offers; }
};

struct SessionLogTest : ::testing::Test {
    FakeRunner runner;
    FakeOpener opener;
    FakeInstaller installer;
    ManualExecutor main;
    ManualExecutor work;
    // Declared last because it is built on the members above, so it is destroyed before them.
    SessionLog log{runner, opener, installer, main, work};
};

TEST(SessionLogRules, ArgumentsOfEachRun) {
    EXPECT_EQ(SessionLogRules::arguments(LogRun::build), std::vector<std::string>{});
    EXPECT_EQ(SessionLogRules::arguments(LogRun::summarize), std::vector<std::string>{"--summarize"});
}

TEST_F(SessionLogTest, OpenAndSummarize_CheckAndRunOnlyOnTheLogsOwnExecutor) {
    // The tools check starts a process: neither it nor the run may happen in the caller's call or on main.
    log.open();
    log.summarize();
    main.runPending();
    EXPECT_EQ(runner.checks, 0);
    EXPECT_TRUE(runner.runs.empty());
    // One task for each request; the check and the run that follows it share that task.
    EXPECT_EQ(work.runPending(), 2u);
    EXPECT_EQ(runner.checks, 2);
    EXPECT_EQ(runner.runs.size(), 2u);
}

TEST_F(SessionLogTest, Open_BuildsThenOpensThePageOnceOnMainAfterTheScriptExits) {
    log.open();
    work.runPending();
    // One run, with an empty argument list.
    ASSERT_EQ(runner.runs, (std::vector<std::vector<std::string>>{{}}));
    main.runPending();
    EXPECT_TRUE(opener.opened.empty());  // not before the script has exited

    runner.exit(0);
    EXPECT_TRUE(opener.opened.empty());  // the opener is reached on main only
    main.runPending();
    EXPECT_EQ(opener.opened, std::vector<std::string>{"/data/sessions.html"});
    EXPECT_EQ(installer.offers, 0);
}

TEST_F(SessionLogTest, OpenTwice_RunsTwiceAndOpensTwice) {
    log.open();
    log.open();
    work.runPending();
    runner.exit(0);
    runner.exit(1);
    main.runPending();
    EXPECT_EQ(runner.runs.size(), 2u);
    EXPECT_EQ(opener.opened.size(), 2u);
}

TEST_F(SessionLogTest, ToolsMissing_OpenOffersAndSummarizeDoesNothing) {
    runner.tools = false;
    log.open();
    log.summarize();
    work.runPending();
    // The missing tools were found on the work executor, and the offer is still waiting for main.
    EXPECT_EQ(installer.offers, 0);  // offered on main only
    main.runPending();
    EXPECT_EQ(installer.offers, 1);
    EXPECT_TRUE(runner.runs.empty());
    EXPECT_TRUE(opener.opened.empty());
}

TEST_F(SessionLogTest, Summarize_RunsWithTheOneArgumentAndOpensNothing) {
    log.summarize();
    work.runPending();
    ASSERT_EQ(runner.runs, (std::vector<std::vector<std::string>>{{"--summarize"}}));
    // An empty completion: nothing is to follow a summary.
    EXPECT_FALSE(runner.completions[0]);
    main.runPending();
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(installer.offers, 0);
}

TEST(SessionLogLifetime, ScriptEndingAfterTheLogIsGone_OpensNothing) {
    FakeRunner runner;
    FakeOpener opener;
    FakeInstaller installer;
    ManualExecutor main;
    ManualExecutor work;
    {
        // The log dies at the end of this block while the runner still holds its completion, so
        // that completion must find out that the log is gone before using it.
        SessionLog log{runner, opener, installer, main, work};
        log.open();
        work.runPending();
    }
    runner.exit(0);
    // Main is run as well, so a page opened by a late task would show up too.
    main.runPending();
    EXPECT_TRUE(opener.opened.empty());
}

}  // namespace
}  // namespace brindlecove
