/*
 * Checks how the session-log page is built and opened, using real child processes. Most tests put
 * small scripts in a scratch folder in place of env, the opener or the Python script, and learn
 * what was started from the files those scripts leave behind. Runs go to one manual executor and
 * opening to another, so a process starts only when the test runs that queue, on the test's own
 * thread. The last tests run the real script against a data folder named by HUD_ROOT and read the
 * page it writes.
 */
#include "SessionLogFeature/LogBuilder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ManualExecutor.h"
#include "support/ScratchFolder.h"

namespace brindlecove {
namespace {

using testing::ScratchFolder;

std::string readAll(const std::filesystem::path& file) {
    // A file that is not there reads as an empty string, so a test that must tell missing from
    // empty asks exists itself.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path executable(const ScratchFolder& folder, const std::string& name,
                                 const std::string& text) {
    auto file = folder.write(name, text);
    // The file is started through its #! line, which needs the execute permission.
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    return file;
}

// Stands in for the session-log script: records its arguments beside itself.
constexpr const char* kFakeScript =
    "import json, os, sys\n"
    "with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'calls'), 'a') as f:\n"
    "    f.write(json.dumps(sys.argv) + '\\n')\n"
    "sys.exit(STATUS)\n";

// Each test gets its own folder, queues and installed flag, so a tools check remembered in one
// test cannot answer in the next.
struct LogBuilderTest : ::testing::Test {
    ScratchFolder folder;
    ManualExecutor worker;
    ManualExecutor opening;
    std::shared_ptr<std::atomic<bool>> installed = std::make_shared<std::atomic<bool>>(false);

    std::filesystem::path fakeScript(int status) {
        std::string text = kFakeScript;
        // Swaps the placeholder, six characters long, for the exit status the script is to end
        // with.
        text.replace(text.find("STATUS"), 6, std::to_string(status));
        return folder.write("sessions.py", text);
    }
    LogBuilder builder(std::filesystem::path script, std::string env = "/usr/bin/env") {
        return LogBuilder(folder / "sessions.html", LogBuilder::Setup{worker, opening, std::move(script),
                                                                      std::move(env), "xdg-open", installed});
    }
    std::string calls() const { return readAll(folder / "calls"); }
};

TEST_F(LogBuilderTest, Run_StartsPythonWithTheScriptAndArgumentsThenCallsBack) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string recorded;
    };
    for (const Case& c :
         {Case{{}, 0, "[]"}, Case{{"--summarize"}, 0, R"(["--summarize"])"}, Case{{}, 1, "[]"}}) {
        auto script = fakeScript(c.status);
        // The script appends to its record, so the previous case's line must go first. Removing a
        // file that does not exist is no error.
        std::filesystem::remove(folder / "calls");
        auto log = builder(script);
        int called = 0;
        log.run(c.arguments, [&] { ++called; });
        EXPECT_EQ(called, 0);  // returns at once; the run is the worker's
        worker.runPending();
        EXPECT_EQ(called, 1) << "status " << c.status;  // whatever the exit status
        // sys.argv starts with the script's own path, so the record is that path followed by the
        // arguments. With none the list closes straight after the path; otherwise substr(1) drops
        // the opening bracket of the recorded list and the rest is joined on with the comma and
        // space that json.dumps writes.
        std::string expected = "[\"" + script.string() + "\"";
        expected += c.recorded == "[]" ? "]\n" : ", " + c.recorded.substr(1) + "\n";
        EXPECT_EQ(calls(), expected);
    }
}

TEST_F(LogBuilderTest, Run_WithoutEnv_NeitherRunsNorCallsBack) {
    // A program that cannot be started differs from one that exits with a failure: here the
    // callback is not called, while a status of 1 still calls it.
    auto log = builder(fakeScript(0), (folder / "no-such-env").string());
    bool called = false;
    log.run({}, [&] { called = true; });
    worker.runPending();
    EXPECT_FALSE(called);
    EXPECT_FALSE(std::filesystem::exists(folder / "calls"));
}

