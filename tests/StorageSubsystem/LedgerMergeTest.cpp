/*
 * Covers the step that joins the older separate state files into one ledger at start. The expected
 * order is migration of the defaults, then a backup of the data folder beside it, then the write
 * of the ledger, and no ledger is written if the backup fails. The tests plant older files, run
 * the migration or the merge alone, and look at the ledger, the backups and the state that a
 * ledger opened afterwards reports. A start whose backup failed still works from the merged state
 * in memory, and a later start tries again.
 */
#include "StorageSubsystem/LedgerMerge.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "StorageSubsystem/Backup.h"
#include "StorageSubsystem/LedgerFile.h"
#include "StorageTestFolder.h"
#include "support/StateWritesAtRest.h"

namespace brindlecove {
namespace {

namespace fs = std::filesystem;
using testing::StorageTestFolder;

// 2024-05-01 12:00:00 UTC.
constexpr double kNow = 1714564800;

// The data root is a subfolder, so a backup named "hud.bak-" plus a suffix becomes its sibling in
// the same temporary folder.
struct LedgerMergeTest : ::testing::Test {
    StorageTestFolder dir;
    Paths paths{dir / "hud", "/home/u"};

    // Lists the siblings of the data root that carry the backup prefix, so the number of backups
    // made can be counted.
    std::vector<std::string> backups() {
        std::vector<std::string> out;
        for (const auto& name : StorageTestFolder::names(dir.path()))
            if (name.rfind("hud.bak-", 0) == 0) out.push_back(name);
        return out;
    }
    // Writes one older file for each part of the ledger. The projects file lies in the data root,
    // the other three in the state folder.
    void plantOlderFiles() {
        dir.write("hud/state/sessions.json", R"({"order":["a","b"],"flagged":["b"]})");
        dir.write("hud/state/closed.json", R"({"saved":["c\/1"],"discarded":[],"hidden":["h"]})");
        dir.write("hud/state/places.json", R"({"seeded":true,"bin":["b"]})");
        dir.write("hud/projects.json", R"([{"name":"App","sessions":["a"],"folder":"/src/app"}])");
    }
};

TEST_F(LedgerMergeTest, NewInstallation_StateFilesMarkerBackupThenTheEmptyLedger) {
    // The reader knows neither domain, so the files are written with default values.
    auto migrated = MigratedFolder::migrate(
        paths, {"thistlemark", "dev.thistlemark"}, [](const std::string&) { return std::nullopt; }, kNow);
    // There is no places.json here: the migration does not write one, and the merge takes the
    // default for that part.
    EXPECT_EQ(StorageTestFolder::names(paths.state()),
              (std::vector<std::string>{".migrated-from-defaults", "closed.json", "ledger.json",
                                        "sessions.json", "window.json"}));
    EXPECT_EQ(
        StorageTestFolder::read(paths.ledger()),
        R"({"closed":{"discarded":[],"hidden":[],"saved":[]},"places":{"seeded":false},"projects":[],)"
        R"("sessions":{"flagged":[],"incinerated":[],"knownTitles":{},"order":[],"seen":{}},"version":1})");
    ASSERT_EQ(backups().size(), 1u);
    // The backup was taken before the ledger existed, after the migration's files.
    auto copy = dir.path() / backups()[0];
    EXPECT_TRUE(fs::exists(copy / "state/window.json"));
    EXPECT_FALSE(fs::exists(copy / "state/ledger.json"));
    EXPECT_EQ(LedgerFile::open(migrated)->state(), LedgerState{});
}

TEST_F(LedgerMergeTest, OlderFiles_AreJoinedAndTheFirstStoreSeesThem) {
    plantOlderFiles();
    dir.write("hud/state/.migrated-from-defaults", "");
    // The marker planted above keeps the migration of the defaults from running, so the result
    // comes from the older files alone.
    auto ledger = LedgerFile::open(MigratedFolder::migrate(paths, {}, nullptr, kNow));
    const LedgerState& s = ledger->state();
    EXPECT_EQ(s.version, 1);
    EXPECT_EQ(s.sessions.order, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ClosedInLedger(ledger).load(), ClosedState({"c/1"}, {}, {"h"}));
    EXPECT_EQ(PlacesInLedger(ledger).load(), PlacesState({{PlaceID{"bin"}, {"b"}}}, true));
    EXPECT_EQ(ProjectsInLedger(ledger).load().at(0).folder, "/src/app");
    // The older files are only read.
    EXPECT_EQ(StorageTestFolder::read(paths.placesState()), R"({"seeded":true,"bin":["b"]})");
}

TEST_F(LedgerMergeTest, Merged_AnUnreadablePartTakesItsDefaultAlone) {
    plantOlderFiles();
    // Only this file is broken. The other three parts must still carry their planted values, so
    // one bad file does not cost the whole merge.
    dir.write("hud/state/closed.json", "{broken");
    LedgerState s = LedgerMerge::merged(paths);
    EXPECT_EQ(s.closed, ClosedState{});
    EXPECT_EQ(s.sessions.flagged, std::set<std::string>{"b"});
    EXPECT_TRUE(s.places.seeded);
    EXPECT_EQ(s.projects.size(), 1u);
}

TEST_F(LedgerMergeTest, ExistingLedger_ReadableOrNot_NothingIsCopiedOrWritten) {
    plantOlderFiles();
    // Even an unreadable ledger counts as present. Merging over it would replace bytes that may
    // still be worth recovering, so neither a backup nor a write may happen.
    dir.write("hud/state/ledger.json", "not json");
    LedgerMerge::runIfNeeded(paths, kNow);
    EXPECT_TRUE(backups().empty());
    EXPECT_EQ(StorageTestFolder::read(paths.ledger()), "not json");
}

TEST_F(LedgerMergeTest, BackupNameTaken_NoMergeAndTheLedgerStaysAbsentUntilALaterStart) {
    plantOlderFiles();
    // A copy cut short under the backup's own name, as an earlier version could leave it.
    auto name = backupLocation(paths.root(), kNow)->filename().string();
    dir.write(name + "/state/sessions.json", "{");
    ::testing::internal::CaptureStderr();
    auto migrated = MigratedFolder::migrate(paths, {}, nullptr, kNow);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(paths.ledger()));
    EXPECT_NE(said.find("could not be backed up"), std::string::npos) << said;
    // One newline means that the failure is reported as a single line.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    // Meanwhile the program sees the merged state, and its changes stay in memory only.
    testing::StateWritesAtRest writes;
    ::testing::internal::CaptureStderr();
    auto ledger = LedgerFile::open(migrated);
    EXPECT_EQ(ledger->state().sessions.order, (std::vector<std::string>{"a", "b"}));
    SessionsState changed = ledger->state().sessions;
    changed.order.push_back("c");
    // The save has an effect in memory, where the order grows from two ids to three, but no ledger
    // may appear, since that would make the next start skip the merge.
    SessionsInLedger(ledger).save(changed);
    EXPECT_EQ(SessionsInLedger(ledger).load().order.size(), 3u);
    EXPECT_FALSE(fs::exists(paths.ledger()));
    EXPECT_TRUE(writes->anyFailed()) << "a save that was needed did not happen";
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("state/ledger.json"), std::string::npos);
    writes->reset();
    // Drops the in-memory state, and the added "c" with it, before the next start.
    ledger.reset();

