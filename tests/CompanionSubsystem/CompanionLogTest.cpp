/*
 * Checks the log that gains one time-stamped line per write. Pure helpers build the path, the
 * stamp and the entry, and writeTo puts them together with the file work. The file tests give each
 * log its own temporary folder and read the result back, since writeTo reports no outcome to them.
 */
#include "CompanionSubsystem/CompanionLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/CompanionTempFolder.h"

namespace brindlecove {
namespace {

using testing::CompanionTempFolder;
using testing::readWholeFile;

TEST(CompanionLog, FileIsUnderTheHomeFolder) {
    EXPECT_EQ(CompanionLog::fileIn("/home/dev"), "/home/dev/.claude/hud/companion/log.txt");
}

TEST(CompanionLog, Entry_StampsInUtcWholeSecondsAndKeepsOneLine) {
    // The fraction is cut off, not rounded: .9 of a second past 09:05:07 still stamps 09:05:07.
    EXPECT_EQ(CompanionLog::stamp(1740819907.9), "2025-03-01T09:05:07Z");
    EXPECT_EQ(CompanionLog::stamp(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(CompanionLog::entry(1740819907, "Fix \u00B7 silent"),
              "2025-03-01T09:05:07Z Fix \u00B7 silent\n");
    // Each line break character becomes one space, so "\r\n" leaves two. One entry therefore stays
    // one line.
    EXPECT_EQ(CompanionLog::entry(1740819907, "Two\nlines\r\nhere"),
              "2025-03-01T09:05:07Z Two lines  here\n");
}

TEST(CompanionLog, WriteTo_CreatesFolderAndPrivateFileThenAppends) {
    CompanionTempFolder folder;
    auto log = CompanionLog::fileIn(folder.path());
    CompanionLog::writeTo(log, "first", 1740819907);
    CompanionLog::writeTo(log, "second", 1740819908);
    EXPECT_EQ(readWholeFile(log.string()), "2025-03-01T09:05:07Z first\n2025-03-01T09:05:08Z second\n");

    struct stat info {};
    ASSERT_EQ(::stat(log.c_str(), &info), 0);
    // The mask drops the file type bits that stat reports along with the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(log.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(CompanionLog, WriteTo_NeverThroughASymbolicLink) {
    CompanionTempFolder folder;
    std::string target = folder.write("elsewhere.txt", "keep me\n");
    auto log = folder.path() / "log.txt";
    std::filesystem::create_symlink(target, log);
    CompanionLog::writeTo(log, "line", 0);
    EXPECT_EQ(readWholeFile(target), "keep me\n");
}

TEST(CompanionLog, WriteTo_UnwritablePlaceIsIgnored) {
    CompanionTempFolder folder;
    std::string blocker = folder.write("file", "x");
    // The parent is a regular file, so creating "sub" fails whatever rights the test runs with,
    // root included.
    CompanionLog::writeTo(std::filesystem::path(blocker) / "sub" / "log.txt", "line",
                          0);  // no crash, no throw
    EXPECT_EQ(readWholeFile(blocker), "x");
}

TEST(CompanionLog, WriteTo_LinesFromManyThreadsStayWhole) {
    CompanionTempFolder folder;
    auto log = folder.path() / "log.txt";
    const std::string body(300, 'w');
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) CompanionLog::writeTo(log, std::to_string(t) + body, 0);
        });
    for (auto& thread : threads) thread.join();

    std::istringstream lines(readWholeFile(log.string()));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        // A whole line has 21 characters of stamp and space, one thread digit and 300 of body, 322
        // in all. Two interleaved writes would break that length.
        ASSERT_EQ(line.size(), std::string("1970-01-01T00:00:00Z ").size() + 1 + body.size());
    }
    EXPECT_EQ(count, 400);
}

}  // namespace
}  // namespace brindlecove