TEST_F(LogBuilderTest, ToolsCheck_OnlyASuccessIsRemembered) {
    // A stand-in for /usr/bin/env that records each start and exits with the status file's code.
    auto env = executable(folder, "env",
                          "#!/bin/sh\n"
                          "echo \"$@\" >> \"$(dirname \"$0\")/checks\"\n"
                          "exit \"$(cat \"$(dirname \"$0\")/status\")\"\n");
    folder.write("status", "1");
    auto log = builder(fakeScript(0), env.string());
    // A failure is not kept, so both of these calls start a check. The third call succeeds and
    // sets the flag, and the fourth is answered from it: four calls, three recorded starts.
    EXPECT_FALSE(log.toolsInstalled());
    EXPECT_FALSE(log.toolsInstalled());
    folder.write("status", "0");
    EXPECT_TRUE(log.toolsInstalled());
    EXPECT_TRUE(log.toolsInstalled());
    EXPECT_EQ(readAll(folder / "checks"), "python3 --version\npython3 --version\npython3 --version\n");

    // Shared by every builder on the same flag.
    auto other = builder(fakeScript(0), (folder / "no-such-env").string());
    // This builder's env does not exist, so a check of its own would fail; the yes can only come
    // from the shared flag.
    EXPECT_TRUE(other.toolsInstalled());
}

TEST_F(LogBuilderTest, ToolsCheck_ProgramThatCannotStartCountsAsMissing) {
    auto log = builder(fakeScript(0), (folder / "no-such-env").string());
    EXPECT_FALSE(log.toolsInstalled());
    EXPECT_FALSE(installed->load());
}

TEST_F(LogBuilderTest, Open_StartsTheOpenerInASessionOfItsOwnOnItsOwnExecutor) {
    // An opener that never exits: it records its arguments and pid, then waits forever.
    auto opener = executable(folder, "opener",
                             "#!/bin/sh\nd=\"$(dirname \"$0\")\"\necho $$ > \"$d/pid.tmp\"\n"
                             "printf '%s\\n' \"$@\" > \"$d/opened\"\nmv \"$d/pid.tmp\" \"$d/pid\"\n"
                             "exec sleep 600\n");
    // Opening needs no script, so none is given.
    LogBuilder::Setup setup{worker, opening, std::nullopt, "/usr/bin/env", opener.string(), installed};
    setup.openDeadline = 0.3;
    bool unopened = false;
    setup.unopened = [&](const std::string&) { unopened = true; };
    LogBuilder log(folder / "sessions.html", setup);
    log.open(log.page());
    EXPECT_EQ(worker.pendingCount(), 0u);  // never behind the script
    EXPECT_FALSE(std::filesystem::exists(folder / "opened"));
    const auto start = std::chrono::steady_clock::now();
    // The task runs on this thread and returns when its wait for the opener ends, which is what
    // the time limit below measures.
    ASSERT_EQ(opening.runPending(), 1u);
    // Waited for no longer than the deadline; still running then, it counts as opened.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(unopened);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The opener may still be starting when the deadline has passed, so its files are polled for.
    // It renames the pid file into place last, so once that name exists both files are complete.
    while (!std::filesystem::exists(folder / "pid") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(folder / "pid"));
    // The shell's exec keeps the process id, so the recorded pid is now that of the sleep.
    const pid_t pid = std::stoi(readAll(folder / "pid"));
    EXPECT_EQ(readAll(folder / "opened"), (folder / "sessions.html").string() + "\n");
    // A session's id is the pid of its leader, so equality means the opener leads a session and is
    // not in the test's.
    EXPECT_EQ(::getsid(pid), pid);  // its own session
    // Signal 0 delivers nothing and only tells whether the process can be found.
    EXPECT_EQ(::kill(pid, 0), 0);   // still running: not ended by the deadline
    ::kill(pid, SIGKILL);
}

