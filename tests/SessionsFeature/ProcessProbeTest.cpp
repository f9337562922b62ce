#include <gtest/gtest.h>

#include <algorithm>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <filesystem>
#include <fstream>
#include <thread>
#include <atomic>
#include <optional>

#include "Kernel/Json.h"
#include "SubprocessAdapter/ProcessIdentity.h"
#include "SubprocessAdapter/ProcessProbe.h"
#include "support/NoFreeDescriptors.h"
#include "support/ScratchFolder.h"

extern char** environ;

namespace brindlecove {
namespace {

namespace fs = std::filesystem;

// A child of this test process, leading a process group of its own so that it
// and whatever it started are killed together, then reaped, when the test ends.
struct Child {
    pid_t pid = -1;
    explicit Child(std::vector<std::string> argv) {
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawnattr_t attr;
        ::posix_spawnattr_init(&attr);
        ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        ::posix_spawnattr_setpgroup(&attr, 0);
        if (::posix_spawn(&pid, args[0], nullptr, &attr, args.data(), environ) != 0) pid = -1;
        ::posix_spawnattr_destroy(&attr);
    }
    void reap() {
        if (pid <= 0) return;
        ::kill(-pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
    }
    ~Child() { reap(); }
};

struct ProcessProbeTest : ::testing::Test {
    testing::ScratchFolder scratch;
    fs::path dir;
    Processes probe;
    const double S = 1764429496.0;  // 2025-11-29T15:18:16Z

