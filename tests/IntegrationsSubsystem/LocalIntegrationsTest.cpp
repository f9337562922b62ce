#include "IntegrationsSubsystem/LocalIntegrations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ManualExecutor.h"

namespace brindlecove {
namespace {

struct Runner final : LogRunner {
    std::vector<std::vector<std::string>> runs;
    std::string page() const override { return "/data/sessions.html"; }
    // Calls `then` before returning, so no process or wait stands between a run and its follow-up.
    void run(const std::vector<std::string>& arguments, std::function<void()> then) noexcept override {
        runs.push_back(arguments);
        if (then) then();
    }
    bool toolsInstalled() noexcept override { return true; }
};

struct Opener final : PageOpener {
    std::vector<std::string> opened;
    void open(const std::string& target) noexcept override { opened.push_back(target); }
};

struct NoInstaller final : ToolsInstaller {
    void offerInstall() noexcept override {}
};

struct LocalIntegrationsTest : ::testing::Test {
    Runner runner;
    Opener opener;
    NoInstaller installer;
    ManualExecutor main;
    ManualExecutor work;
    // Declared after the five objects it is given, so they are built before it and destroyed after
    // it.
    SessionLog log{runner, opener, installer, main, work};
    int shown = 0;
    LocalIntegrations integrations{log, [this] { ++shown; }};
};

TEST_F(LocalIntegrationsTest, StepsReachTheSessionLogAndTheCallable) {
    EXPECT_TRUE(OpenLog{}.run(integrations).isDone());
    work.runPending();
    main.runPending();
    EXPECT_EQ(opener.opened, std::vector<std::string>{"/data/sessions.html"});

    EXPECT_TRUE(SummarizeSessions{}.run(integrations).isDone());
    work.runPending();
    // Runs pile up over the whole test, so this list covers both steps so far.
    EXPECT_EQ(runner.runs, (std::vector<std::vector<std::string>>{{}, {"--summarize"}}));

    EXPECT_TRUE(ShowKeptFolder{}.run(integrations).isDone());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(runner.runs.size(), 2u);  // showing the folder only calls the callable
    EXPECT_EQ(opener.opened.size(), 1u);
}

}  // namespace
}  // namespace brindlecove