// Where nothing opens the target the desktop's opener fails at once (xdg-open exits 3): that
// is told, with the target, so the program can say so instead of failing silently.
TEST_F(LogBuilderTest, Open_TellsWhenTheOpenerFails) {
    struct Case {
        const char* name;
        std::string opener;  // its script; empty: no such program
        bool detach;
        bool unopened;
    };
    // An opener that exits with a failure or cannot be started is told, with or without detaching.
    // One that is still running at the deadline is not.
    const Case cases[] = {
        {"opens", "#!/bin/sh\nexit 0\n", true, false},
        {"nothing opens it", "#!/bin/sh\necho 'no method available' >&2\nexit 3\n", true, true},
        {"nothing opens it, run directly", "#!/bin/sh\nexit 3\n", false, true},
        {"no opener", "", true, true},
        {"no opener, run directly", "", false, true},
        {"still showing it at the deadline", "#!/bin/sh\nexec sleep 600\n", false, false},
    };
    for (const Case& c : cases) {
        const auto opener = c.opener.empty() ? folder / "no-such-opener" : executable(folder, "opener", c.opener);
        LogBuilder::Setup setup{worker, opening, std::nullopt, "/usr/bin/env", opener.string(), installed};
        // Without a detach setting the opener is run directly.
        if (!c.detach) setup.detach = std::nullopt;
        setup.openDeadline = 0.3;
        std::vector<std::string> told;
        setup.unopened = [&](const std::string& target) { told.push_back(target); };
        LogBuilder log(folder / "sessions.html", setup);
        log.open(log.page());
        ASSERT_EQ(opening.runPending(), 1u) << c.name;
        // The target must be told exactly once, or not at all.
        EXPECT_EQ(told, c.unopened ? std::vector<std::string>{log.page()} : std::vector<std::string>{}) << c.name;
    }
}

TEST_F(LogBuilderTest, Open_WithoutDetaching_EndsAnOpenerPastItsDeadline) {
    auto opener = executable(folder, "opener", "#!/bin/sh\nexec sleep 600\n");
    LogBuilder::Setup setup{worker, opening, std::nullopt, "/usr/bin/env", opener.string(), installed};
    setup.detach = std::nullopt;
    setup.openDeadline = 0.2;
    LogBuilder log(folder / "sessions.html", setup);
    log.open(log.page());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(opening.runPending(), 1u);
    // The opener sleeps for 600 s, so returning within five shows that the task did not wait for
    // it to exit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(LogBuilderTest, Run_AScriptThatNeverExitsIsEndedAtItsDeadline) {
    // A stand-in for /usr/bin/env whose script never exits.
    auto env = executable(folder, "env", "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 600\n");
    LogBuilder::Setup setup{worker, opening, fakeScript(0), env.string(), "xdg-open", installed};
    setup.scriptDeadline = 0.2;
    LogBuilder log(folder / "sessions.html", setup);
    int called = 0;
    log.run({}, [&] { ++called; });
    // A run queues nothing for the opener; whoever asked for the run does that from the callback.
    EXPECT_EQ(opening.pendingCount(), 0u);
    const auto start = std::chrono::steady_clock::now();
    worker.runPending();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(called, 1);  // what the script left of the page is opened
    const pid_t pid = std::stoi(readAll(folder / "pid"));
    // A killed child that nobody has waited for can still be signalled, so a failing kill shows it
    // was reaped as well as ended.
    EXPECT_NE(::kill(pid, 0), 0);  // ended and reaped
}

TEST(LogBuilderScript, BundledResourceElseLogFolderBesideTheExecutable) {
    ScratchFolder folder;
    std::filesystem::create_directories(folder / "share");
    // No script lies in the resource folder yet, so the path beside the executable is given,
    // though nothing exists there either.
    EXPECT_EQ(LogBuilder::scriptIn(folder / "share", folder / "bin"), folder / "bin" / "log" / "sessions.py");
    folder.write("share/sessions.py", "");
    EXPECT_EQ(LogBuilder::scriptIn(folder / "share", folder / "bin"), folder / "share" / "sessions.py");
}

// --- The session-log script itself --------------------------------------------

class HudRoot {
public:
    // Points HUD_ROOT at a folder for as long as the object lives. The script is a child process
    // and inherits the variable, so the object must exist before the run starts and until it ends.
    explicit HudRoot(const std::string& root) {
        // The old value is copied because setenv may invalidate the pointer getenv returned.
        // Having had no value is remembered apart from an empty one, so the destructor can unset
        // the variable again.
        if (const char* old = std::getenv("HUD_ROOT")) old_ = old;
        ::setenv("HUD_ROOT", root.c_str(), 1);
    }
    ~HudRoot() {
        if (old_)
            ::setenv("HUD_ROOT", old_->c_str(), 1);
        else
            ::unsetenv("HUD_ROOT");
    }

private:
    std::optional<std::string> old_;
};

