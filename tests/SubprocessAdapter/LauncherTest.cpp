/*
 * Runs real child processes through the launcher and checks what it reports about them. Each test
 * fills in a request, most through a small shell script, and reads the status, captured bytes and
 * flags from the result. The cases cover status, streams, environment, failed starts, deadlines,
 * and what a child inherits from this process, such as descriptors, limits and signal settings.
 * Tests that change state of the whole process or thread put it back before they check the
 * outcome. Time limits in the checks are loose, so that a slow machine does not fail them.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "support/ScratchFolder.h"
#include "SubprocessAdapter/Launcher.h"

namespace brindlecove {
namespace {

using testing::ScratchFolder;

LaunchRequest shell(std::string script) {
    LaunchRequest r;
    r.program = "/bin/sh";
    r.arguments = {"-c", std::move(script)};
    // The child gets exactly these variables, so scripts need a PATH here to find tools such as
    // head and sleep.
    r.environment = {{"PATH", "/usr/bin:/bin"}};
    r.output = OutputMode::capture;
    r.errors = OutputMode::capture;
    r.deadline = 60;  // a fault must fail the test, never hang it
    return r;
}

// A child still running at its deadline, whose SIGTERM ends it long before the grace is out.
LaunchRequest sleeperPastItsDeadline() {
    LaunchRequest r;
    r.program = "/bin/sleep";
    r.arguments = {"30"};
    // If SIGTERM failed to end the child, SIGKILL would follow only after 10 more seconds, and the
    // signal in the result would tell the two apart.
    r.deadline = 0.2;
    r.grace = 10;
    return r;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    // The steady clock does not jump when the system time is adjusted.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(Launcher, Status_IsExitCodeOrSignalNumber) {
    struct Case {
        const char* script;
        std::optional<int> exitCode;
        std::optional<int> signal;
    };
    const Case cases[] = {
        {"exit 0", 0, std::nullopt},
        {"exit 3", 3, std::nullopt},
        {"exit 255", 255, std::nullopt},
        {"kill -TERM $$", std::nullopt, SIGTERM},
        {"kill -KILL $$", std::nullopt, SIGKILL},
    };
    Launcher launcher;
    for (const auto& c : cases) {
        auto r = launcher.run(shell(c.script));
        SCOPED_TRACE(c.script);
        EXPECT_TRUE(r.started);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.signal, c.signal);
        EXPECT_FALSE(r.timedOut);
        // An empty exitCode never equals 0, so the rows ended by a signal expect failure here as
        // well.
        EXPECT_EQ(r.succeeded(), c.exitCode == 0);
    }
}

TEST(Launcher, Capture_KeepsStreamsApartAndDiscardDropsThem) {
    Launcher launcher;
    auto both = launcher.run(shell("printf out; printf err >&2"));
    EXPECT_EQ(both.output, "out");
    EXPECT_EQ(both.errors, "err");

    auto request = shell("printf out; printf err >&2");
    request.output = OutputMode::discard;
    request.errors = OutputMode::discard;
    auto none = launcher.run(request);
    EXPECT_TRUE(none.succeeded());
    EXPECT_EQ(none.output, "");
    EXPECT_EQ(none.errors, "");
}

TEST(Launcher, Input_GivenBytesReachTheChildExactly) {
    std::string bytes;
    // Every byte value occurs once, including NUL and newline, so any handling of the input as
    // text would show up.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    LaunchRequest r;
    r.program = "/bin/cat";
    r.input = bytes;
    r.output = OutputMode::capture;
    r.deadline = 60;
    auto result = Launcher().run(r);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.output, bytes);
}

TEST(Launcher, Input_NoneIsDevNullAndEmptyIsAnImmediateEnd) {
    Launcher launcher;
    // cat ends only when its input ends. If either form left the input open, cat would run into
    // the deadline and succeeded would be false.
    for (std::optional<std::string> input : {std::optional<std::string>(), std::optional<std::string>("")}) {
        LaunchRequest r;
        r.program = "/bin/cat";
        r.input = input;
        r.output = OutputMode::capture;
        r.deadline = 60;
        auto result = launcher.run(r);
        EXPECT_TRUE(result.succeeded());
        EXPECT_EQ(result.output, "");
    }
}

TEST(Launcher, Pipes_LargeInputAndBothOutputsAtOnceDoNotDeadlock) {
    // The child fills standard error before it reads anything, then standard
    // output, then echoes its input: each pipe must be served while the others
    // are blocked.
    const std::size_t size = 3 * 1024 * 1024;
    // 3145728 is 3 * 1024 * 1024, the same as size, and far more than a pipe holds. A launcher
    // that finished writing the input first, or drained one output before the other, would wait
    // forever on a child that is itself blocked.
    auto r = shell("head -c 3145728 /dev/zero >&2; head -c 3145728 /dev/zero; cat");
    r.input = std::string(size, 'x');
    auto result = Launcher().run(r);
    EXPECT_TRUE(result.succeeded()) << result.failure;
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.errors.size(), size);
    // This must stop the test on a mismatch, because substr below throws if the output is shorter
    // than size. The first half is the zeros, the second the echoed input.
    ASSERT_EQ(result.output.size(), 2 * size);
    EXPECT_EQ(result.output.substr(size), std::string(size, 'x'));
}

TEST(Launcher, Input_ChildThatStopsReadingDoesNotRaiseSigpipeHere) {
    auto r = shell("head -c 1 >/dev/null; exit 7");
    // 8 MiB cannot fit in the pipe, so the launcher is still writing when the child exits and the
    // read end closes.
    r.input = std::string(8 * 1024 * 1024, 'y');
    auto result = Launcher().run(r);  // a SIGPIPE would end the test program
    EXPECT_EQ(result.exitCode, 7);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    // Blocking SIGPIPE during the write is not enough: a signal left pending would strike once it
    // was unblocked.
    EXPECT_NE(sigismember(&pending, SIGPIPE), 1);
}

TEST(Launcher, CaptureLimit_KeepsTheFirstBytesAndReadsTheRest) {
    auto r = shell("head -c 100000 /dev/zero");
    r.captureLimit = 1000;
    auto result = Launcher().run(r);
    EXPECT_TRUE(result.succeeded());
    // The child writes 100000 bytes and 1000 are kept. The rest still has to be read, or the child
    // could block on a full pipe and never reach a successful exit.
    EXPECT_TRUE(result.truncated);
    EXPECT_EQ(result.output.size(), 1000u);
}

TEST(Launcher, Environment_IsExactlyTheOneGiven) {
    ::setenv("BC_LAUNCHER_LEAK", "leaked", 1);
    auto r = shell("printf '%s|%s|%s' \"$FOO\" \"$BC_LAUNCHER_LEAK\" \"$SPACED\"");
    r.environment["FOO"] = "bar";
    r.environment["SPACED"] = "a b; $(no)";
    auto result = Launcher().run(r);
    // The unlisted variable expands to nothing, leaving the two bars side by side. The $(no) stays
    // text because a shell does not run commands found in the value of a quoted variable.
    EXPECT_EQ(result.output, "bar||a b; $(no)");
    ::unsetenv("BC_LAUNCHER_LEAK");

    auto env = Launcher::currentEnvironment();
    EXPECT_TRUE(env.count("PATH"));
}

TEST(Launcher, Arguments_AreNeverInterpretedByAShell) {
    LaunchRequest r;
    r.program = "/bin/echo";
    r.arguments = {"$HOME", "`id`", "a;b", "*"};
    r.output = OutputMode::capture;
    auto result = Launcher().run(r);
    // echo joins its arguments with single spaces, so this text shows that each one arrived
    // unexpanded.
    EXPECT_EQ(result.output, "$HOME `id` a;b *\n");
}

TEST(Launcher, WorkingFolder_IsTheOneGiven) {
    ScratchFolder folder;
    LaunchRequest r;
    r.program = "/bin/pwd";
    r.arguments = {"-P"};
    r.workingFolder = folder.str();
    r.output = OutputMode::capture;
    auto result = Launcher().run(r);
    char real[PATH_MAX];
    // pwd -P prints the path with links resolved. The temporary directory may itself be reached
    // through a link, so the expected path is resolved the same way.
    ASSERT_NE(::realpath(folder.str().c_str(), real), nullptr);
    EXPECT_EQ(result.output, std::string(real) + "\n");
}

TEST(Launcher, Failures_AreReportedNotStarted) {
    ScratchFolder folder;
    auto plain = folder.write("plain", "#!/bin/sh\nexit 0\n");  // not executable
    struct Case {
        const char* what;
        LaunchRequest request;
    };
    LaunchRequest missing;
    missing.program = (folder / "no-such-program").string();
    LaunchRequest notExecutable;
    notExecutable.program = plain.string();
    LaunchRequest unknownName;
    unknownName.program = "no-such-command-anywhere";
    unknownName.environment = {{"PATH", "/usr/bin:/bin"}};
    LaunchRequest badFolder;
    badFolder.program = "/bin/true";
    badFolder.workingFolder = (folder / "missing").string();
    LaunchRequest nulArgument;
    nulArgument.program = "/bin/echo";
    // The length is given because the plain constructor would stop at the NUL. Program arguments
    // end at their first NUL, so passing this one on would silently shorten it to a.
    nulArgument.arguments = {std::string("a\0b", 3)};
    LaunchRequest badVariable;
    badVariable.program = "/bin/true";
    // Variables are handed over as name=value. A name holding an equals sign would turn into A
    // with the value B=c, so it is refused.
    badVariable.environment = {{"A=B", "c"}};
    // Left without a program name, this request has nothing to start.
    LaunchRequest empty;
    const Case cases[] = {
        {"missing", missing},         {"not executable", notExecutable},
        {"unknown name", unknownName}, {"bad folder", badFolder},
        {"nul argument", nulArgument}, {"bad variable", badVariable},
        {"empty", empty},
    };
    Launcher launcher;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = launcher.run(c.request);
        EXPECT_FALSE(r.started);
        EXPECT_FALSE(r.succeeded());
        // Each refusal has to come with a reason in words, since there is no exit code to explain
        // it.
        EXPECT_FALSE(r.failure.empty());
        EXPECT_EQ(r.exitCode, std::nullopt);
    }
}

TEST(Launcher, BareName_IsLookedUpOnTheRequestsPath) {
    LaunchRequest r;
    r.program = "sh";
    r.arguments = {"-c", "printf ok"};
    // The first entry does not exist, so the search must move on to /bin.
    r.environment = {{"PATH", "/nonexistent:/bin"}};
    r.output = OutputMode::capture;
    auto found = Launcher().run(r);
    EXPECT_EQ(found.output, "ok");

    r.environment = {{"PATH", "/nonexistent"}};
    // The test program's own PATH must not serve as a fallback when the request's PATH has no
    // match.
    EXPECT_FALSE(Launcher().run(r).started);
}

TEST(Launcher, Deadline_EndsTheChildWithSigterm) {
    LaunchRequest r;
    r.program = "/bin/sleep";
    r.arguments = {"30"};
    r.deadline = 0.2;
    auto start = std::chrono::steady_clock::now();
    auto result = Launcher().run(r);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.signal, SIGTERM);
    EXPECT_FALSE(result.succeeded());
    // The bound is generous but below the 30 seconds of the sleep, so passing it shows that the
    // child was cut short.
    EXPECT_LT(secondsSince(start), 20.0);
}

TEST(Launcher, Deadline_ChildIgnoringSigtermGetsSigkillAfterTheGrace) {
    // An ignored signal stays ignored across exec, so the sleep started by this shell ignores
    // SIGTERM too. SIGKILL is due after the deadline and the grace, at about 0.4 seconds.
    auto r = shell("trap '' TERM; printf ready; sleep 30; exit 0");
    r.deadline = 0.2;
    r.grace = 0.2;
    auto start = std::chrono::steady_clock::now();
    auto result = Launcher().run(r);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_EQ(result.output, "ready");  // what came before the end is kept
    EXPECT_LT(secondsSince(start), 20.0);
}

TEST(Launcher, Deadline_ReachesTheChildsOwnChildren) {
    // Ending only the shell would leave its sleep running.
    auto r = shell("sleep 30 & echo $!; wait");
    r.deadline = 0.3;
    auto result = Launcher().run(r);
    EXPECT_TRUE(result.timedOut);
    // The script prints the process id of its background sleep, and the output captured up to the
    // deadline carries it here. stol stops at the newline.
    pid_t grandchild = static_cast<pid_t>(std::stol(result.output));
    ASSERT_GT(grandchild, 0);
    // Once ended, the orphan is reaped by init; wait for that, generously.
    auto start = std::chrono::steady_clock::now();
    // Signal 0 delivers nothing and only tells whether the process id still exists. An ended
    // process keeps its id until it is reaped, hence the polling.
    while (::kill(grandchild, 0) == 0 && secondsSince(start) < 20.0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(::kill(grandchild, 0), 0);
    // If the check above failed, this keeps the sleep from outliving the test.
    if (::kill(grandchild, 0) == 0) ::kill(grandchild, SIGKILL);
}

TEST(Launcher, Grandchild_HoldingThePipeDoesNotHoldTheCaller) {
    // The shell exits at once, but its background sleep still holds the write end of the output
    // pipe. Waiting for the end of that pipe would take 30 seconds, so the launcher has to return
    // on the exit of the child itself.
    auto r = shell("sleep 30 & echo $!");
    auto start = std::chrono::steady_clock::now();
    auto result = Launcher().run(r);
    EXPECT_TRUE(result.succeeded());
    EXPECT_LT(secondsSince(start), 20.0);
    pid_t orphan = static_cast<pid_t>(std::stol(result.output));
    // Nothing else ends this sleep early. The check for a positive id matters because kill treats
    // zero and negative ids as process groups.
    if (orphan > 0) ::kill(orphan, SIGKILL);
}

TEST(Launcher, Descriptors_OnlyTheStandardThreeReachTheChild) {
    int devNull = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(devNull, 0);
    // F_DUPFD picks the lowest free descriptor from 50 upward and leaves close-on-exec clear, so
    // exec alone would pass it on to the child.
    int leaky = ::fcntl(devNull, F_DUPFD, 50);  // deliberately not close-on-exec
    ::close(devNull);
    ASSERT_GE(leaky, 50);
    // cd is built into the shell, so /proc/self is the shell process here and not a helper it
    // started.
    auto r = shell("cd /proc/self/fd && for f in *; do printf '%s ' \"$f\"; done");
    auto result = Launcher().run(r);
    ::close(leaky);
    // The glob is read by the shell itself: 0, 1, 2, and perhaps the
    // descriptor it opened for the listing.
    EXPECT_TRUE(result.output == "0 1 2 " || result.output == "0 1 2 3 ") << result.output;
}

TEST(Launcher, DescriptorLimit_TheChildGetsTheOneAskedForWithinOurHardLimit) {
    rlimit ours{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &ours), 0);
    // The first row asks for 100, which must lie below the hard limit to be granted as it stands.
    ASSERT_GT(ours.rlim_max, 100u);
    struct Case {
        const char* what;
        std::optional<std::uint64_t> asked;
        rlim_t seen;
    };
    const Case cases[] = {
        {"lower than ours", 100, 100},
        {"above our hard limit", static_cast<std::uint64_t>(ours.rlim_max) + 1000, ours.rlim_max},
        // This test program never raised its limit: children inherit ours.
        {"none", std::nullopt, ours.rlim_cur},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The shell prints its soft limit, then its hard limit. Only the soft one should follow
        // the request; the hard one is expected to equal ours in each row.
        auto r = shell("ulimit -Sn; ulimit -Hn");
        r.descriptorLimit = c.asked;
        auto result = Launcher().run(r);
        EXPECT_EQ(result.output, std::to_string(c.seen) + "\n" + std::to_string(ours.rlim_max) + "\n");
        rlimit after{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
        EXPECT_EQ(after.rlim_cur, ours.rlim_cur);  // ours is left as it was
    }
}

TEST(Launcher, Signals_ChildStartsWithDefaultsEvenWhenWeIgnoreThem) {
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    // An ignored signal is inherited through fork and exec. Without a reset in the child, the
    // sleep would ignore SIGTERM and end by SIGKILL after the grace.
    sigaction(SIGTERM, &ignore, &previous);
    auto result = Launcher().run(sleeperPastItsDeadline());
    sigaction(SIGTERM, &previous, nullptr);
    EXPECT_EQ(result.signal, SIGTERM);  // not SIGKILL: the child did not inherit our SIG_IGN
}

TEST(Launcher, Signals_ChildStartsWithAnEmptyMaskAndOursIsKept) {
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigset_t previous;
    // A blocked signal mask also survives fork and exec, so the child would leave SIGTERM pending
    // if the launcher did not clear it.
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &previous), 0);
    auto result = Launcher().run(sleeperPastItsDeadline());
    // The call that restores the old mask also hands back the one it replaces, which is the mask
    // as run left it.
    sigset_t after;
    ::pthread_sigmask(SIG_SETMASK, &previous, &after);
    EXPECT_EQ(result.signal, SIGTERM);  // not blocked in the child, so no SIGKILL after the grace
    EXPECT_EQ(sigismember(&after, SIGTERM), 1);  // this thread's mask is as it was
    EXPECT_EQ(sigismember(&after, SIGINT), sigismember(&previous, SIGINT));
}

TEST(Launcher, Threads_RunManyChildrenAtOnce) {
    // The vector has its full size before any thread starts, so each thread writes its own element
    // without a lock and nothing is moved. The results are read only after the joins.
    std::vector<LaunchResult> results(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([i, &results] {
            auto r = shell("printf " + std::to_string(i));
            results[i] = Launcher().run(r);
        });
    }
    for (auto& t : threads) t.join();
    // A different number from each child would expose output that crossed between launches running
    // at the same time.
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i].output, std::to_string(i));
}

}  // namespace
}  // namespace brindlecove
