/*
 * Makes real backups inside temporary folders and then looks at what lies on disk: the name given
 * to the copy, what it holds, what is left out of it and what remains after a failure. One fixed
 * local time feeds each call, so the expected folder name can be written out in full. The copy is
 * a sibling of the data folder, which is why several checks list the parent folder.
 */
#include "StorageSubsystem/Backup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "StorageTestFolder.h"

namespace brindlecove {
namespace {

namespace fs = std::filesystem;
using testing::StorageTestFolder;

// Built from local fields because the backup's name shows local time: the result ends in
// 2025-03-04-0907 in whatever time zone the test runs. Months count from 0, so 2 is March, and -1
// lets mktime work out daylight saving.
double localMorning() {
    std::tm tm{};
    tm.tm_year = 2025 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 4;
    tm.tm_hour = 9;
    tm.tm_min = 7;
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm));
}

TEST(Backup, LocationIsASiblingNamedAfterTheFolder) {
    EXPECT_EQ(backupLocation("/home/u/.claude/hud", localMorning()),
              fs::path("/home/u/.claude/hud.bak-2025-03-04-0907"));
    // A trailing slash must not put the copy inside the folder it copies. The root has no name to
    // add a suffix to, so it gets no location.
    EXPECT_EQ(backupLocation("/data/hud/", localMorning()), fs::path("/data/hud.bak-2025-03-04-0907"));
    EXPECT_EQ(backupLocation("/", localMorning()), std::nullopt);
}

TEST(Backup, CopiesEverythingKeepingLinksAndModesAndNeverOverAnEarlierOne) {
    StorageTestFolder dir;
    dir.write("hud/state/ledger.json", "{}");
    dir.write("hud/sessions/a.json", "{\"a\":1}");
    // Mode 0400 is unlike that of an ordinary new file, so finding it on the copy shows that the
    // mode was carried over.
    fs::permissions(dir / "hud/sessions/a.json", fs::perms::owner_read);
    fs::create_symlink("/etc/hostname", dir / "hud/link");
    ASSERT_TRUE(backUpDataFolder(dir / "hud", localMorning()).whole);
    fs::path copy = dir / "hud.bak-2025-03-04-0907";
    EXPECT_EQ(StorageTestFolder::read(copy / "state/ledger.json"), "{}");
    EXPECT_EQ(StorageTestFolder::mode(copy / "sessions/a.json"), 0400u);
    EXPECT_TRUE(fs::is_symlink(copy / "link"));
    EXPECT_EQ(fs::read_symlink(copy / "link"), fs::path("/etc/hostname"));
    EXPECT_EQ(StorageTestFolder::names(dir.path()), (std::vector<std::string>{"hud", "hud.bak-2025-03-04-0907"}))
        << "no temporary copy is left";
    // A second backup in the same minute finds the name taken: it cannot tell a whole copy
    // from one an earlier version cut short there, so it copies nothing and fails.
    dir.write("hud/new.json", "{}");
    BackupOutcome again = backUpDataFolder(dir / "hud", localMorning());
    EXPECT_FALSE(again.whole);
    EXPECT_NE(again.why.find("hud.bak-2025-03-04-0907 is already there"), std::string::npos) << again.why;
    EXPECT_FALSE(fs::exists(copy / "new.json"));
    EXPECT_TRUE(backUpDataFolder(dir / "missing", localMorning()).whole) << "nothing to keep";
}

TEST(Backup, SocketsFifosAndTheLockFileAreLeftOutInsteadOfStoppingTheCopy) {
    StorageTestFolder dir;
    dir.write("hud/state/window.json", "{}");
    dir.write("hud/.lock", "");
    dir.write("hud/z-after.json", "{}");
    // Opening a fifo to read waits for a writer, so a copy that tried would hang here. The second
    // one ends in .json to show that the kind of file decides, not its name.
    ASSERT_EQ(::mkfifo((dir / "hud/pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "hud/state/pipe.json").c_str(), 0600), 0);
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = (dir / "hud/sock").string();
    // The strict comparison leaves room for the ending zero that strcpy writes.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    ASSERT_TRUE(backUpDataFolder(dir / "hud", localMorning()).whole);
    fs::path copy = dir / "hud.bak-2025-03-04-0907";
    EXPECT_EQ(StorageTestFolder::names(copy), (std::vector<std::string>{"state", "z-after.json"}));
    EXPECT_EQ(StorageTestFolder::names(copy / "state"), (std::vector<std::string>{"window.json"}));
    ::close(sock);
}

TEST(Backup, ACopyThatFailsPartWayLeavesNoBackupAndRemovesItsPart) {
    StorageTestFolder dir;
    dir.write("hud/state/window.json", "{}");
    // A path that fits below the data folder but not below the longer name of its copy.
    fs::path deep = dir / "hud";
    while (deep.string().size() < 4000) deep /= std::string(200, 'd');
    deep /= std::string(4090 - deep.string().size(), 'e');
    fs::create_directories(deep);
    // The copy's name adds 20 characters (.bak-2025-03-04-0907) to each path, which takes the
    // deepest one past the 4096 bytes Linux allows.
    BackupOutcome outcome = backUpDataFolder(dir / "hud", localMorning());
    EXPECT_FALSE(outcome.whole);
    EXPECT_FALSE(outcome.why.empty());
    EXPECT_EQ(StorageTestFolder::names(dir.path()), std::vector<std::string>{"hud"});

    // A part an earlier run was killed in the middle of is removed once it is a minute old.
    fs::create_directories(dir / ".hud.bak-2025-03-04-0800.part-Ab12Cd/state");
    fs::create_directories(dir / ".hud.bak-2025-03-04-0906.part-Ef34Gh");
    // Dated 120 seconds back, beyond the one minute limit. This has to follow the creation of the
    // state folder inside, since adding an entry renews the parent's modification time.
    struct timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 120, 0}};
    ::utimensat(AT_FDCWD, (dir / ".hud.bak-2025-03-04-0800.part-Ab12Cd").c_str(), old, 0);
    // With the deep folders still there, the next backup would fail as the first did.
    fs::remove_all(dir / "hud" / std::string(200, 'd'));
    ASSERT_TRUE(backUpDataFolder(dir / "hud", localMorning()).whole);
    EXPECT_EQ(StorageTestFolder::names(dir.path()),
              (std::vector<std::string>{".hud.bak-2025-03-04-0906.part-Ef34Gh", "hud", "hud.bak-2025-03-04-0907"}))
        << "a young part may belong to a copy under way";
}

}  // namespace
}  // namespace brindlecove
