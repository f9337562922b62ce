// The terminal service over the real hosts' scripts and the real system ports.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/ManualExecutor.h"
#include "TerminalAdapter/ITermApp.h"
#include "TerminalAdapter/TerminalApp.h"
#include "TerminalAdapter/Terminals.h"
#include "TerminalsFakes.h"
#include "support/ScratchFolder.h"
#include "support/TerminalAdapterFakes.h"

namespace brindlecove {
namespace {

using testing::RecordingOpener;
using testing::RecordingScriptRunner;
using testing::ScratchFolder;

TEST(TerminalsWithRealHosts, OneScriptOpensAGroupAndItsAnswerIsRemembered) {
    ScratchFolder folder;
    UserDefaults defaults(folder.path(), "app.brindlecoveapp");
    RecordingScriptRunner runner;
    runner.reply("  77\n");
    auto opening = std::make_shared<ManualExecutor>();
    Terminals terminals({std::make_shared<TerminalApp>(runner), std::make_shared<ITermApp>(runner)}, defaults,
                        nullptr,
                        Terminals::Platform{opening, nullptr, nullptr, std::make_shared<RecordingOpener>(), {}});
    terminals.resume({{"/w/it's", "a", Agent::claude}, {"/w", "b\"; do shell script \"x", Agent::claude}});
    opening->runPending();
    auto ran = runner.ran();
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0], *TerminalApp::openScript({"cd '/w/it'\\''s' && claude --resume 'a'",
                                                "cd '/w' && claude --resume 'b\"; do shell script \"x'"},
                                               WindowTarget{}));
    EXPECT_EQ(terminals.window("com.apple.Terminal|"), 77);
}

TEST(SystemPorts, SignalsReachARealProcess) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    SystemSignals signals;
    EXPECT_TRUE(signals.exists(child));
    EXPECT_TRUE(signals.send(child, SIGTERM));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(signals.exists(child));
    EXPECT_FALSE(signals.send(child, SIGTERM));
}

TEST(SystemPorts, XdgOpenHandsTheLinkOverAsOneArgument) {
    ScratchFolder folder;
    const auto out = folder / "args";
    const auto program = folder.write(
        "opener", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + out.string() +
                      ".tmp\"\nmv \"" + out.string() + ".tmp\" \"" + out.string() + "\"\n");
    ::chmod(program.c_str(), 0700);
    XdgOpen(program.string()).open("codex://threads/t 1;$(id)");
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str(), "codex://threads/t 1;$(id)\n");
    XdgOpen((folder / "missing").string()).open("codex://threads/x");  // ignored
}

}  // namespace
}  // namespace brindlecove
