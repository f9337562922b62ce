/*
 * Drives the monthly trace log and the heartbeat file against a scratch folder, with a clock the
 * tests set by hand. The fixed local time decides which month file an append should reach, and the
 * tests then read that file back from disk. Between appends they move the clock, delete or swap
 * files, or put obstacles in the way, since the log has to notice such changes at the next line.
 * The full disk case runs in a forked child because it lowers a limit that holds for the whole
 * process.
 */
#include "StorageSubsystem/TraceFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <sstream>
#include <thread>

#include "StorageTestFolder.h"

namespace brindlecove {
namespace {

namespace fs = std::filesystem;
using testing::StorageTestFolder;

// The time is atomic because appends running on several threads may read the clock at once.
struct SetClock final : Clock {
    std::atomic<double> t{0};
    double now() const override { return t.load(); }
};

// Seconds since 1970 of a local wall-clock time.
double localMoment(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from zero, so March 2025 is stored as 125 and 2.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applied at that moment; a
    // fixed 0 or 1 could shift the result by an hour.
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm));
}

// Members are built in the order they are declared, so dir has to stand before folder, whose path
// is made from it.
struct TraceFileTest : ::testing::Test {
    StorageTestFolder dir;
    SetClock clock;
    fs::path folder = dir / "trace";
    // Noon in mid-March keeps the default month at 2025-03 in whatever time zone the tests run.
    void SetUp() override { clock.t = localMoment(2025, 3, 14, 12, 0, 0); }
    std::optional<std::string> month(const char* name) { return StorageTestFolder::read(folder / name); }
};

TEST_F(TraceFileTest, FirstAppend_CreatesTheFolderAndTheMonthFile) {
    TraceFile trace(folder, clock);
    trace.append(R"({"a":1})");
    trace.append(R"({"b":2})");
    // Callers pass a line without its newline; append adds it.
    EXPECT_EQ(month("2025-03.jsonl"), "{\"a\":1}\n{\"b\":2}\n");
    EXPECT_EQ(StorageTestFolder::mode(folder / "2025-03.jsonl"), 0600u);
    EXPECT_EQ(StorageTestFolder::mode(folder), 0700u);
}

TEST_F(TraceFileTest, Append_KeepsTheLinesOfAnEarlierRun) {
    dir.write("trace/2025-03.jsonl", "old\n");
    TraceFile trace(folder, clock);
    trace.append("new");
    EXPECT_EQ(month("2025-03.jsonl"), "old\nnew\n");
}

TEST_F(TraceFileTest, Append_ReopensAFileThatVanishedOrWasReplaced) {
    TraceFile trace(folder, clock);
    trace.append("one");
    // On POSIX systems a removed file stays writable through a descriptor already open, so writing
    // on without checking the path would lose the second line unnoticed.
    fs::remove(folder / "2025-03.jsonl");
    trace.append("two");
    EXPECT_EQ(month("2025-03.jsonl"), "two\n");
    // The rename keeps the old file alive under another name while a new one takes its place. A
    // descriptor kept from before would send the third line to moved, which must still hold only
    // the second.
    fs::rename(folder / "2025-03.jsonl", dir / "moved");
    dir.write("trace/2025-03.jsonl", "");
    trace.append("three");
    EXPECT_EQ(month("2025-03.jsonl"), "three\n");
    EXPECT_EQ(StorageTestFolder::read(dir / "moved"), "two\n");
}

TEST_F(TraceFileTest, Append_SwitchesFilesAtTheMonthsEndInLocalTime) {
    TraceFile trace(folder, clock);
    // These two moments are two seconds apart but in different local months. One hour east of UTC
    // they are 22:59:59 and 23:00:01 on 31 January in UTC, so a name taken from UTC would put both
    // lines in the January file.
    clock.t = localMoment(2025, 1, 31, 23, 59, 59);
    trace.append("january");
    clock.t = localMoment(2025, 2, 1, 0, 0, 1);
    trace.append("february");
    EXPECT_EQ(month("2025-01.jsonl"), "january\n");
    EXPECT_EQ(month("2025-02.jsonl"), "february\n");
}

TEST_F(TraceFileTest, Append_DropsLinesWhileAFileIsInTheWayThenRecovers) {
    dir.write("trace", "not a folder");
    TraceFile trace(folder, clock);
    // With a plain file where the folder belongs, the line has nowhere to go. The append must
    // return normally, leave that file alone, and try again at the next line instead of
    // remembering the failure.
    trace.append("lost");
    EXPECT_EQ(StorageTestFolder::read(folder), "not a folder");
    fs::remove(folder);
    trace.append("kept");
    EXPECT_EQ(month("2025-03.jsonl"), "kept\n");
}

