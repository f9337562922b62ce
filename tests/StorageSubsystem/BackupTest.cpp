#include "StorageSubsystem/Backup.h"

#include <gtest/gtest.h>

#include <ctime>

#include "StorageTestFolder.h"

namespace brindlecove {
namespace {

namespace fs = std::filesystem;
using testing::StorageTestFolder;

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
    EXPECT_EQ(backupLocation("/data/hud/", localMorning()), fs::path("/data/hud.bak-2025-03-04-0907"));
    EXPECT_EQ(backupLocation("/", localMorning()), std::nullopt);
}

TEST(Backup, CopiesEverythingKeepingLinksAndModesAndOnlyOncePerName) {
    StorageTestFolder dir;
    dir.write("hud/state/ledger.json", "{}");
    dir.write("hud/sessions/a.json", "{\"a\":1}");
    fs::permissions(dir / "hud/sessions/a.json", fs::perms::owner_read);
    fs::create_symlink("/etc/hostname", dir / "hud/link");
    ASSERT_TRUE(backUpDataFolder(dir / "hud", localMorning()));
    fs::path copy = dir / "hud.bak-2025-03-04-0907";
    EXPECT_EQ(StorageTestFolder::read(copy / "state/ledger.json"), "{}");
    EXPECT_EQ(StorageTestFolder::mode(copy / "sessions/a.json"), 0400u);
    EXPECT_TRUE(fs::is_symlink(copy / "link"));
    EXPECT_EQ(fs::read_symlink(copy / "link"), fs::path("/etc/hostname"));
    // A second backup in the same minute finds the name taken and copies nothing.
    dir.write("hud/new.json", "{}");
    EXPECT_FALSE(backUpDataFolder(dir / "hud", localMorning()));
    EXPECT_FALSE(fs::exists(copy / "new.json"));
    EXPECT_FALSE(backUpDataFolder(dir / "missing", localMorning()));
}

}  // namespace
}  // namespace brindlecove
