/*
 * Checks the file helpers against real folders on disk: atomic and plain writes, bounded reads,
 * folder creation, sorted listings, file stamps and the keeping of unreadable files. Each test
 * works in its own `StorageTestFolder` and looks at the result through the file system, at
 * contents, modes, names and inodes. Several cases plant a link, a FIFO or a folder where a
 * regular file is expected. Syncs to the disk go through the process-wide `diskSync`, which one
 * test switches to an executor run by hand and has to switch back.
 */
#include "FileAdapter/FileOps.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <future>
#include <string>
#include <vector>

#include "Kernel/DiskSync.h"
#include "support/ManualExecutor.h"
#include "StorageSubsystem/StorageTestFolder.h"

namespace brindlecove {
namespace {

namespace fs = std::filesystem;
using testing::StorageTestFolder;

TEST(FileOps, WriteAtomically_CreatesPrivateFileAndLeavesNoTemporary) {
    StorageTestFolder dir;
    auto file = dir / "a.json";
    ASSERT_TRUE(files::writeAtomically(file, "{}"));
    ASSERT_TRUE(files::writeAtomically(file, "{\"x\":1}"));
    EXPECT_EQ(StorageTestFolder::read(file), "{\"x\":1}");
    EXPECT_EQ(StorageTestFolder::mode(file), 0600u);
    // The temporary file has to be gone after both writes, so the folder lists the target alone.
    EXPECT_EQ(StorageTestFolder::names(dir.path()), std::vector<std::string>{"a.json"});
}

TEST(FileOps, WriteAtomically_ReplacesOnlyWhileStillWantedJustBeforeTheRename) {
    StorageTestFolder dir;
    auto file = dir.write("a.json", "old");
    int asked = 0;
    // The comma expression counts the question and then answers no. The new text is dropped, the
    // old file stays, and the temporary file is removed as well.
    EXPECT_FALSE(files::writeAtomically(file, "new", [&] { return ++asked, false; }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(StorageTestFolder::read(file), "old");
    EXPECT_EQ(StorageTestFolder::names(dir.path()), std::vector<std::string>{"a.json"});
    EXPECT_TRUE(files::writeAtomically(file, "new", [] { return true; }));
    EXPECT_EQ(StorageTestFolder::read(file), "new");
}

TEST(FileOps, WriteAtomically_ReplacesAPlantedLinkWithoutWritingThroughIt) {
    StorageTestFolder dir;
    auto target = dir.write("victim", "precious");
    auto file = dir / "a.json";
    fs::create_symlink(target, file);
    // The rename replaces the directory entry, which is the link itself; opening the name for
    // writing would have followed it into `victim`.
    ASSERT_TRUE(files::writeAtomically(file, "new"));
    EXPECT_EQ(StorageTestFolder::read(target), "precious");
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(StorageTestFolder::read(file), "new");
}

TEST(FileOps, WriteAtomically_SyncsNowLaterOrNotAtAll) {
    StorageTestFolder dir;
    ManualExecutor syncs;
    // From here on posted syncs wait in `syncs` until `runPending`, so they can be counted.
    diskSync::useExecutor(&syncs);
    const struct {
        // `now` has finished its sync within the call and `none` asks for none, so both leave the
        // queue empty; only `later` leaves one waiting.
        files::Durability durability;
        std::size_t queued;
    } cases[] = {{files::Durability::now, 0}, {files::Durability::none, 0}, {files::Durability::later, 1}};
    for (const auto& c : cases) {
        auto file = dir / "state.json";
        ASSERT_TRUE(files::writeAtomically(file, "{}", c.durability));
        // The rename is done before the call returns, whatever waits for the disk.
        EXPECT_EQ(files::readRegular(file), "{}");
        EXPECT_EQ(syncs.pendingCount(), c.queued);
        // Empties the queue, so that the next case counts from zero.
        syncs.runPending();
    }
    // Two later writes of one file before its sync share that sync.
    files::writeAtomically(dir / "a.json", "1", files::Durability::later);
    files::writeAtomically(dir / "a.json", "2", files::Durability::later);
    EXPECT_EQ(syncs.runPending(), 1u);
    // `syncs` is a local, so the global pointer to it has to be cleared before the test returns.
    diskSync::useExecutor(nullptr);
}

TEST(DiskSync, WaitAtMost_WaitsForTheQueuedSyncsButNotForever) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> ran{false};
    // Holds up the queue until `release` is set. The future is captured by value, so the closure
    // keeps its own handle on the shared state.
    diskSync::post([released] { released.wait(); });
    diskSync::post([&ran] { ran = true; });
    EXPECT_FALSE(diskSync::waitAtMost(0.05)) << "a sync that never ends does not hold the way out";
    release.set_value();
    // This wait must succeed before the test ends, because the second closure writes to the local
    // `ran` by reference.
    EXPECT_TRUE(diskSync::waitAtMost(30));
    EXPECT_TRUE(ran);
}

TEST(FileOps, WriteAtomically_FailsWithoutTheFolder) {
    StorageTestFolder dir;
    // The parent folder is neither assumed nor made: the write fails and leaves nothing behind.
    EXPECT_FALSE(files::writeAtomically(dir / "missing/a.json", "{}"));
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(FileOps, WritePlain_RefusesALink) {
    StorageTestFolder dir;
    auto target = dir.write("victim", "precious");
    fs::create_symlink(target, dir / "marker");
    // Unlike an atomic write, which replaces a link, a plain write opens the name itself, so it
    // has to refuse one to spare the target.
    EXPECT_FALSE(files::writePlain(dir / "marker", ""));
    EXPECT_EQ(StorageTestFolder::read(target), "precious");
    EXPECT_TRUE(files::writePlain(dir / "plain", "x"));
    EXPECT_EQ(StorageTestFolder::mode(dir / "plain"), 0600u);
}

TEST(FileOps, ReadRegular_OnlyRegularFilesWithinTheCap) {
    StorageTestFolder dir;
    auto file = dir.write("a.json", "12345");
    EXPECT_EQ(files::readRegular(file), "12345");
    // The cap is inclusive: five bytes pass a cap of 5. With a cap of 4 the answer is nothing at
    // all, not the first four bytes.
    EXPECT_EQ(files::readRegular(file, 5), "12345");
    EXPECT_EQ(files::readRegular(file, 4), std::nullopt);
    fs::create_symlink(file, dir / "link.json");
    EXPECT_EQ(files::readRegular(dir / "link.json"), "12345");  // the target counts
    // Opening a FIFO for reading normally blocks until a writer comes, and there is none here, so
    // a plain open would hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    EXPECT_EQ(files::readRegular(dir / "fifo.json"), std::nullopt);  // and returns at once
    EXPECT_EQ(files::readRegular(dir.path()), std::nullopt);
    EXPECT_EQ(files::readRegular(dir / "none"), std::nullopt);
}

TEST(FileOps, MakeFolders_CreatesPrivateFoldersAndFailsOnAFileInTheWay) {
    StorageTestFolder dir;
    EXPECT_TRUE(files::makeFolders(dir / "a/b/c"));
    // The folders made on the way are private too, not just the last one.
    EXPECT_EQ(StorageTestFolder::mode(dir / "a"), 0700u);
    EXPECT_EQ(StorageTestFolder::mode(dir / "a/b/c"), 0700u);
    // A folder that already exists counts as success, so the call can be repeated.
    EXPECT_TRUE(files::makeFolders(dir / "a/b"));
    dir.write("file", "");
    EXPECT_FALSE(files::makeFolders(dir / "file"));
    EXPECT_FALSE(files::makeFolders(dir / "file/sub"));
}

TEST(FileOps, ListFolder_GivesTheSameSortedNamesWhateverOrderTheyWereMadeIn) {
    // File systems keep entries in creation order, reverse creation order or by hash;
    // two folders filled in opposite orders list alike on every one of them.
    const std::vector<std::string> sorted = {".hidden.json", "A.json", "api.json", "cli.json", "web.json", "z"};
    StorageTestFolder forward, backward;
    for (const auto& name : sorted) forward.write(name, "{}");
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) backward.write(*it, "{}");
    EXPECT_EQ(files::listFolder(forward.path()), sorted);
    EXPECT_EQ(files::listFolder(backward.path()), sorted);
    EXPECT_EQ(files::entryNames(backward.path()), sorted);
}

TEST(FileOps, IsJsonName_IsExactAndCaseSensitive) {
    // The suffix alone is enough; no name has to stand in front of it.
    EXPECT_TRUE(files::isJsonName(".json"));
    EXPECT_TRUE(files::isJsonName("a.json"));
    EXPECT_FALSE(files::isJsonName("a.JSON"));
    EXPECT_FALSE(files::isJsonName("a.jsonl"));
    EXPECT_FALSE(files::isJsonName("a.json.tmp"));
    EXPECT_FALSE(files::isJsonName("json"));
}

TEST(FileOps, Stamp_ChangesWhenAFileIsReplacedByAMove) {
    StorageTestFolder dir;
    auto file = dir.write("a.json", "{}");
    auto first = files::stampOf(file);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 2);
    EXPECT_EQ(files::stampOf(file), first);
    // Both files hold two bytes, so the size cannot tell them apart. After the move the name leads
    // to another inode, and that is what has to show in the stamp.
    auto other = dir.write("b.json", "{}");
    ::utimensat(AT_FDCWD, other.c_str(), nullptr, 0);
    fs::rename(other, file);
    auto second = files::stampOf(file);
    ASSERT_TRUE(second);
    EXPECT_NE(second->inode, first->inode);
    EXPECT_FALSE(files::stampOf(dir / "gone"));
}

TEST(FileOps, KeepUnreadable_KeepsTheFileItselfAndOnlyTheNewestCopy) {
    StorageTestFolder dir;
    // The explicit length keeps the null byte and the 0xFF behind it; without it the text would
    // end after `{broken`.
    const std::string bytes("{broken\0\xff", 9);
    auto file = dir.write("ledger.json", bytes);
    // Surroundings that put the clean-up to the test: an older copy of this file, which has to go,
    // a copy belonging to another file, which has to stay, and a folder whose name looks like a
    // copy.
    dir.write("ledger.json.unreadable-20200101-000000", "an older copy");
    dir.write("names.json.unreadable-20200101-000000", "another file's copy");
    fs::create_directories(dir / "ledger.json.unreadable-19990101-000000");  // not a copy: left alone
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    files::keepUnreadable(file);
    // The file stays at its own name until the write that replaces it.
    EXPECT_EQ(StorageTestFolder::read(file), bytes);
    std::vector<std::string> kept;
    for (const std::string& name : StorageTestFolder::names(dir.path()))
        if (name.rfind("ledger.json.unreadable-", 0) == 0 && !fs::is_directory(dir / name)) kept.push_back(name);
    ASSERT_EQ(kept.size(), 1u);
    // The stamp depends on the clock, so only the length of the name can be checked.
    EXPECT_EQ(kept[0].size(), std::string("ledger.json.unreadable-yyyyMMdd-HHmmss").size());
    EXPECT_NE(kept[0], "ledger.json.unreadable-20200101-000000");
    struct stat copy {};
    ASSERT_EQ(::stat((dir / kept[0]).c_str(), &copy), 0);
    // One inode under two names is a hard link: no bytes are copied, and the contents outlive the
    // later write that renames a new file over `ledger.json`.
    EXPECT_EQ(copy.st_ino, before.st_ino) << "the same file, not a copy of it";
    EXPECT_EQ(StorageTestFolder::read(dir / kept[0]), bytes);
    EXPECT_TRUE(fs::exists(dir / "names.json.unreadable-20200101-000000"));
    EXPECT_TRUE(fs::is_directory(dir / "ledger.json.unreadable-19990101-000000"));
}

TEST(FileOps, KeepUnreadable_NeverWritesThroughALinkAtTheKeptName) {
    StorageTestFolder dir;
    auto target = dir.write("target", "mine");
    auto file = dir.write("ledger.json", "{bad");
    // Every name the next few seconds could give the copy holds a planted link.
    for (int ahead = 0; ahead < 3; ++ahead) {
        // Builds the name in the local-time form of a kept copy, for the present second and the
        // two after it, so that the call meets a link even if the second changes in between.
        files::LocalTime t = files::localTime(static_cast<double>(std::time(nullptr) + ahead));
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                      t.second);
        fs::create_symlink(target, dir / (std::string("ledger.json.unreadable-") + stamp));
    }
    files::keepUnreadable(file);
    EXPECT_EQ(StorageTestFolder::read(target), "mine");
    // Three links were planted and one name may be left: a real entry with the bad bytes. Had the
    // call written through a link, `target` would have changed.
    std::size_t kept = 0;
    for (const std::string& name : StorageTestFolder::names(dir.path()))
        if (name.rfind("ledger.json.unreadable-", 0) == 0) {
            ++kept;
            EXPECT_FALSE(fs::is_symlink(dir / name)) << name;
            EXPECT_EQ(StorageTestFolder::read(dir / name), "{bad");
        }
    EXPECT_EQ(kept, 1u);
}

TEST(FileOps, KeepUnreadable_AHugeSparseFileTakesNoNewSpace) {
    StorageTestFolder dir;
    auto file = dir / "ledger.json";
    {
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // Sets the length to 2 GiB without writing any data, so the file is one hole that takes up
        // almost no blocks.
        ASSERT_EQ(::ftruncate(fd, 2LL << 30), 0);
        ::close(fd);
    }
    files::keepUnreadable(file);
    std::int64_t blocks = 0;
    for (const std::string& name : StorageTestFolder::names(dir.path())) {
        struct stat st {};
        ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
        // `st_blocks` counts units of 512 bytes actually allocated, whatever the length says. The
        // sum over all names has to stay below 1 MiB, which copying the 2 GiB out in full would
        // exceed.
        blocks += st.st_blocks;
    }
    EXPECT_LT(blocks * 512, 1 << 20);
}

}  // namespace
}  // namespace brindlecove