// Runs `body` in a child process (its file size limit is its own) and answers its exit status.
template <class Body>
int inChild(Body body) {
    // The child works on a copy of the parent's memory, so only files and the exit status carry
    // results back. Leaving through _exit skips the exit handlers and stream flushing that belong
    // to the test program.
    pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then comes back short, not fatal
        ::_exit(body());
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    // Death by a signal is reported as 128. The initial -1 also ends here if waitpid stores
    // nothing, because its low seven bits are not zero and so do not read as a normal exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

void limitFileSize(rlim_t bytes) {
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit moves. The hard limit is passed back as it was read, since an
    // unprivileged process could not raise it again and the test lifts the limit later.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

TEST_F(TraceFileTest, Append_ALineCutByAFullDiskIsCutOffAndTheNextLineStandsWhole) {
    int status = inChild([&] {
        TraceFile trace(folder, clock);
        trace.append("first");                // 6 bytes
        limitFileSize(6 + 4);                 // room for four more bytes only
        trace.append("0123456789");           // cut after "0123"
        trace.append("also too long");        // nothing fits: dropped
        limitFileSize(RLIM_INFINITY);
        trace.append("next");
        return 0;
    });
    ASSERT_EQ(status, 0);
    // The limit of 10 bytes lets four bytes of the second line in after the first six. Those four
    // must be gone again, or the last line would read 0123next.
    EXPECT_EQ(month("2025-03.jsonl"), "first\nnext\n");
}

TEST_F(TraceFileTest, Append_AFileEndingInsideALineGetsTheNextLineOnALineOfItsOwn) {
    // The planted file ends without a newline, as if an earlier run had stopped mid-line. One
    // newline closes that fragment before the first append; the second append must not add a blank
    // line.
    dir.write("trace/2025-03.jsonl", "old\n{\"cut\":");
    TraceFile trace(folder, clock);
    trace.append("new");
    trace.append("then");
    EXPECT_EQ(month("2025-03.jsonl"), "old\n{\"cut\":\nnew\nthen\n");
}

TEST_F(TraceFileTest, Append_NeverWritesThroughAPlantedLink) {
    auto victim = dir.write("victim", "precious");
    fs::create_directories(folder);
    // The link bears the exact name of the month file, so an open that followed links would append
    // to victim.
    fs::create_symlink(victim, folder / "2025-03.jsonl");
    TraceFile trace(folder, clock);
    trace.append("line");
    EXPECT_EQ(StorageTestFolder::read(victim), "precious");
}

TEST_F(TraceFileTest, Append_FromManyThreadsKeepsEveryLineWhole) {
    TraceFile trace(folder, clock);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&trace, t] {
            for (int i = 0; i < 200; ++i)
                trace.append("{\"t\":" + std::to_string(t) + ",\"i\":" + std::to_string(i) + "}");
        });
    for (auto& th : threads) th.join();
    std::istringstream in(month("2025-03.jsonl").value_or(""));
    std::string line;
    int lines = 0;
    // Starting at -1 makes 0 the first number expected from each thread.
    int last[4] = {-1, -1, -1, -1};
    while (std::getline(in, line)) {
        int t = -1, i = -1;
        // Lines torn or mixed between threads fail to parse. This has to be an ASSERT, because t
        // would otherwise still be -1 when it is used as an index below.
        ASSERT_EQ(std::sscanf(line.c_str(), "{\"t\":%d,\"i\":%d}", &t, &i), 2) << line;
        ASSERT_EQ(i, last[t] + 1);  // each thread's lines in its own order
        last[t] = i;
        ++lines;
    }
    // Four threads with 200 lines each.
    EXPECT_EQ(lines, 800);
}

TEST_F(TraceFileTest, OpeningAMonth_RemovesMonthFilesOlderThanThreeMonthsButNoLinks) {
    for (const char* name : {"2024-11.jsonl", "2024-12.jsonl", "2025-01.jsonl", "2025-02.jsonl"})
        dir.write(std::string("trace/") + name, "old\n");
    dir.write("trace/2024-06.jsonl", "from last summer\n");
    dir.write("trace/2023-01.jsonl.bak", "not a month file\n");
    auto target = dir.write("2024-01-target", "linked");
    fs::create_symlink(target, folder / "2024-01.jsonl");

    // In February 2025 the oldest month kept is 2024-11, so only 2024-06 goes. The link and the
    // .bak file carry older dates but stay, one for not being a regular file and the other for its
    // name.
    clock.t = localMoment(2025, 2, 20, 12, 0, 0);
    TraceFile trace(folder, clock);
    trace.append("launch");  // the first open after launch prunes too
    EXPECT_EQ(StorageTestFolder::names(folder),
              (std::vector<std::string>{"2023-01.jsonl.bak", "2024-01.jsonl", "2024-11.jsonl",
                                        "2024-12.jsonl", "2025-01.jsonl", "2025-02.jsonl"}));

    trace.append("same month, no new open");
    // Crossing into March opens a new file, which prunes again: the oldest month kept is now
    // 2024-12, so 2024-11 goes.
    clock.t = localMoment(2025, 3, 1, 0, 0, 1);
    trace.append("march");
    EXPECT_EQ(StorageTestFolder::names(folder),
              (std::vector<std::string>{"2023-01.jsonl.bak", "2024-01.jsonl", "2024-12.jsonl",
                                        "2025-01.jsonl", "2025-02.jsonl", "2025-03.jsonl"}));
    EXPECT_EQ(StorageTestFolder::read(target), "linked") << "the link's target is never touched";
    EXPECT_EQ(month("2025-03.jsonl"), "march\n");
}

TEST(TraceMonth, IsAFourDigitYearAndTwoDigitMonth) {
    EXPECT_EQ(TraceFile::monthName(localMoment(2025, 12, 5, 10, 0, 0)), "2025-12");
    // A year below 1000 shows the zero padding, which keeps names in date order when sorted as
    // text.
    EXPECT_EQ(TraceFile::monthName(localMoment(999, 7, 5, 10, 0, 0)), "0999-07");
}

TEST(Heartbeat, ReplacesTheFileAndNeverCreatesTheDataFolder) {
    StorageTestFolder dir;
    writeHeartbeat(dir / "heartbeat", "x");
    EXPECT_EQ(StorageTestFolder::read(dir / "heartbeat"), "x");
    writeHeartbeat(dir / "heartbeat", "2025-03-14 12:00:00 +0000");
    EXPECT_EQ(StorageTestFolder::read(dir / "heartbeat"), "2025-03-14 12:00:00 +0000");
    // The heartbeat must be the sole entry, so no temporary file may be left beside it.
    EXPECT_EQ(StorageTestFolder::names(dir.path()), std::vector<std::string>{"heartbeat"});
    writeHeartbeat(dir / "missing/heartbeat", "x");
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
}  // namespace brindlecove