    // A start a minute later backs up under a new name, and merges.
    auto later = MigratedFolder::migrate(paths, {}, nullptr, kNow + 60);
    EXPECT_FALSE(later.mergePending());
    // One is the planted incomplete copy, the other the new backup. The first is not reused or
    // removed.
    ASSERT_EQ(backups().size(), 2u);
    // The order is back to "a" and "b", because the older files are merged afresh and "c" was
    // never on disk.
    EXPECT_EQ(LedgerFile::open(later)->state().sessions.order, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(fs::exists(paths.ledger()));
}

TEST_F(LedgerMergeTest, FifoInTheDataFolder_IsLeftOutAndTheMergeGoesOn) {
    plantOlderFiles();
    // Opening a FIFO for reading normally blocks until a writer appears, so a backup that tried to
    // copy it could hang the start.
    ASSERT_EQ(::mkfifo((dir / "hud/sessions-pipe").c_str(), 0600), 0);
    // The result is true when the merge went through, even though an entry was left out of the
    // backup.
    EXPECT_TRUE(LedgerMerge::runIfNeeded(paths, kNow));
    ASSERT_EQ(backups().size(), 1u);
    EXPECT_TRUE(fs::exists(dir.path() / backups()[0] / "projects.json"));
    EXPECT_FALSE(fs::exists(dir.path() / backups()[0] / "sessions-pipe"));
    EXPECT_TRUE(fs::exists(paths.ledger()));
}

}  // namespace
}  // namespace brindlecove
