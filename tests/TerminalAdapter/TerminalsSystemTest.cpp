// The terminal service over the real hosts' scripts and the real system ports.

#include <gtest/gtest.h>
#include <utility>
#include <memory>
#include <future>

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
    // The answer comes with spaces and a line end around the number, yet the window id expected
    // further down is plain 77.
    runner.reply("  77\n");
    auto opening = std::make_shared<ManualExecutor>();
    Terminals terminals({std::make_shared<TerminalApp>(runner), std::make_shared<ITermApp>(runner)}, defaults,
                        nullptr,
                        Terminals::Platform{opening, nullptr, nullptr, std::make_shared<RecordingOpener>(), {}});
    terminals.resume({{"/w/it's", "a", Agent::claude}, {"/w", "b\"; do shell script \"x", Agent::claude}});
    // The executor is manual, so the opening work waits in it until this call, which runs it on
    // the test's own thread before the runner is looked at.
    opening->runPending();
    auto ran = runner.ran();
    ASSERT_EQ(ran.size(), 1u);
    // Inside single quotes a shell takes everything literally except the quote itself, so /w/it's
    // becomes '/w/it'\''s': close, escaped quote, reopen. The double quote and semicolon in the
    // second id need no escape, since they stay within the quotes. Both sessions go into this one
    // script.
    EXPECT_EQ(ran[0], *TerminalApp::openScript({"cd '/w/it'\\''s' && claude --resume 'a'",
                                                "cd '/w' && claude --resume 'b\"; do shell script \"x'"},
                                               WindowTarget{}));
    EXPECT_EQ(terminals.window("com.apple.Terminal|"), 77);
}

TEST(SystemPorts, SignalsReachARealProcess) {
    // A failed fork gives -1, and to kill that id means every process the caller may signal, so
    // the check after this must stop the test before anything is sent.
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
    // An ended child stays a zombie, which signal 0 still finds, until its parent waits for it.
    // Only after this wait can the two checks at the end answer false.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(signals.exists(child));
    EXPECT_FALSE(signals.send(child, SIGTERM));
}

TEST(SystemPorts, XdgOpenHandsTheLinkOverAsOneArgument) {
    ScratchFolder folder;
    const auto out = folder / "args";
    // The script writes one argument per line to a temporary name and then renames it, so the loop
    // that waits for the file can't read a half-written one.
    const auto program = folder.write(
        "opener", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + out.string() +
                      ".tmp\"\nmv \"" + out.string() + ".tmp\" \"" + out.string() + "\"\n");
    ::chmod(program.c_str(), 0700);
    // A shell would split this link at the space and the semicolon and run the part in $( ).
    // Getting it back as a single line shows that it went over as one argument, unexpanded.
    XdgOpen(program.string()).open("codex://threads/t 1;$(id)");
    // At most 500 waits of 10 ms, about 5 s. If the file never appears the text read is empty and
    // the comparison fails instead of hanging.
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str(), "codex://threads/t 1;$(id)\n");
    XdgOpen((folder / "missing").string()).open("codex://threads/x");  // ignored
}

// Where nothing opens a link the desktop's opener fails at once (xdg-open exits 3): that is
// told. An opener still running at the deadline (waiting for the browser it started) has handed
// the link over, and runs on in a session of its own.
TEST(SystemPorts, XdgOpenTellsWhetherTheLinkWasHandedOver) {
    ScratchFolder folder;
    const auto pidFile = folder / "pid";
    struct Case {
        const char* name;
        std::string script;  // empty: no such program
        bool handedOver;
    };
    const Case cases[] = {
        {"opened", "#!/bin/sh\nexit 0\n", true},
        {"nothing opens it", "#!/bin/sh\necho 'no method available' >&2\nexit 3\n", false},
        {"no opener", "", false},
        {"still showing it", "#!/bin/sh\necho $$ > \"" + pidFile.string() + ".tmp\"\nmv \"" + pidFile.string() +
                                 ".tmp\" \"" + pidFile.string() + "\"\nexec sleep 600\n",
         true},
    };
    for (const Case& c : cases) {
        auto program = folder / "missing";
        if (!c.script.empty()) {
            program = folder.write("opener", c.script);
            ::chmod(program.c_str(), 0700);
        }
        // A promise can't be copied, but a std::function target must be, so the callback holds it
        // through a shared pointer.
        auto told = std::make_shared<std::promise<std::pair<std::string, bool>>>();
        XdgOpen opener(program.string(), [told](const std::string& url, bool handedOver) {
            told->set_value({url, handedOver});
        });
        // The script that exits 3 has to finish before this deadline, because an opener still
        // running then counts as having handed the link over. The sleep of 600 s is sure to
        // outlast it.
        opener.deadline = 0.3;
        opener.open("https://example.com/setup");
        auto answer = told->get_future();
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready) << c.name;
        EXPECT_EQ(answer.get(), std::make_pair(std::string("https://example.com/setup"), c.handedOver)) << c.name;
    }
    // The answer for the last case can come before its script has written its id, so the file is
    // waited for separately.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(pidFile) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(pidFile);
    pid_t pid = 0;
    in >> pid;
    // Id 0 would make the SIGKILL at the end hit the test's own process group. The id read is that
    // of the sleep itself, since exec keeps the shell's process.
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::getsid(pid), pid);  // its own session
    EXPECT_EQ(::kill(pid, 0), 0);   // not ended at the deadline
    ::kill(pid, SIGKILL);
}

}  // namespace
}  // namespace brindlecove