    void SetUp() override {
        ASSERT_FALSE(scratch.path().empty());
        dir = scratch.path();
    }
    std::string write(const std::string& name, const std::string& bytes) {
        auto path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string readFixture(const std::string& name) {
        std::ifstream in(std::string(BC_FIXTURES) + "/transcript-moved/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static double stampOf(const std::string& text) {
        double at = 0;
        EXPECT_TRUE(parseStampWithFraction(text, at)) << text;
        return at;
    }
    static std::string line(const char* type, const char* stamp) {
        std::string out = "{\"parentUuid\":null,\"isSidechain\":false";
        if (type) out += std::string(",\"type\":\"") + type + "\"";
        if (stamp) out += std::string(",\"timestamp\":\"") + stamp + "\"";
        return out + ",\"message\":{\"role\":\"assistant\",\"content\":\"ok\"}}\n";
    }
};

TEST_F(ProcessProbeTest, IsAlive_OwnProcessYesReapedChildAndNonPositiveNo) {
    EXPECT_TRUE(probe.isAlive(::getpid()));
    Child child({"/bin/sleep", "30"});
    ASSERT_GT(child.pid, 0);
    EXPECT_TRUE(probe.isAlive(child.pid));
    const pid_t gone = child.pid;
    child.reap();
    EXPECT_FALSE(probe.isAlive(gone));
    EXPECT_FALSE(probe.isAlive(0));
    EXPECT_FALSE(probe.isAlive(-1));
}

TEST_F(ProcessProbeTest, IsAlive_AZombieHasExited) {
    Child child({"/bin/sleep", "30"});
    ASSERT_GT(child.pid, 0);
    ::kill(child.pid, SIGKILL);  // ended, not reaped
    for (int i = 0; i < 250 && probe.isAlive(child.pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(::kill(child.pid, 0), 0) << "still in the table";
    EXPECT_FALSE(probe.isAlive(child.pid));
}

// Nothing is concluded from a table entry that cannot be read: the process is neither running
// nor ended, while one that signal 0 no longer finds has ended however the read went.
TEST_F(ProcessProbeTest, State_AnUnreadableEntryIsUnknownNeverEnded) {
    Child live({"/bin/sleep", "30"});
    ASSERT_GT(live.pid, 0);
    Child ended({"/bin/sleep", "30"});
    ASSERT_GT(ended.pid, 0);
    const pid_t gone = ended.pid;
    ended.reap();
    // A table of our own: the live process's stat is a folder (a read that fails), and there
    // is no entry at all for this test's own process, which still runs.
    fs::create_directories(dir / "proc" / std::to_string(live.pid) / "stat");
    Processes odd;
    odd.procRoot = (dir / "proc").string();

    EXPECT_EQ(probe.state(live.pid), ProcessState::running);
    EXPECT_EQ(probe.state(gone), ProcessState::ended);
    EXPECT_EQ(probe.state(0), ProcessState::ended);
    EXPECT_EQ(odd.state(live.pid), ProcessState::unknown);
    EXPECT_EQ(odd.state(::getpid()), ProcessState::unknown);
    EXPECT_EQ(odd.state(gone), ProcessState::ended);
    EXPECT_TRUE(odd.isAlive(live.pid));  // a yes or no question still answers as before
    ProcessState full = ProcessState::running, fullGone = ProcessState::running;
    {
        testing::NoFreeDescriptors none;  // the stat cannot be opened (EMFILE)
        full = probe.state(live.pid);
        fullGone = probe.state(gone);
    }
    EXPECT_EQ(full, ProcessState::unknown);
    EXPECT_EQ(fullGone, ProcessState::ended);
    EXPECT_EQ(probe.state(live.pid), ProcessState::running);  // asked again once it can be read
}

// The start identifies the process: it stays the same while the process lives, and it lies
// between the boot and now.
TEST_F(ProcessProbeTest, StartOf_FromTheProcessTable) {
    auto own = probe.startOf(::getpid());
    ASSERT_TRUE(own);
    EXPECT_EQ(probe.startOf(::getpid()), own);
    EXPECT_GE(own->at, probe.bootTime());
    EXPECT_LE(own->at, static_cast<double>(::time(nullptr)) + 1);
    Child child({"/bin/sleep", "30"});
    auto later = probe.startOf(child.pid);
    ASSERT_TRUE(later);
    EXPECT_GE(later->token, own->token);
    const pid_t gone = child.pid;
    child.reap();
    EXPECT_FALSE(probe.startOf(gone));
    EXPECT_FALSE(probe.startOf(0));
}

TEST(ProcessStatTest, FieldsAreCountedFromTheLastParenthesis) {
    const struct {
        const char* line;
        std::optional<ProcessStat> want;
    } cases[] = {
        {"4242 (claude) S 1 4242 4242 34816 4242 4194560 1 2 3 4 5 6 7 8 20 0 1 0 987654 1000 200",
         ProcessStat{'S', 987654, 1}},
        {"77 (a (b) c) d) Z 1 77 77 0 -1 4194560 1 2 3 4 5 6 7 8 20 0 1 0 55 0 0\n", ProcessStat{'Z', 55, 1}},
        {"77 (sh) R 1 77 77 0 -1 4194560 1 2 3 4 5 6 7 8 20 0 1 0", std::nullopt},      // cut short
        {"77 (sh) R 1 77 77 0 -1 4194560 1 2 3 4 5 6 7 8 20 0 1 0 x9 0 0", std::nullopt},  // not a number
        {"77 (sh) R ? 77 77 0 -1 4194560 1 2 3 4 5 6 7 8 20 0 1 0 55 0 0", std::nullopt},  // nor the parent
        {"no parenthesis at all", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseProcessStat(c.line), c.want) << c.line;
}

// Waits until a child just spawned shows its own command line: posix_spawn lets the parent go
// inside the child's exec, before the kernel has set the new program's arguments, and until then
// the child's cmdline reads empty.
bool execed(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/cmdline";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(path, std::ios::binary);
        if (in.get() != std::char_traits<char>::eof()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST_F(ProcessProbeTest, HasBackgroundShell_FindsAMatchingDirectChild) {
    EXPECT_FALSE(probe.hasBackgroundShell(::getpid()));
    {
        // The trailing ":" keeps the shell from exec'ing sleep, so its own command line stays.
        Child shell({"/bin/sh", "-c", "sleep 30; :", "/tmp/shell-snapshots/snapshot-bash-1.sh"});
        ASSERT_GT(shell.pid, 0);
        ASSERT_TRUE(execed(shell.pid));
        EXPECT_TRUE(probe.hasBackgroundShell(::getpid()));
        Child other({"/bin/sleep", "30"});
        EXPECT_FALSE(probe.hasBackgroundShell(other.pid));  // no children of its own
    }
    EXPECT_FALSE(probe.hasBackgroundShell(::getpid()));
}

// A process table of our own holding only what the probe may read for a background shell: each
// child listed in its parent's /proc/<parent>/task/<thread>/children, and its cmdline. No stat
// files: the probe never walks every process to find parents.
struct FakeTable {
    fs::path root;
    void process(int pid, int parent, std::optional<std::string> cmdline, std::optional<int> thread = std::nullopt) {
        fs::path d = root / std::to_string(pid);
        fs::create_directories(d / "task" / std::to_string(pid));
        if (cmdline) std::ofstream(d / "cmdline", std::ios::binary) << *cmdline;
        fs::path task = root / std::to_string(parent) / "task" / std::to_string(thread.value_or(parent));
        fs::create_directories(task);
        std::ofstream(task / "children", std::ios::app) << pid << " ";
    }
};

TEST_F(ProcessProbeTest, HasBackgroundShell_ReadsTheChildrenOfEveryThreadAndTheirArguments) {
    using namespace std::string_literals;
    FakeTable t{dir / "proc"};
    t.process(100, 1, "claude\0"s);
    t.process(101, 100, "/bin/bash\0-c\0source /tmp/shell-snapshots/snap.sh && make\0"s);
    t.process(300, 1, "claude\0"s);
    t.process(301, 1, "sh\0/tmp/shell-snapshots/a.sh\0"s);  // not 300's child
    t.process(302, 300, "make\0"s);
    t.process(303, 302, "sh\0/tmp/shell-snapshots/a.sh\0"s);  // a grandchild
    t.process(400, 1, "claude\0"s);
    t.process(401, 400, std::nullopt);  // vanished before its command line was read
    t.process(500, 1, "claude\0"s);
    t.process(501, 500, ""s);  // a zombie, or caught inside its exec: no command line
    t.process(600, 1, "claude\0"s);
    t.process(601, 600, "node shell-snapshots worker"s);  // rewrote its arguments in place
    t.process(700, 1, "claude\0"s);
    t.process(701, 700, "sh\0shell\0-snapshots\0"s);  // joined with spaces: "shell -snapshots"
    t.process(800, 1, "claude\0"s);
    t.process(802, 800, "sh\0/tmp/shell-snapshots/b.sh\0"s, 801);  // started by another thread
    t.process(803, 800, "git\0status\0"s);
    {
        // A list longer than one read, its children gone but the last.
        fs::create_directories(t.root / "1000" / "task" / "1000");
        std::ofstream list(t.root / "1000" / "task" / "1000" / "children");
        for (int i = 10000; i < 12000; ++i) list << i << " ";
        list.close();
        t.process(12000, 1000, "sh\0/tmp/shell-snapshots/c.sh\0"s);
    }
    fs::create_directories(t.root / "900");  // an entry whose task folder is gone

    Processes fake;
    fake.procRoot = t.root.string();
    const struct {
        int pid;
        bool want;
    } cases[] = {{100, true}, {300, false}, {400, false}, {500, false}, {600, true}, {700, false},
                 {800, true}, {1000, true}, {900, false}, {4242, false}, {0, false}, {-5, false}};
    for (bool sweeping : {false, true}) {
        if (sweeping) fake.beginSweep();
        for (const auto& c : cases) EXPECT_EQ(fake.hasBackgroundShell(c.pid), c.want) << c.pid;
        if (sweeping) fake.endSweep();
    }
    // The processes themselves, for watching their exits: every matching child, of every thread.
    // Until the next sweep begins, the last sweep's look answers for the processes it asked
    // about; any other process, and every process once a sweep asked nothing, is read afresh.
    t.process(804, 800, "sh\0/tmp/shell-snapshots/d.sh\0"s);
    t.process(102, 100, "sh\0/tmp/shell-snapshots/e.sh\0"s);
    t.process(502, 500, "sh\0/tmp/shell-snapshots/f.sh\0"s);
    auto sorted = [](std::vector<std::int32_t> pids) {
        std::sort(pids.begin(), pids.end());  // the threads are listed in no particular order
        return pids;
    };
    fake.beginSweep();
    EXPECT_TRUE(fake.hasBackgroundShell(800));
    EXPECT_TRUE(fake.hasBackgroundShell(100));
    t.process(805, 800, "sh\0/tmp/shell-snapshots/g.sh\0"s);  // after the sweep looked
    EXPECT_EQ(sorted(fake.backgroundShells(800)), (std::vector<std::int32_t>{802, 804})) << "within the sweep";
    fake.endSweep();
    EXPECT_EQ(sorted(fake.backgroundShells(800)), (std::vector<std::int32_t>{802, 804})) << "the sweep's look";
    EXPECT_EQ(sorted(fake.backgroundShells(100)), (std::vector<std::int32_t>{101, 102}));
    EXPECT_EQ(fake.backgroundShells(500), std::vector<std::int32_t>{502}) << "not asked in the sweep: afresh";
    EXPECT_TRUE(fake.backgroundShells(0).empty());
    fake.beginSweep();
    fake.endSweep();
    EXPECT_EQ(sorted(fake.backgroundShells(800)), (std::vector<std::int32_t>{802, 804, 805})) << "next sweep: afresh";
    Processes missing;
    missing.procRoot = (dir / "no-such-proc").string();
    EXPECT_FALSE(missing.hasBackgroundShell(::getpid()));
}

// A kernel that keeps no children lists: the children are the processes whose stat names the
// process as their parent.
TEST_F(ProcessProbeTest, HasBackgroundShell_WithoutChildrenListsReadsTheParentOfEveryProcess) {
    using namespace std::string_literals;
    const fs::path root = dir / "proc";
    auto process = [&](int pid, const std::string& comm, int parent, const std::string& cmdline) {
        const fs::path d = root / std::to_string(pid);
        fs::create_directories(d / "task" / std::to_string(pid));
        std::ofstream(d / "stat") << pid << " (" << comm << ") S " << parent
                                  << " 1 1 0 -1 4194560 1 2 3 4 5 6 7 8 20 0 1 0 99 0 0\n";
        std::ofstream(d / "cmdline", std::ios::binary) << cmdline;
    };
    process(100, "claude", 1, "claude\0"s);
    process(101, "bash", 100, "bash\0/tmp/shell-snapshots/s.sh\0"s);
    // A name holding ") S 300 (": the parent is the field after the last ")", here 1.
    process(301, "x) S 300 (y", 1, "sh\0/tmp/shell-snapshots/a.sh\0"s);
    process(300, "claude", 1, "claude\0"s);
    Processes fake;
    fake.procRoot = root.string();
    EXPECT_TRUE(fake.hasBackgroundShell(100));
    EXPECT_FALSE(fake.hasBackgroundShell(300));
    EXPECT_EQ(childrenOf(root.string(), 100), std::vector<std::int32_t>{101});
}

// Within a sweep each fact is read once and every question gets the same answer; the next sweep,
// and every question outside a sweep, reads afresh.
TEST_F(ProcessProbeTest, WithinASweep_EachFactIsReadOnce) {
    FakeTable t{dir / "proc"};
    t.process(100, 1, std::string("claude"));
    // This process stands in for a session's (signal 0 must reach it), with a stat of our own.
    const pid_t own = ::getpid();
    fs::create_directories(t.root / std::to_string(own));
    auto stat = [&](char state, int ticks) {
        std::ofstream(t.root / std::to_string(own) / "stat")
            << own << " (claude) " << state << " 1 1 1 0 -1 4194560 1 2 3 4 5 6 7 8 20 0 1 0 " << ticks << " 0 0\n";
    };
    auto boot = [&](int at) { std::ofstream(dir / "stat") << "cpu  1 2 3\nbtime " << at << "\nprocesses 9\n"; };
    const double tick = 1.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));

    Processes fake;
    fake.procRoot = t.root.string();
    fake.procStat = (dir / "stat").string();
    stat('S', 500);
    boot(1000);
    fake.beginSweep();
    EXPECT_TRUE(fake.isAlive(own));
    EXPECT_EQ(fake.startOf(own), (Processes::Start{500, 1000 + 500 * tick}));
    EXPECT_FALSE(fake.hasBackgroundShell(100));
    // Changed after the first questions: the sweep keeps what it read.
    stat('Z', 900);
    boot(2000);
    t.process(101, 100, std::string("sh /tmp/shell-snapshots/x.sh"));
    EXPECT_TRUE(fake.isAlive(own));
    EXPECT_EQ(fake.startOf(own), (Processes::Start{500, 1000 + 500 * tick}));
    EXPECT_EQ(fake.bootTime(), 1000);
    EXPECT_FALSE(fake.hasBackgroundShell(100));
    fake.endSweep();

    fake.beginSweep();
    EXPECT_FALSE(fake.isAlive(own)) << "a zombie now";
    EXPECT_EQ(fake.startOf(own), (Processes::Start{900, 2000 + 900 * tick}));
    EXPECT_TRUE(fake.hasBackgroundShell(100));
    fake.endSweep();

    stat('S', 700);
    boot(3000);
    EXPECT_TRUE(fake.isAlive(own));
    EXPECT_EQ(fake.startOf(own), (Processes::Start{700, 3000 + 700 * tick}));
    stat('Z', 700);
    EXPECT_FALSE(fake.isAlive(own)) << "outside a sweep every question reads";

    // A real process that ends within a sweep: its state as the sweep first found it, until the
    // sweep ends; the next sweep finds it ended.
    Child child({"/bin/sleep", "60"});
    ASSERT_GT(child.pid, 0);
    const pid_t pid = child.pid;
    probe.beginSweep();
    EXPECT_EQ(probe.state(pid), ProcessState::running);
    child.reap();
    EXPECT_EQ(probe.state(pid), ProcessState::running) << "the sweep's own view";
    probe.endSweep();
    probe.beginSweep();
    EXPECT_EQ(probe.state(pid), ProcessState::ended);
    probe.endSweep();
}

TEST_F(ProcessProbeTest, HasBackgroundShell_ChildrenComingAndGoingAreNoCrash) {
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        while (!stop) {
            Child brief({"/bin/true"});
            brief.reap();
        }
    });
    for (int i = 0; i < 200; ++i) {
        for (std::int32_t child : childrenOf("/proc", ::getpid())) EXPECT_GT(child, 0);
        EXPECT_FALSE(probe.hasBackgroundShell(::getpid()));
    }
    stop = true;
    churn.join();
}

TEST_F(ProcessProbeTest, BootTime_PastAndStable) {
    const double boot = probe.bootTime();
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_GT(boot, 0);
    EXPECT_LT(boot, now);
    EXPECT_EQ(boot, probe.bootTime());
    Processes other;
    other.procStat = write("stat", "cpu  1 2 3\nprocs_running 1\n");
    EXPECT_EQ(other.bootTime(), 0);
    other.procStat = write("stat2", "cpu  1 2 3\nbtime 1714500000\n");
    EXPECT_EQ(other.bootTime(), 1714500000);
}

TEST_F(ProcessProbeTest, TranscriptMoved_WalksBackToTheFirstLineNotNewer) {
    struct Case {
        const char* what;
        std::string bytes;
        bool want;
    } cases[] = {
        {"assistant 2 s newer", line("user", "2025-11-29T15:18:10.000Z") + line("assistant", "2025-11-29T15:18:18.000Z"),
         true},
        {"newest valid line exactly at S",
         line("assistant", "2025-11-29T15:18:20.000Z") + line("user", "2025-11-29T15:18:16.000Z"), false},
        {"past other types to a newer user line",
         line("user", "2025-11-29T15:18:17.500Z") + line("summary", "2025-11-29T15:18:19.1Z") +
             line(nullptr, "2025-11-29T15:18:20.25Z"),
         true},
        {"stamp without fraction skipped",
         line("user", "2025-11-29T15:18:10.000Z") + line("assistant", "2025-11-29T15:18:30Z"), false},
        {"skipped stamp does not stop the walk",
         line("user", "2025-11-29T15:18:17.000Z") + line("file-history-snapshot", "2025-11-29T15:18:10Z"), true},
        {"zone offset", line("call-started", "2025-11-29T16:18:17.5+01:00"), true},
        {"zone offset older", line("assistant", "2025-11-29T16:18:15.5+01:00"), false},
        {"not JSON, empty object, no stamp",
         line("user", "2025-11-29T15:18:17.000Z") + "not json\n{}\n\n" + "{\"type\":\"assistant\"}\n", true},
        {"empty file", "", false},
        {"only older", line("assistant", "2025-11-29T15:18:00.000Z"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(probe.transcriptMoved(write("t.jsonl", c.bytes), S), c.want) << c.what;
    }
}

TEST_F(ProcessProbeTest, TranscriptMoved_ALineLongerThanTheWindowIsReadWhole) {
    // An approved Edit: its tool_use, then a tool_result line of 72 KB (the whole file).
    const std::string real = readFixture("long-tool-result.jsonl");
    const double beforeResult = stampOf("2026-01-07T21:08:02.100Z");
    EXPECT_TRUE(probe.transcriptMoved(write("edit.jsonl", real), beforeResult));
    EXPECT_FALSE(probe.transcriptMoved(write("edit.jsonl", real), stampOf("2026-01-07T21:08:02.132Z")));

    // The same result grown to 100 KB, with older lines before it.
    auto parsed = parseJson(std::string_view(real).substr(real.find('\n') + 1));
    ASSERT_TRUE(parsed.ok());
    Json result = *parsed;
    result["toolUseResult"]["padding"] = std::string(100000 - real.size() + real.find('\n'), 'x');
    const std::string grown = real.substr(0, real.find('\n') + 1) + dumpJson(result) + "\n";
    ASSERT_GE(grown.size() - real.find('\n'), 100000u);
    EXPECT_TRUE(probe.transcriptMoved(write("grown.jsonl", line("user", "2026-01-07T21:07:45.507Z") + grown),
                                      beforeResult));

    // A line that began more than the read-back's reach from the end is not read.
    std::string huge = R"({"type":"user","timestamp":"2026-01-07T21:08:03.000Z","pad":")" +
                       std::string(Processes::kReadBack, 'x') + "\"}\n";
    EXPECT_FALSE(probe.transcriptMoved(write("huge.jsonl", huge), beforeResult));
}

TEST_F(ProcessProbeTest, TranscriptMoved_AWindowStartingInsideACharacterIsRead) {
    // The tool_result line, then the next tool_use: the last 64 KiB begin on the second byte of a
    // three-byte character of the result.
    const std::string real = readFixture("mid-character.jsonl");
    ASSERT_GT(real.size(), static_cast<std::size_t>(Processes::kWindow));
    ASSERT_EQ(static_cast<unsigned char>(real[real.size() - Processes::kWindow]) & 0xC0, 0x80);
    EXPECT_TRUE(probe.transcriptMoved(write("mid.jsonl", real), stampOf("2026-01-07T21:08:20.000Z")));
}

TEST_F(ProcessProbeTest, TranscriptMoved_UnreadableInputsAreFalse) {
    EXPECT_FALSE(probe.transcriptMoved((dir / "missing.jsonl").string(), S));
    EXPECT_FALSE(probe.transcriptMoved(write("bad.jsonl", line("user", "2025-11-29T15:18:17.000Z") + "\xff\n"), S));
    // Invalid UTF-8 inside the window, past a character the window cut.
    std::string newer = line("user", "2025-11-29T15:18:17.000Z");
    std::string cut = "\xE2\x9C\xB3" + std::string(65536 - 2 - newer.size() - 3, 'a') + "\xC3\n" + newer;
    EXPECT_FALSE(probe.transcriptMoved(write("cut.jsonl", cut), S));
    // A folder and a FIFO are not transcripts; the FIFO must not block.
    EXPECT_FALSE(probe.transcriptMoved(dir.string(), S));
    auto fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(probe.transcriptMoved(fifo, S));
}

// Codex rollouts waiting on a permission answer, shaped as Codex writes them: the wait begins with
// the approval request; a token count lands just after it; the answer shows as the call's output.
TEST_F(ProcessProbeTest, TranscriptMoved_CodexRolloutsCountTheirOwnLines) {
    const std::string folder = std::string(BC_FIXTURES) + "/probe-codex-permission/";
    double waitBegan = 0;
    ASSERT_TRUE(parseStampWithFraction("2025-12-03T14:20:10.240Z", waitBegan)) << "the rollouts' own stamps";
    EXPECT_FALSE(probe.transcriptMoved(folder + "waiting.jsonl", waitBegan)) << "event lines never count";
    EXPECT_TRUE(probe.transcriptMoved(folder + "answered.jsonl", waitBegan)) << "function call output";
    EXPECT_TRUE(probe.transcriptMoved(folder + "patched.jsonl", waitBegan)) << "custom tool call output";
    double beforeTheCall = 0;
    ASSERT_TRUE(parseStampWithFraction("2025-12-03T14:20:09.000Z", beforeTheCall));
    EXPECT_FALSE(probe.transcriptMoved(folder + "waiting.jsonl", beforeTheCall))
        << "reasoning and the call itself are not an answer";

    struct Case {
        const char* what;
        const char* payload;
        bool want;
    } cases[] = {
        {"assistant message", R"({"type":"message","role":"assistant","content":[]})", true},
        {"user message", R"({"type":"message","role":"user","content":[]})", true},
        {"developer message", R"({"type":"message","role":"developer","content":[]})", false},
        {"message without a role", R"({"type":"message"})", false},
        {"function call", R"({"type":"function_call","name":"shell","call_id":"c"})", false},
        {"reasoning", R"({"type":"reasoning","summary":[]})", false},
    };
    for (const auto& c : cases) {
        std::string text = std::string(R"({"timestamp":"2025-11-29T15:18:17.000Z","type":"response_item","payload":)") +
                           c.payload + "}\n";
        EXPECT_EQ(probe.transcriptMoved(write("r.jsonl", text), S), c.want) << c.what;
    }
    EXPECT_FALSE(probe.transcriptMoved(
        write("e.jsonl", R"({"timestamp":"2025-11-29T15:18:17.000Z","type":"event_msg","payload":{"type":"agent_message","message":"x"}})"
                         "\n"),
        S));
}

TEST(StampTest, ParsesOnlyRfc3339WithFraction) {
    double t = 0;
    EXPECT_TRUE(parseStampWithFraction("2025-11-29T15:18:16.513Z", t));
    EXPECT_DOUBLE_EQ(t, 1764429496.513);
    EXPECT_TRUE(parseStampWithFraction("1970-01-01T00:00:00.5-00:30", t));
    EXPECT_DOUBLE_EQ(t, 1800.5);
    for (const char* bad : {"2025-11-29T15:18:16Z", "2025-11-29 15:18:16.5Z", "2025-11-29T15:18:16.Z",
                            "2025-11-29T15:18:16.5", "2025-13-29T15:18:16.5Z", "2025-11-29T15:18:16.5+0100",
                            "2025-11-29T15:18:16.5Zjunk", ""}) {
        EXPECT_FALSE(parseStampWithFraction(bad, t)) << bad;
    }
}

}  // namespace
}  // namespace brindlecove
