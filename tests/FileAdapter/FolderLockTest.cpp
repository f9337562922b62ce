/*
 * Checks a lock on a folder, taken through a ".lock" file inside it and kept for as long as the
 * owning object lives. The tests take it twice in one process, start a real child while it is
 * held, and block the lock file, to tell apart held, held elsewhere and unavailable.
 */
#include "FileAdapter/FolderLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "StorageSubsystem/StorageTestFolder.h"

// POSIX leaves it to the program to declare this variable; the spawn below passes it on as the
// child's environment.
extern char** environ;

namespace brindlecove {
namespace {

namespace fs = std::filesystem;
using testing::StorageTestFolder;

TEST(FolderLock, OneHolderAtATimeAndTheFolderIsMadePrivate) {
    StorageTestFolder dir;
    // Neither level exists yet, so take() has to make both before it can put the lock file there.
    const fs::path folder = dir / "new" / "hud";
    {
        FolderLock first = FolderLock::take(folder);
        EXPECT_EQ(first.state(), FolderLock::State::held);
        EXPECT_EQ(StorageTestFolder::mode(folder), 0700u);
        EXPECT_EQ(StorageTestFolder::mode(folder / ".lock"), 0600u);
        // Another open of the same file is another owner, in this process too.
        FolderLock second = FolderLock::take(folder);
        EXPECT_TRUE(second.heldElsewhere());
        // The moved-from object stays in scope until the closing brace and must not let go of the
        // lock.
        FolderLock moved = std::move(first);
        EXPECT_TRUE(FolderLock::take(folder).heldElsewhere()) << "moving keeps the lock";
    }
    EXPECT_EQ(FolderLock::take(folder).state(), FolderLock::State::held) << "released when its owner goes";
}

TEST(FolderLock, AChildStartedWhileItIsHeldDoesNotKeepIt) {
    StorageTestFolder dir;
    // Held in an optional so that reset() can release it while the child still runs.
    std::optional<FolderLock> lock = FolderLock::take(dir.path());
    ASSERT_EQ(lock->state(), FolderLock::State::held);
    pid_t child = 0;
    const char* argv[] = {"sleep", "30", nullptr};
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    lock.reset();
    EXPECT_EQ(FolderLock::take(dir.path()).state(), FolderLock::State::held)
        << "the child (still running) holds no copy of the lock";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST(FolderLock, NoLockFileToBeHadIsUnavailableNotHeldElsewhere) {
    StorageTestFolder dir;
    // A folder in the lock file's place.
    fs::create_directories(dir / "a" / ".lock");
    FolderLock folderInTheWay = FolderLock::take(dir / "a");
    EXPECT_EQ(folderInTheWay.state(), FolderLock::State::unavailable);
    EXPECT_FALSE(folderInTheWay.reason().empty());
    // A file where the data folder should be.
    dir.write("b", "");
    EXPECT_EQ(FolderLock::take(dir / "b").state(), FolderLock::State::unavailable);
    // A read-only folder without a lock file yet.
    if (::geteuid() != 0) {
        fs::create_directories(dir / "c");
        // The folder can be entered and listed, but no file can be made in it. Root is not bound
        // by these bits, hence the check on the user above.
        fs::permissions(dir / "c", fs::perms::owner_read | fs::perms::owner_exec);
        FolderLock readOnly = FolderLock::take(dir / "c");
        EXPECT_EQ(readOnly.state(), FolderLock::State::unavailable);
        fs::permissions(dir / "c", fs::perms::owner_all);
    }
}

}  // namespace
}  // namespace brindlecove