TEST(SessionLogScript, BuildsThePageFromTheSessionAndHistoryFiles) {
    ScratchFolder data;
    std::filesystem::create_directories(data / "sessions");
    std::filesystem::create_directories(data / "history");
    data.write(
        "sessions/7f3c.json",
        R"({"session_id":"7f3c","cwd":"/src/app","tty":"/dev/ttys003","state":"done","since":1764429496.5,)"
        R"("started":1764429000,"label":"fix <login> & tests","agent":"claude"})");
    data.write("history/a91e.json",
               R"({"session_id":"a91e","cwd":"/src/site","ended":1764400000,"end_reason":"process_gone",)"
               R"("agent":"codex"})");
    // A history file that cannot be parsed must neither stop the page nor be counted; "Ended (1)"
    // below depends on it.
    data.write("history/broken.json", "{not json");
    // Valid JSON under the wrong extension: only the file name keeps it off the page.
    data.write("history/notes.txt", R"({"session_id":"skipped"})");

    ManualExecutor worker;
    LogBuilder log(data / "sessions.html",
                   LogBuilder::Setup{worker, worker, std::filesystem::path(BC_SESSION_LOG_SCRIPT)});
    HudRoot root(data.str());
    // The real script needs python3, so the test stops here where it is not installed.
    ASSERT_TRUE(log.toolsInstalled());
    bool done = false;
    log.run(SessionLogRules::arguments(LogRun::build), [&] { done = true; });
    worker.runPending();
    ASSERT_TRUE(done);

    std::string page = readAll(log.page());
    EXPECT_NE(page.find("<title>Sessions</title>"), std::string::npos);
    EXPECT_NE(page.find("Live (1)"), std::string::npos);
    EXPECT_NE(page.find("Ended (1)"), std::string::npos);
    // The label holds markup characters, which must reach the page escaped and, as the next check
    // shows, not raw as well.
    EXPECT_NE(page.find("<td>fix &lt;login&gt; &amp; tests</td>"), std::string::npos);
    EXPECT_EQ(page.find("<login>"), std::string::npos);
    // The folder /src/site is shown by its last part.
    EXPECT_NE(page.find("<td>site</td><td>codex</td><td>process_gone</td>"), std::string::npos);
    // This is the session's "since", 1764429496.5, cut to the minute. Its "started" lies 496 s
    // earlier and would read 15:10.
    EXPECT_NE(page.find("2025-11-29 15:18 UTC"), std::string::npos);
    EXPECT_EQ(page.find("skipped"), std::string::npos);

    struct stat info {};
    ASSERT_EQ(::stat(log.page().c_str(), &info), 0);
    // The mask leaves the permission bits: the owner may read and write, others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The summary pass rewrites the page in place and leaves no temporary file behind.
    std::filesystem::remove(data / "sessions" / "7f3c.json");
    // No completion is needed here. With the live session's file gone, "Live (0)" can only come
    // from a page written anew.
    log.run(SessionLogRules::arguments(LogRun::summarize), nullptr);
    worker.runPending();
    EXPECT_NE(readAll(log.page()).find("Live (0)"), std::string::npos);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(data.path())) ++entries;
    EXPECT_EQ(entries, 3);  // sessions, history, sessions.html
}

TEST(SessionLogScript, MissingDataFolder_WritesNothing) {
    ScratchFolder data;
    ManualExecutor worker;
    // The folder is named but not created, and the script must not create it.
    auto root = data / "absent";
    LogBuilder log(root / "sessions.html",
                   LogBuilder::Setup{worker, worker, std::filesystem::path(BC_SESSION_LOG_SCRIPT)});
    HudRoot hud(root.string());
    bool done = false;
    log.run({}, [&] { done = true; });
    worker.runPending();
    EXPECT_TRUE(done);  // the exit status is not examined
    EXPECT_FALSE(std::filesystem::exists(root));
}

}  // namespace
}  // namespace brindlecove
