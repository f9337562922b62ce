/*
 * Opens the whole storage over a temporary data folder and checks the stores it hands out against
 * the files beneath them. Opening also migrates, so tests about older files write them first,
 * while tests about ordinary reading may write them afterwards. Most storages list their folders
 * afresh at each look; one test opens with a single listing and checks what that hides. The last
 * test forks real processes, because it is about two programs claiming the same folder.
 */
#include "StorageSubsystem/FileStorage.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "FileAdapter/FolderLock.h"

#include "StorageTestFolder.h"

namespace brindlecove {
namespace {

namespace fs = std::filesystem;
using testing::StorageTestFolder;

// Time stands still here, so a test can work out a dated file name from the same value the storage
// was given.
struct AtClock final : Clock {
    double at = 1714564800;  // 2024-05-01 12:00 UTC
    double now() const override { return at; }
};

// The order of the fields matters: paths is built from dir, so dir has to be declared before it.
struct FileStorageTest : ::testing::Test {
    StorageTestFolder dir;
    AtClock clock;
    // Home is a folder of its own inside the temporary one, so looking for agents' files does not
    // reach the real home of whoever runs the tests.
    Paths paths{dir / "hud", dir / "home"};

    // Each call goes through the full opening again on the same folder, so a second call in a test
    // stands for a restart of the program. The callback answers nothing for whatever it is asked.
    FileStorage open() {
        return FileStorage::migrate(
            paths, {"thistlemark"}, [](const std::string&) { return std::nullopt; }, clock);
    }
};

// All four older files must exist before open(), since the merge happens there. Each store is then
// asked for one fact that came from one file: the drawer's "b", for example, can only come from
// places.json.
TEST_F(FileStorageTest, Migrate_TheFirstLedgerStoresSeeTheMergedOlderFiles) {
    dir.write("hud/state/sessions.json", R"({"order":["a","b"]})");
    dir.write("hud/state/closed.json", R"({"saved":["a"],"discarded":[],"hidden":[]})");
    dir.write("hud/state/places.json", R"({"seeded":true,"drawer":["b"]})");
    dir.write("hud/projects.json", R"([{"name":"App","sessions":["a"]}])");
    FileStorage storage = open();
    EXPECT_EQ(storage.sessionsState()->load().order, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(storage.closedState()->load().saved, std::set<std::string>{"a"});
    EXPECT_EQ(storage.placesState()->load().members(PlaceID{"drawer"}), std::set<std::string>{"b"});
    EXPECT_EQ(storage.projects()->load().at(0).name, "App");
    // The older sessions file is kept as it was (the marker was missing, so the migration left it alone).
    EXPECT_EQ(StorageTestFolder::read(paths.sessionsState()), R"({"order":["a","b"]})");
}

TEST_F(FileStorageTest, LedgerStores_ShareOneStateAndSurviveARestart) {
    {
        // The inner block ends this storage before the next one opens, so what the second reads
        // must have come from disk and not from shared memory.
        FileStorage storage = open();
        auto closed = storage.closedState();
        closed->save(ClosedState({}, {"gone"}, {}));
        // Asked for anew, the store already shows what was saved through the earlier one, with no
        // reopening between.
        EXPECT_EQ(storage.closedState()->load().discarded, std::set<std::string>{"gone"});
        storage.projects()->save({Project{"Web", {"w1"}, std::string("/src/web"), {}}});
    }
    FileStorage again = open();
    EXPECT_EQ(again.closedState()->load().discarded, std::set<std::string>{"gone"});
    EXPECT_EQ(again.projects()->load().at(0).folder, "/src/web");
}

TEST_F(FileStorageTest, SingleFileStores_WriteWhereTheirFilesLie) {
    FileStorage storage = open();
    storage.names()->save({{"s1", "Fix the build"}});
    EXPECT_EQ(StorageTestFolder::read(paths.names()), R"({"s1":"Fix the build"})");
    WindowSettings window;
    window.width = 420;
    storage.window()->save(window);
    EXPECT_EQ(storage.window()->load().width, 420);
    VaultState vault;
    vault.releasing["s1"] = 1714564900;
    storage.vaultState()->save(vault);
    // Decoded straight from the file instead of loaded through the store, which proves that the
    // save reached this path.
    EXPECT_EQ(decodeStateText<VaultState>(StorageTestFolder::read(paths.vaultState()).value_or("")), vault);
}

TEST_F(FileStorageTest, SessionSources_ReadTheDataFoldersFiles) {
    FileStorage storage = open();
    dir.write("hud/sessions/s1.json", R"({"session_id":"s1","state":"working","since":5,"started":1})");
    dir.write("hud/history/e1.json", R"({"session_id":"e1","ended":9})");
    EXPECT_EQ(storage.live()->list().at(0).id(), "s1");
    // Endings are asked of the live source but answered from the history folder: e1 has no file
    // under sessions.
    EXPECT_EQ(storage.live()->endings({"e1"}).at(0).ended, 9);
    EXPECT_EQ(storage.history()->list().at(0).id(), "e1");
    storage.history()->remove("e1");
    EXPECT_FALSE(fs::exists(paths.history() / "e1.json"));
}

// Listed once for the run: every later look at the two folders sees the start's listing with what
// the start's tidying and the stores themselves changed since, and nothing anyone else made since.
namespace {

// The kernel change-notice instances this process holds open.
std::size_t inotifyInstances() {
    // Each inotify instance is an open descriptor whose link under /proc/self/fd reads
    // anon_inode:inotify, so counting those links counts the instances. If the folder cannot be
    // opened the count is 0, and a link that cannot be read gives an empty path, which does not
    // match.
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        if (fs::read_symlink(entry.path(), linkError).string() == "anon_inode:inotify") ++n;
    }
    return n;
}

}  // namespace

TEST_F(FileStorageTest, ListedOnce_TheStoresSeeTheStartsListingAndTheirOwnChanges) {
    auto record = [](const std::string& id) {
        return R"({"session_id":")" + id + R"(","state":"done","since":1,"started":1})";
    };
    dir.write("hud/sessions/a.json", record("a"));
    dir.write("hud/sessions/gone.json", record("gone"));
    dir.write("hud/sessions/.back.json.archived", record("back"));  // an archive cut short: comes back
    dir.write("hud/history/old.json", R"({"session_id":"old","ended":9})");
    dir.write("hud/history/older.json", R"({"session_id":"older","ended":8})");
    const fs::path leftover = dir.write("hud/history/.x.json.tmp-Ab12Cd", "{");
    // One second after the start of 1970, far before the test clock's 2024, so the leftover cannot
    // pass for a recent write.
    const timespec longAgo[2] = {{1, 0}, {1, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, leftover.c_str(), longAgo, 0), 0);

    // Taken before the storage opens, so the later check compares a difference and does not mind
    // instances the process already held.
    const std::size_t watchesBefore = inotifyInstances();
    FileStorage storage = FileStorage::migrate(
        paths, {"thistlemark"}, [](const std::string&) { return std::nullopt; }, clock, nullptr,
        FileStorage::Listings::once);
    EXPECT_FALSE(fs::exists(leftover));
    // Both late files come after the single listing was taken. This storage must not report them,
    // while the one opened at the end must.
    dir.write("hud/sessions/late.json", record("late"));
    dir.write("hud/history/late.json", R"({"session_id":"late","ended":10})");

    auto live = storage.live();
    auto history = storage.history();
    // Sorted because the order of the records is not what these checks are about. It takes live
    // and ended records alike, as both have id().
    auto ids = [](const auto& records) {
        std::vector<std::string> out;
        for (const auto& r : records) out.push_back(r.id());
        std::sort(out.begin(), out.end());
        return out;
    };
    using Names = std::vector<std::string>;
    // "a" and "gone" had plain files, "back" was restored from its .archived name at the start,
    // and "late" came too late to be listed.
    EXPECT_EQ(ids(live->listing().sessions), (Names{"a", "back", "gone"}));
    // Three ways out of a listing: archiving moves "a" from the live list to the history,
    // discarding drops "gone" without a history record, and removing takes "older" out of the
    // history.
    live->archive("a", 20);
    live->discard("gone");
    history->remove("older");
    // Even a relisting works from the start's listing here: it drops the two sessions that left
    // and still leaves out "late".
    EXPECT_EQ(ids(live->relisting().sessions), (Names{"back"}));
    // Nothing is kept to tell a later look what changed: each one is a whole answer.
    for (int look = 0; look < 2; ++look) {
        HistoryChanges changes = history->changes(false);
        EXPECT_TRUE(changes.whole);
        std::vector<Ended> ended;
        for (const auto& r : changes.records) ended.push_back(*r);
        EXPECT_EQ(ids(ended), (Names{"a", "old"}));
    }
    // Checked first because the names are read through these pointers below. The kept names must
    // follow the stores' own changes too, so a.json has moved from one list to the other.
    ASSERT_NE(live->listedNames(), nullptr);
    ASSERT_NE(history->listedNames(), nullptr);
    EXPECT_EQ(*live->listedNames(), (Names{"back.json"}));
    EXPECT_EQ(*history->listedNames(), (Names{"a.json", "old.json"}));
    // A run that looks once watches no folder for changes (closing a watch costs more than its look).
    EXPECT_EQ(inotifyInstances(), watchesBefore);

    // Listed each time (the program that runs on), the files made meanwhile are seen.
    FileStorage each = open();
    EXPECT_EQ(ids(each.live()->listing().sessions), (Names{"back", "late"}));
    EXPECT_EQ(ids(each.history()->list()), (Names{"a", "late", "old"}));
}

TEST_F(FileStorageTest, ArchiveStores_UseTheVaultTheShelfAndTheAgentsFoldersUnderHome) {
    FileStorage storage = open();
    // The session's id is enough to find the transcript: locate is not told the project folder it
    // lies in.
    auto source = dir.write("home/.claude/projects/-src-app/s1.jsonl", "{\"type\":\"user\"}\n");
    auto agents = storage.agents();
    EXPECT_EQ(agents->locate("s1", Agent::claude), source.string());
    EXPECT_TRUE(storage.transcripts()->store("s1", source.string()));
    EXPECT_TRUE(fs::exists(paths.vault() / "s1.jsonl"));
    // Only the path is compared, not whether a file exists there.
    EXPECT_EQ(storage.forever()->file("s1"), (paths.kept() / "s1.jsonl").string());
}

TEST_F(FileStorageTest, Folders_AreCreatedAndReturnedEvenWhenSomethingIsInTheWay) {
    fs::path missing = dir / "none/hud";
    FileStorage storage = FileStorage::migrate(Paths(missing, dir / "home"), {}, nullptr, clock);
    // Removing the tree after the opening makes the calls below create the folders themselves,
    // parents included.
    fs::remove_all(missing);
    EXPECT_EQ(storage.liveFolder(), missing / "sessions");
    EXPECT_TRUE(fs::is_directory(missing / "sessions"));
    EXPECT_EQ(storage.historyFolder(), missing / "history");
    EXPECT_EQ(storage.keptFolder(), missing / "kept");
    EXPECT_TRUE(fs::is_directory(missing / "kept"));
    // The kept folder must be open to its owner alone, mode 0700. The mask drops the set-id and
    // sticky bits, which are not part of this check.
    EXPECT_EQ(fs::status(missing / "kept").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(storage.logPage(), missing / "sessions.html");
    // Asking for the page gives its path and creates nothing.
    EXPECT_FALSE(fs::exists(missing / "sessions.html"));

    FileStorage blocked = open();
    dir.write("hud/sessions", "a file in the way");
    // With a plain file holding the name, no folder can be made: the caller still gets the path,
    // and the listing of names is empty instead of an error.
    EXPECT_EQ(blocked.liveFolder(), paths.sessions());
    EXPECT_EQ(blocked.fileNames().live, std::vector<std::string>{});
}

TEST_F(FileStorageTest, FileNamesHeartbeatAndTrace_LandInTheDataFolder) {
    FileStorage storage = open();
    dir.write("hud/sessions/b.json", "{}");
    dir.write("hud/sessions/a.json", "{}");
    dir.write("hud/history/c.json", "{}");
    // b.json was written before a.json, so this also checks that the names come back sorted.
    EXPECT_EQ(storage.fileNames(), (FileNames{{"a.json", "b.json"}, {"c.json"}}));
    storage.heartbeat("x");
    // A heartbeat replaces the one before it, so only this text is left in the file, while each
    // trace line is added after the last with a newline of its own.
    storage.heartbeat("2024-05-01 12:00:00 +0000");
    EXPECT_EQ(StorageTestFolder::read(paths.heartbeat()), "2024-05-01 12:00:00 +0000");
    storage.appendTrace(R"({"received":1})");
    storage.appendTrace(R"({"missed":{}})");
    auto month = paths.trace() / (TraceFile::monthName(clock.at) + ".jsonl");
    EXPECT_EQ(StorageTestFolder::read(month), "{\"received\":1}\n{\"missed\":{}}\n");
}


// Two processes started at the same instant on an older data folder, each taking the folder's lock
// and opening the storage (the backup and the merge) only when it holds it, 50 times: exactly one
// wins each time, and it is the one whose storage opened.
TEST_F(FileStorageTest, TwoClaimsAtOnce_ExactlyOneWinsAndOnlyItOpensTheStorage) {
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        const fs::path root = dir / ("round" + std::to_string(round));
        // Each round gets a data folder of its own, still in the older form, so there is a
        // migration to fight over every time.
        const Paths roundPaths{root / "hud", dir / "home"};
        dir.write("round" + std::to_string(round) + "/hud/state/sessions.json", R"({"order":["a"]})");
        // Nothing is written to start or release: closing the last write end makes a waiting read
        // return. That is why each child closes its own copies of those ends first, or it would
        // wait on itself for good. The tried pipe does carry a byte from each child.
        int start[2], tried[2], release[2];
        ASSERT_EQ(::pipe(start), 0);
        ASSERT_EQ(::pipe(tried), 0);
        ASSERT_EQ(::pipe(release), 0);
        pid_t children[2];
        // The children leave through _exit, which skips destructors and the test framework's own
        // ending, so a child does not tear down the fixture the parent is still using.
        for (pid_t& child : children) {
            child = ::fork();
            if (child == 0) {
                ::close(start[1]);
                ::close(tried[0]);
                ::close(release[1]);
                char go;
                (void)::read(start[0], &go, 1);  // both wait here until the parent lets them go
                // The lock comes before the opening. In the reverse order both children could back
                // up and merge the same folder at once.
                FolderLock lock = FolderLock::take(roundPaths.root());
                if (!lock.heldElsewhere()) {
                    FileStorage storage = FileStorage::migrate(roundPaths, {}, nullptr, clock);
                    (void)storage;
                    // Named after the process, so the parent can match the file with the id of the
                    // child that won.
                    dir.write("round" + std::to_string(round) + "/opened-" + std::to_string(::getpid()), "");
                }
                (void)::write(tried[1], "x", 1);
                // The winner keeps the lock until the parent has heard from both.
                (void)::read(release[0], &go, 1);
                ::_exit(lock.heldElsewhere() ? 3 : 0);
            }
        }
        ::close(tried[1]);
        ::close(start[0]);
        ::close(release[0]);
        ::close(start[1]);  // let them go (both reads see the end)
        char mark;
        // Both bytes must arrive before release is closed. The winner therefore still holds the
        // lock when the other child tries, and the loser cannot win simply by coming later.
        for (int i = 0; i < 2; ++i) EXPECT_EQ(::read(tried[0], &mark, 1), 1);
        ::close(tried[0]);
        ::close(release[1]);
        std::vector<pid_t> winners;
        int losers = 0;
        for (pid_t child : children) {
            int status = -1;
            ::waitpid(child, &status, 0);
            // A child killed by a signal has no exit code to read. Of those that exit, 0 means it
            // held the lock and 3 that the other did; another code counts as neither and fails the
            // checks below.
            ASSERT_TRUE(WIFEXITED(status));
            if (WEXITSTATUS(status) == 0) winners.push_back(child);
            if (WEXITSTATUS(status) == 3) ++losers;
        }
        // Stops the test unless there is exactly one winner, because winners[0] is read below.
        ASSERT_EQ(winners.size(), 1u);
        EXPECT_EQ(losers, 1);
        std::vector<std::string> opened, backups;
        for (const std::string& name : StorageTestFolder::names(root))
            if (name.rfind("opened-", 0) == 0) opened.push_back(name);
        for (const std::string& name : StorageTestFolder::names(root))
            if (name.rfind("hud.bak-", 0) == 0) backups.push_back(name);
        EXPECT_EQ(opened, std::vector<std::string>{"opened-" + std::to_string(winners[0])});
        // A single backup shows that the loser did not start a migration of its own, and the
        // ledger shows that the winner's merge was carried through.
        EXPECT_EQ(backups.size(), 1u);
        EXPECT_TRUE(fs::exists(roundPaths.ledger()));
    }
}

}  // namespace
}  // namespace brindlecove
