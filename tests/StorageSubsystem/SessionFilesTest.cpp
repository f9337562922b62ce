#include "StorageSubsystem/SessionFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "FileAdapter/JsonFile.h"
#include "Kernel/DiskSync.h"
#include "support/ManualExecutor.h"
#include "StorageTestFolder.h"
#include "support/NoFreeDescriptors.h"
#include "support/StateWritesAtRest.h"

namespace brindlecove {
namespace {

namespace fs = std::filesystem;
using testing::StorageTestFolder;
using testing::NoFreeDescriptors;

constexpr const char* kWaiting =
    R"({"session_id":"s1","cwd":"/Users/dana/src/app","tty":"/dev/ttys003","terminal":"Apple_Terminal",)"
    R"("pid":48213,"state":"waiting","detail":"permission","since":1714564812.25,"started":1714564500,)"
    R"("agent":"claude","hook_event_name":"Notification","notification_type":"permission_prompt","x":{"n":[1,true]}})";

struct SessionFilesTest : ::testing::Test {
    StorageTestFolder dir;
    ParsedFiles cache;
    SessionFiles files{Paths(dir.path(), "/home/u"), cache};

    fs::path live(const std::string& name) { return dir / ("sessions/" + name); }
    fs::path ended(const std::string& name) { return dir / ("history/" + name); }
    Json jsonAt(const fs::path& p) {
        return parseJson(StorageTestFolder::read(p).value_or("")).valueOr(Json());
    }
};

TEST_F(SessionFilesTest, List_KeepsDecodableJsonFilesOnly) {
    dir.write("sessions/s1.json", kWaiting);
    dir.write("sessions/half.json", R"({"session_id":"h","state":"wor)");
    dir.write("sessions/no-started.json", R"({"session_id":"n","state":"done","since":1})");
    dir.write("sessions/upper.JSON", kWaiting);
    dir.write("sessions/lines.jsonl", kWaiting);
    fs::create_directories(live("folder.json"));
    auto sessions = files.list();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].id(), "s1");
    EXPECT_EQ(sessions[0].detail, "permission");
}

// A record is its file's session only; what is there but cannot be read is reported by name,
// so the features can tell a file cut short from a session that ended.
TEST_F(SessionFilesTest, Listing_GivesStampsAndTheNamesOfFilesThatDoNotDecode) {
    dir.write("sessions/s1.json", kWaiting);
    dir.write("sessions/cut.json", std::string(kWaiting).substr(0, 40));
    dir.write("sessions/a copy.json", kWaiting);  // says it is s1
    dir.write("sessions/b.json", R"({"session_id":"s1","state":"done","since":1,"started":1})");
    dir.write("sessions/lines.jsonl", kWaiting);
    SessionListing listing = files.listing();
    EXPECT_TRUE(listing.complete);
    ASSERT_EQ(listing.sessions.size(), 1u);
    EXPECT_EQ(listing.sessions[0].id(), "s1");
    ASSERT_EQ(listing.stamps.size(), 1u);
    auto st = files::stampOf(live("s1.json"));
    ASSERT_TRUE(st);
    EXPECT_EQ(listing.stamps[0], (SessionStamp{st->inode, st->size, st->sec, st->nsec}));
    std::vector<std::string> unreadable = listing.unreadable;
    std::sort(unreadable.begin(), unreadable.end());
    EXPECT_EQ(unreadable, (std::vector<std::string>{"a copy", "b", "cut"}));
    EXPECT_EQ(files.list().size(), 1u);
}

// The reload right after a sweep takes the sweep's reading of every file whose stamp is
// unchanged; a listing always reads afresh.
TEST_F(SessionFilesTest, Relisting_ReadsOnlyFilesWhoseStampChanged) {
    const std::string done = R"({"session_id":"s1","state":"done","since":1,"started":1})";
    const std::string work = R"({"session_id":"s1","state":"work","since":1,"started":1})";
    const fs::path path = dir.write("sessions/s1.json", done);
    dir.write("sessions/s2.json", R"({"session_id":"s2","state":"done","since":1,"started":1})");
    ASSERT_EQ(files.listing().sessions.size(), 2u);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    // Same inode, size and modification time: taken from the last reading.
    dir.write("sessions/s1.json", work);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    SessionListing again = files.relisting();
    ASSERT_EQ(again.sessions.size(), 2u);
    EXPECT_EQ(again.sessions[0].state, "done");
    EXPECT_EQ(files.listing().sessions[0].state, "work");

    // A new file (a new inode), a removed one and a new name are all seen.
    fs::remove(live("s2.json"));
    dir.write("sessions/s3.json", R"({"session_id":"s3","state":"done","since":1,"started":1})");
    const fs::path tmp = dir.write("sessions/tmp", done);
    fs::rename(tmp, path);
    SessionListing after = files.relisting();
    ASSERT_EQ(after.sessions.size(), 2u);
    EXPECT_EQ(after.sessions[0].state, "done");
    EXPECT_EQ(after.sessions[1].id(), "s3");
    auto st = files::stampOf(path);
    ASSERT_TRUE(st);
    EXPECT_EQ(after.stamps[0], (SessionStamp{st->inode, st->size, st->sec, st->nsec}));
}

// A settle hands its record to the next relisting: the file it wrote is not read again, and the
// record and stamp are those a reading of that file gives.
TEST_F(SessionFilesTest, Relisting_TakesTheSettledRecordFromTheSettle) {
    dir.write("sessions/s1.json", kWaiting);
    dir.write("sessions/s2.json", R"({"session_id":"s2","state":"done","since":1,"started":1})");
    ASSERT_EQ(files.listing().sessions.size(), 2u);
    ASSERT_TRUE(files.settle("s1", 1714570000.5, "done"));
    SessionFiles other(Paths(dir.path(), "/home/u"), cache);
    const SessionListing read = other.listing();

    // Rewritten in place with the same size and times: only a reading of the file would see it.
    const fs::path path = live("s1.json");
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    std::string text = StorageTestFolder::read(path).value();
    const std::size_t at = text.find(R"("state":"done")");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 14, R"("state":"dead")");
    dir.write("sessions/s1.json", text);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    const SessionListing again = files.relisting();
    EXPECT_EQ(again.sessions, read.sessions);
    EXPECT_EQ(again.stamps, read.stamps);
    EXPECT_EQ(other.listing().sessions.at(0).state, "dead");
}

// With nothing changed in the folder since a listing that opened every file, a relisting gives
// that listing's answer again, its unreadable names and order included; a settle since makes
// the next one look at the files.
TEST_F(SessionFilesTest, Relisting_OfAnUnchangedFolderGivesTheLastAnswerAgain) {
    dir.write("sessions/s1.json", kWaiting);
    dir.write("sessions/cut.json", std::string(kWaiting).substr(0, 40));
    dir.write("sessions/b.json", R"({"session_id":"s1","state":"done","since":1,"started":1})");
    for (const char* id : {"s3", "s2", "s4"})
        dir.write(std::string("sessions/") + id + ".json",
                  std::string(R"({"session_id":")") + id + R"(","state":"done","since":1,"started":1})");
    const SessionListing first = files.listing();
    ASSERT_EQ(first.sessions.size(), 4u);
    for (int i = 0; i < 2; ++i) {
        const SessionListing again = files.relisting();
        EXPECT_TRUE(again.complete);
        EXPECT_EQ(again.sessions, first.sessions);
        EXPECT_EQ(again.stamps, first.stamps);
        EXPECT_EQ(again.unreadable, first.unreadable);
    }

    ASSERT_TRUE(files.settle("s2", 1714570000.5, "waiting"));
    const SessionListing settled = files.relisting();
    ASSERT_EQ(settled.sessions.size(), 4u);
    for (std::size_t i = 0; i < settled.sessions.size(); ++i) {
        EXPECT_EQ(settled.sessions[i].id(), first.sessions[i].id());
        EXPECT_EQ(settled.sessions[i].state, settled.sessions[i].id() == "s2" ? "waiting" : first.sessions[i].state);
    }
    EXPECT_EQ(files.relisting().sessions, settled.sessions);
}

// The sweep's listing takes the folder's names from the last listing and the entries the kernel
// told changed since: after each kind of change it gives what a listing of the folder gives.
TEST_F(SessionFilesTest, SweepListing_SeesEachKindOfChangeAsAListingWould) {
    auto record = [](const std::string& id, const std::string& state) {
        return R"({"session_id":")" + id + R"(","state":")" + state + R"(","since":1,"started":1})";
    };
    for (const char* id : {"a", "b", "c", "d"}) dir.write(std::string("sessions/") + id + ".json", record(id, "done"));
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"nothing", [] {}},
        {"a new file", [&] { dir.write("sessions/e.json", record("e", "done")); }},
        {"a file removed", [&] { fs::remove(live("b.json")); }},
        {"rewritten in place", [&] { dir.write("sessions/c.json", record("c", "working")); }},
        {"a new file renamed over one",
         [&] {
             dir.write("sessions/.c.json-tmp", record("c", "waiting"));
             fs::rename(live(".c.json-tmp"), live("c.json"));
         }},
        {"renamed to another session's name", [&] { fs::rename(live("a.json"), live("b.json")); }},
        {"renamed away from a session's name", [&] { fs::rename(live("d.json"), live("d.old")); }},
        {"a folder under a session's name", [&] { fs::create_directories(live("f.json")); }},
        {"made and removed in between", [&] {
             dir.write("sessions/g.json", record("g", "done"));
             fs::remove(live("g.json"));
         }},
        {"cut short", [&] { dir.write("sessions/e.json", record("e", "done").substr(0, 10)); }},
    };
    ASSERT_EQ(files.listing().sessions.size(), 4u);
    for (const auto& [what, change] : changes) {
        change();
        const SessionListing swept = files.sweepListing();
        ParsedFiles otherCache;
        const SessionListing listed = SessionFiles(Paths(dir.path(), "/home/u"), otherCache).listing();
        EXPECT_TRUE(swept.complete) << what;
        EXPECT_EQ(swept.sessions, listed.sessions) << what;
        EXPECT_EQ(swept.stamps, listed.stamps) << what;
        EXPECT_EQ(swept.unreadable, listed.unreadable) << what;
        EXPECT_EQ(files.relisting().sessions, listed.sessions) << what;
    }
}

TEST_F(SessionFilesTest, Listing_OnlyAMissingFolderIsEmpty) {
    EXPECT_TRUE(files.listing().complete);
    dir.write("sessions/s1.json", kWaiting);
    dir.write("history/s1.json", R"({"session_id":"s1","ended":5})");
    HistoryFiles history(Paths(dir.path(), "/home/u"), cache);
    {
        NoFreeDescriptors none;
        EXPECT_FALSE(files.listing().complete);
        EXPECT_FALSE(history.listing().complete);
    }
    EXPECT_TRUE(files.listing().complete);
    EXPECT_EQ(history.listing().records.size(), 1u);
}

TEST_F(SessionFilesTest, History_LeavesOutARecordThatNamesAnotherId) {
    HistoryFiles history(Paths(dir.path(), "/home/u"), cache);
    dir.write("history/b.json", R"({"session_id":"b","ended":1})");
    dir.write("history/a.json", R"({"session_id":"b","ended":2})");
    dir.write("history/b copy.json", R"({"session_id":"b","ended":3})");
    auto listed = history.list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].ended, 1);
}

// The hook rewrites a file after the sweep read it: its newer state wins over the settle.
TEST_F(SessionFilesTest, Settle_LeavesAFileThatChangedSinceTheSweepAlone) {
    dir.write("sessions/s1.json", kWaiting);
    const SessionStamp judged = files.listing().stamps.at(0);
    const std::string newer =
        R"({"session_id":"s1","state":"working","since":1714564900,"started":1714564500,"pid":48213})";
    dir.write("sessions/s1.json", newer);
    EXPECT_FALSE(files.settle("s1", 1714570000, "done", judged));
    EXPECT_EQ(StorageTestFolder::read(live("s1.json")), newer);

    const SessionStamp current = files.listing().stamps.at(0);
    auto settled = files.settle("s1", 1714570000, "done", current);
    ASSERT_TRUE(settled);
    EXPECT_EQ(jsonAt(live("s1.json"))["state"], "done");
    EXPECT_EQ(StorageTestFolder::names(dir / "sessions"), std::vector<std::string>{"s1.json"});
}

TEST_F(SessionFilesTest, List_ReadsLiveFilesAfreshAndOnAMissingFolderIsEmpty) {
    EXPECT_TRUE(files.list().empty());
    EXPECT_FALSE(fs::exists(dir / "sessions"));
    dir.write("sessions/s1.json", kWaiting);
    EXPECT_EQ(files.list().at(0).state, "waiting");
    dir.write("sessions/s1.json", R"({"session_id":"s1","state":"done","since":2,"started":1})");
    EXPECT_EQ(files.list().at(0).state, "done");
    EXPECT_EQ(cache.size(), 0u);
}

TEST_F(SessionFilesTest, Settle_RewritesStateDetailAndTimesKeepingEveryOtherKey) {
    dir.write("sessions/s1.json", kWaiting);
    auto settled = files.settle("s1", 1714570000.5, "done");
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->state, "done");
    Json after = jsonAt(live("s1.json"));
    EXPECT_EQ(after["state"], "done");
    EXPECT_EQ(after["detail"], "");
    EXPECT_EQ(after["since"], 1714570000.5);
    EXPECT_EQ(after["updated"], 1714570000.5);
    EXPECT_EQ(after["notification_type"], "permission_prompt");
    EXPECT_EQ(after["x"], parseJson(R"({"n":[1,true]})").value());
    EXPECT_EQ(after["pid"], 48213);
    EXPECT_NE(StorageTestFolder::read(live("s1.json"))->find(R"("\/Users\/dana\/src\/app")"),
              std::string::npos);
    EXPECT_EQ(StorageTestFolder::names(dir / "sessions"), std::vector<std::string>{"s1.json"});
}

TEST_F(SessionFilesTest, Settle_LeavesWhatItCannotReadAlone) {
    EXPECT_FALSE(files.settle("missing", 1, "done"));
    EXPECT_FALSE(fs::exists(live("missing.json")));
    dir.write("sessions/arr.json", "[1,2]");
    EXPECT_FALSE(files.settle("arr", 1, "done"));
    EXPECT_EQ(StorageTestFolder::read(live("arr.json")), "[1,2]");
    // A file that lacks a required key is rewritten all the same, but gives no record.
    dir.write("sessions/partial.json", R"({"session_id":"partial","state":"working"})");
    EXPECT_FALSE(files.settle("partial", 5, "done"));
    EXPECT_EQ(jsonAt(live("partial.json"))["state"], "done");
}

TEST_F(SessionFilesTest, Archive_WritesHistoryWithTheEndingThenRemovesTheLiveFile) {
    dir.write("sessions/s1.json",
              R"({"session_id":"s1","state":"done","since":1,"started":1,"end_reason":"clear"})");
    dir.write("history/s1.json", "old");
    files.archive("s1", 1714570000);
    diskSync::wait();  // the live file goes once the history copy is synced
    EXPECT_FALSE(fs::exists(live("s1.json")));
    Json history = jsonAt(ended("s1.json"));
    EXPECT_EQ(history["ended"], 1714570000);
    EXPECT_EQ(history["end_reason"], "process_gone");
    EXPECT_EQ(history["session_id"], "s1");
    EXPECT_EQ(StorageTestFolder::mode(ended("s1.json")), 0600u);
    EXPECT_EQ(StorageTestFolder::names(dir / "history"), std::vector<std::string>{"s1.json"});
}

// An archive hands the history record it wrote to the next looks at the history (the closed
// list's and the session list's): the file is not read for them, and they give what a reading of
// it gives.
TEST_F(SessionFilesTest, Archive_HandsItsHistoryRecordToTheNextLooks) {
    HistoryFiles history(Paths(dir.path(), "/home/u"), cache);
    dir.write("history/old.json", R"({"session_id":"old","ended":3})");
    ASSERT_EQ(history.changes(false).records.size(), 1u);
    dir.write("sessions/s1.json", R"({"session_id":"s1","state":"done","since":1,"started":1,"cwd":"/w"})");
    files.archive("s1", 1714570000);
    diskSync::wait();
    ParsedFiles otherCache;
    const std::vector<Ended> read = HistoryFiles(Paths(dir.path(), "/home/u"), otherCache).list();
    const std::vector<Ending> readEndings =
        SessionFiles(Paths(dir.path(), "/home/u"), otherCache).endings({"s1"});

    // Rewritten in place with the same size and times: only a reading of the file would see it.
    const fs::path path = ended("s1.json");
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    std::string text = StorageTestFolder::read(path).value();
    const std::size_t at = text.find(R"("\/w")");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 5, R"("\/x")");
    dir.write("history/s1.json", text);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    const HistoryChanges changes = history.changes(false);
    ASSERT_EQ(changes.records.size(), 1u);
    const auto s1 = std::find_if(read.begin(), read.end(), [](const Ended& e) { return e.id() == "s1"; });
    ASSERT_NE(s1, read.end());
    EXPECT_EQ(*changes.records[0], *s1);
    EXPECT_EQ(changes.records[0]->cwd, "/w");
    const std::vector<Ending> endings = files.endings({"s1"});
    ASSERT_EQ(endings.size(), 1u);
    ASSERT_EQ(readEndings.size(), 1u);
    EXPECT_EQ(endings[0].cwd, readEndings[0].cwd);
    EXPECT_EQ(endings[0].ended, readEndings[0].ended);
    // Handed on once: a later change of the file is read.
    dir.write("history/s1.json", R"({"session_id":"s1","ended":9})");
    EXPECT_EQ(history.changes(false).records.at(0)->ended, 9);
}

TEST_F(SessionFilesTest, Archive_ManyInOneBatchShareOneSyncOffTheCallersThread) {
    ManualExecutor syncs;
    diskSync::useExecutor(&syncs);
    for (const char* id : {"a", "b", "c", "d"})
        dir.write(std::string("sessions/") + id + ".json",
                  std::string(R"({"session_id":")") + id + R"(","state":"done","since":1,"started":1})");
    for (const char* id : {"a", "b", "c"}) files.archive(id, 5);
    files.archive("a", 6);  // again: its live file is gone already, nothing more
    // The copies are there at once and the live files are out of the listing; nothing was synced.
    EXPECT_EQ(StorageTestFolder::names(dir / "history"), (std::vector<std::string>{"a.json", "b.json", "c.json"}));
    EXPECT_EQ(jsonAt(ended("a.json"))["ended"], 5);
    auto listed = files.list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].session_id, "d");
    EXPECT_EQ(StorageTestFolder::names(dir / "sessions").size(), 4u);  // d and three moved aside
    // A session resumed under an archived id before the sync writes a new live file: listed at once.
    dir.write("sessions/a.json", R"({"session_id":"a","state":"working","since":8,"started":8})");
    EXPECT_EQ(files.list().size(), 2u);
    // One sync job for the whole batch, which then removes what was moved aside, and only that.
    EXPECT_EQ(syncs.runPending(), 1u);
    EXPECT_EQ(StorageTestFolder::names(dir / "sessions"), (std::vector<std::string>{"a.json", "d.json"}));
    diskSync::useExecutor(nullptr);
}

// The store's owner may remove the data folder once the store is gone: nothing queued by the
// store changes the folder after that (a removal racing the owner's would fail it).
TEST_F(SessionFilesTest, Archive_TheStoreSettlesWhatItMovedAsideBeforeItGoes) {
    ManualExecutor syncs;
    diskSync::useExecutor(&syncs);
    for (const char* id : {"a", "b"})
        dir.write(std::string("sessions/") + id + ".json",
                  std::string(R"({"session_id":")") + id + R"(","state":"done","since":1,"started":1})");
    {
        SessionFiles store(Paths(dir.path(), "/home/u"), cache);
        store.archive("a", 5);
        store.archive("b", 5);
        EXPECT_EQ(StorageTestFolder::names(dir / "sessions").size(), 2u);  // both moved aside
    }
    EXPECT_TRUE(StorageTestFolder::names(dir / "sessions").empty()) << "settled as the store went";
    EXPECT_EQ(StorageTestFolder::names(dir / "history"), (std::vector<std::string>{"a.json", "b.json"}));
    dir.write("sessions/.a.json.archived", "a later file of the same name");
    EXPECT_EQ(syncs.runPending(), 1u);  // the queued job finds nothing left to do
    EXPECT_EQ(StorageTestFolder::names(dir / "sessions"), std::vector<std::string>{".a.json.archived"});
    diskSync::useExecutor(nullptr);
}

// A crash or power loss after an archive moved the live file aside, before its batch was
// synced: at the next start the session is live again unless its history copy is whole.
TEST_F(SessionFilesTest, RecoverArchived_BringsBackWhatHasNoWholeHistoryCopy) {
    const std::string record = R"({"session_id":"ID","state":"done","since":1,"started":1})";
    auto recordOf = [&](const std::string& id) {
        std::string r = record;
        return r.replace(r.find("ID"), 2, id);
    };
    struct Case {
        const char* id;
        const char* history;  // nullptr: no history copy
        bool liveAgain;
    };
    const Case cases[] = {
        {"gone", nullptr, true},
        {"empty", "", true},
        {"cut", "{\"session_id\":\"cut\",", true},
        {"whole", R"({"session_id":"whole","ended":2})", false},
    };
    for (const Case& c : cases) {
        dir.write(std::string("sessions/.") + c.id + ".json.archived", recordOf(c.id));
        if (c.history) dir.write(std::string("history/") + c.id + ".json", c.history);
    }
    // Live again under its id meanwhile: that file stays as it is.
    dir.write("sessions/.again.json.archived", recordOf("again"));
    dir.write("sessions/again.json", R"({"session_id":"again","state":"working","since":5,"started":5})");

    SessionFiles::recoverArchived(Paths(dir.path(), "/home/u"));
    for (const Case& c : cases) {
        EXPECT_EQ(fs::exists(live(std::string(c.id) + ".json")), c.liveAgain) << c.id;
        EXPECT_FALSE(fs::exists(live(std::string(".") + c.id + ".json.archived"))) << c.id;
    }
    EXPECT_EQ(jsonAt(live("gone.json"))["session_id"], "gone");
    EXPECT_EQ(jsonAt(live("again.json"))["state"], "working");
    EXPECT_FALSE(fs::exists(live(".again.json.archived")));
}

TEST_F(SessionFilesTest, Archive_NeverRemovesALiveFileItCouldNotReadAndCopy) {
    dir.write("sessions/bad.json", "not json");
    dir.write("sessions/arr.json", "[]");
    dir.write("sessions/cut.json", std::string(kWaiting).substr(0, 40));
    for (const char* id : {"bad", "arr", "cut"}) files.archive(id, 1);
    EXPECT_EQ(StorageTestFolder::names(dir / "sessions"),
              (std::vector<std::string>{"arr.json", "bad.json", "cut.json"}));
    EXPECT_FALSE(fs::exists(dir / "history"));
}

TEST_F(SessionFilesTest, CutCharacters_AreReplacedSoTheSessionIsShownAndArchived) {
    // A label cut in the middle of a three-byte character, as a hook that truncates bytes writes it.
    std::string cut = R"({"session_id":"s1","state":"working","since":5,"started":1,"pid":1,"label":"Fix )"
                      "\xE2\x80"
                      R"("})";
    dir.write("sessions/s1.json", cut);
    auto sessions = files.list();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].label, "Fix \xEF\xBF\xBD");
    files.archive("s1", 9);
    diskSync::wait();  // the live file goes once the history copy is synced
    EXPECT_FALSE(fs::exists(live("s1.json")));
    HistoryFiles history(Paths(dir.path(), "/home/u"), cache);
    auto listed = history.list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].label, "Fix \xEF\xBF\xBD");
    EXPECT_EQ(files.endings({"s1"}).size(), 1u);

    // An ended file the hook moved over with a cut character reads the same way.
    dir.write("history/s2.json", R"({"session_id":"s2","ended":3,"label":")"
                                 "\xF0\x9F"
                                 R"("})");
    EXPECT_EQ(history.list().size(), 2u);
    EXPECT_EQ(files.endings({"s2"}).size(), 1u);
    // A key of the wrong type still makes the record unreadable.
    dir.write("sessions/s3.json", R"({"session_id":"s3","state":"working","since":"soon","started":1,"t":")"
                                  "\xE2"
                                  R"("})");
    EXPECT_EQ(files.list().size(), 0u);
}

TEST_F(SessionFilesTest, FilesAboveTheCapOrTooDeep_AreUnreadableAndNeverRead) {
    std::string big = R"({"session_id":"big","state":"working","since":5,"started":1,"pad":")" +
                      std::string(kSessionFileCap, 'x') + "\"}";
    std::string deep = R"({"session_id":"deep","state":"working","since":5,"started":1,"x":)" +
                       std::string(100000, '[') + std::string(100000, ']') + "}";
    std::string small = R"({"session_id":"ok","state":"working","since":5,"started":1})";
    for (const char* folder : {"sessions/", "history/"}) {
        dir.write(std::string(folder) + "big.json", big);
        dir.write(std::string(folder) + "deep.json", deep);
        dir.write(std::string(folder) + "ok.json", small);
    }
    auto sessions = files.list();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].id(), "ok");
    HistoryFiles history(Paths(dir.path(), "/home/u"), cache);
    ASSERT_EQ(history.list().size(), 1u);
    EXPECT_TRUE(files.endings({"big", "deep"}).empty());
    EXPECT_FALSE(files.settle("big", 1, "done"));
    EXPECT_EQ(StorageTestFolder::read(live("big.json")), big) << "left byte for byte";
    // Just within the cap still reads.
    std::string edge = R"({"session_id":"edge","state":"working","since":5,"started":1,"pad":")";
    edge += std::string(kSessionFileCap - edge.size() - 2, 'x') + "\"}";
    ASSERT_EQ(edge.size(), kSessionFileCap);
    dir.write("sessions/edge.json", edge);
    EXPECT_EQ(files.list().size(), 2u);
}

TEST_F(SessionFilesTest, Archive_KeepsTheLiveFileWhenHistoryCannotBeWrittenAndTellsItOnce) {
    testing::StateWritesAtRest writes;
    std::vector<StateWrites::Failure> told;
    writes->setListener([&](const StateWrites::Failure& f) { told.push_back(f); });
    std::string second = kWaiting;
    second.replace(second.find("\"s1\""), 4, "\"s2\"");
    dir.write("sessions/s1.json", kWaiting);
    dir.write("sessions/s2.json", second);
    dir.write("history", "a file in the way");
    files.archive("s1", 1);
    files.archive("s2", 1);
    files.archive("s1", 2);
    EXPECT_EQ(StorageTestFolder::read(live("s1.json")), kWaiting);
    EXPECT_EQ(StorageTestFolder::read(live("s2.json")), second);
    ASSERT_EQ(told.size(), 1u) << "one failure for the history folder, not one per session";
    EXPECT_EQ(told[0].file, ended("s1.json"));
    EXPECT_EQ(told[0].reason, "Not a directory");
    EXPECT_EQ(told[0].kind, StateWrites::Kind::archive);
    EXPECT_TRUE(writes->anyFailed());
    // Once a copy is written again, a new failure is told again.
    fs::remove(dir / "history");
    files.archive("s1", 3);
    EXPECT_FALSE(fs::exists(live("s1.json")));
    dir.write("history/s2.json", "");
    fs::permissions(dir / "history", fs::perms::owner_read | fs::perms::owner_exec);
    files.archive("s2", 4);
    fs::permissions(dir / "history", fs::perms::owner_all);
    if (::geteuid() != 0) {
        ASSERT_EQ(told.size(), 2u);
        EXPECT_EQ(told[1].reason, "Permission denied");
        EXPECT_TRUE(fs::exists(live("s2.json")));
    }
}

TEST_F(SessionFilesTest, Listing_AFolderThatCannotBeListedIsToldUntilItCanBe) {
    testing::StateWritesAtRest writes;
    std::vector<StateWrites::Failure> told;
    writes->setListener([&](const StateWrites::Failure& f) { told.push_back(f); });
    dir.write("sessions/s1.json", kWaiting);
    HistoryFiles history(Paths(dir.path(), "/home/u"), cache);
    {
        NoFreeDescriptors full;
        EXPECT_FALSE(files.listing().complete);
        EXPECT_FALSE(files.listing().complete);
        EXPECT_FALSE(history.listing().complete);
    }
    ASSERT_EQ(told.size(), 2u) << "each folder once";
    EXPECT_EQ(told[0].file, dir / "sessions");
    EXPECT_EQ(told[0].reason, "too many open files");
    EXPECT_EQ(told[0].kind, StateWrites::Kind::listing);
    EXPECT_EQ(told[1].file, dir / "history");
    EXPECT_TRUE(files.listing().complete);
    {
        NoFreeDescriptors full;
        files.listing();
    }
    EXPECT_EQ(told.size(), 3u) << "recovered, then failed again";
}

TEST_F(SessionFilesTest, Archive_ReplacesAPlantedLinkInHistory) {
    auto victim = dir.write("victim", "precious");
    dir.write("sessions/s1.json", kWaiting);
    fs::create_directories(dir / "history");
    fs::create_symlink(victim, ended("s1.json"));
    files.archive("s1", 1);
    EXPECT_EQ(StorageTestFolder::read(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(ended("s1.json")));
    EXPECT_EQ(jsonAt(ended("s1.json"))["end_reason"], "process_gone");
}

TEST_F(SessionFilesTest, IdsThatAreNotPlainNamesReachNoFile) {
    dir.write("victim.json", kWaiting);
    dir.write("history/keep.json", R"({"ended":1})");
    for (const char* id : {"../victim", "..", "", "-x", "a/b"}) {
        EXPECT_FALSE(files.settle(id, 1, "done")) << id;
        files.archive(id, 1);
        files.discard(id);
        files.deleteEnded(id);
        EXPECT_TRUE(files.endings({id}).empty()) << id;
    }
    EXPECT_EQ(StorageTestFolder::read(dir / "victim.json"), kWaiting);
    EXPECT_TRUE(fs::exists(ended("keep.json")));
}

TEST_F(SessionFilesTest, DiscardAndDelete_RemoveOnlyTheirFile) {
    dir.write("sessions/s1.json", kWaiting);
    dir.write("history/s1.json", "{}");
    files.discard("s1");
    EXPECT_FALSE(fs::exists(live("s1.json")));
    EXPECT_TRUE(fs::exists(ended("s1.json")));
    files.deleteEnded("s1");
    EXPECT_FALSE(fs::exists(ended("s1.json")));
    files.discard("s1");  // a missing file is no error
}

TEST_F(SessionFilesTest, Endings_KeepTheIdsOrderAndReadLeniently) {
    dir.write("history/a.json",
              R"({"ended":10,"end_reason":"logout","updated":9,"cwd":"/w","label":"L","agent":"codex-app"})");
    dir.write("history/c.json", R"({"ended":30.5,"agent":"Codex","cwd":7})");
    dir.write("history/no-end.json", R"({"updated":3})");
    dir.write("history/text-end.json", R"({"ended":"yesterday"})");
    dir.write("history/arr.json", R"([{"ended":1}])");
    auto endings = files.endings({"a", "b", "c", "no-end", "text-end", "arr"});
    ASSERT_EQ(endings.size(), 2u);
    EXPECT_EQ(endings[0], (Ending{"a", 10, "logout", 9, "/w", "L", Agent::codexApp}));
    EXPECT_EQ(endings[1],
              (Ending{"c", 30.5, std::nullopt, std::nullopt, std::nullopt, std::nullopt, Agent::claude}));
}

// A whole listing reads every file and keeps nothing; a look by difference reads a file again
// only when its stamp changed.
TEST_F(SessionFilesTest, History_ListsDecodableEndedRecordsAndReadsAgainOnlyWhatChanged) {
    HistoryFiles history(Paths(dir.path(), "/home/u"), cache);
    EXPECT_TRUE(history.list().empty());
    dir.write("history/a.json",
              R"({"session_id":"a","cwd":"/w","ended":10.5,"end_reason":"logout","agent":"codex"})");
    dir.write("history/b.json", R"({"session_id":"b","cwd":"/p"})");
    dir.write("history/bad.json", R"({"session_id":7})");
    dir.write("history/half.json", R"({"session_id":"h","ended":)");
    dir.write("history/c.JSON", R"({"session_id":"c"})");
    auto listed = history.list();
    std::vector<std::string> ids;
    for (const auto& e : listed) ids.push_back(e.id());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));
    auto a = std::find_if(listed.begin(), listed.end(), [](const Ended& e) { return e.id() == "a"; });
    EXPECT_EQ(a->ended, 10.5);
    EXPECT_EQ(a->agent(), Agent::codex);
    EXPECT_EQ(cache.size(), 0u);
    ASSERT_EQ(history.changes(false).records.size(), 2u);

    // Rewritten in place with the same size and time: the stamp is unchanged, so a look by
    // difference does not read the file, and a whole listing does.
    auto file = ended("b.json");
    struct stat before {};
    ::stat(file.c_str(), &before);
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(26);
        f.put('z');
    }
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
    auto cwdOfB = [&](const std::vector<Ended>& records) {
        for (const Ended& e : records)
            if (e.id() == "b") return e.cwd.value_or("");
        return std::string("no b");
    };
    auto changedRecords = [&] {
        std::vector<Ended> out;
        for (const auto& r : history.changes(false).records) out.push_back(*r);
        return out;
    };
    EXPECT_TRUE(changedRecords().empty());
    EXPECT_EQ(cwdOfB(history.list()), "/z");
    // A newer time is a change: the file is read again.
    times[1].tv_nsec = (before.st_mtim.tv_nsec + 1) % 1000000000;
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
    EXPECT_EQ(cwdOfB(changedRecords()), "/z");

    history.remove("a");
    history.remove("../sessions/x");
    EXPECT_FALSE(fs::exists(ended("a.json")));
    EXPECT_EQ(history.list().size(), 1u);
    EXPECT_EQ(history.changes(false).gone, std::vector<std::string>{"a"});
}

// The records a look reads hold the texts they have alike once: the folder, the reason, the agent.
TEST_F(SessionFilesTest, History_RecordsShareTheTextsTheyHaveAlike) {
    HistoryFiles history(Paths(dir.path(), "/home/u"), cache);
    for (const char* id : {"a", "b", "c"})
        dir.write(std::string("history/") + id + ".json",
                  std::string(R"({"session_id":")") + id +
                      R"(","cwd":"/Users/dana/src/app","ended":1,"end_reason":"logout","agent":"codex"})");
    dir.write("history/d.json", R"({"session_id":"d","cwd":"/Users/dana/src/other","ended":2})");
    auto records = history.changes(false).records;
    ASSERT_EQ(records.size(), 4u);
    std::sort(records.begin(), records.end(), [](const auto& x, const auto& y) { return x->id() < y->id(); });
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(records[i]->cwd.get(), records[0]->cwd.get());
        EXPECT_EQ(records[i]->end_reason.get(), records[0]->end_reason.get());
        EXPECT_EQ(records[i]->agent_.get(), records[0]->agent_.get());
    }
    EXPECT_EQ(records[3]->cwd, "/Users/dana/src/other");
    EXPECT_FALSE(records[3]->end_reason);

    // A file written later shares them too.
    dir.write("history/e.json", R"({"session_id":"e","cwd":"/Users/dana/src/app","ended":3})");
    auto later = history.changes(false).records;
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0]->cwd.get(), records[0]->cwd.get());
}

TEST_F(SessionFilesTest, ManyFiles_ListInListingOrderWithoutTheBrokenOnes) {
    // Enough files that the folders are read on several threads.
    HistoryFiles history(Paths(dir.path(), "/home/u"), cache);
    std::vector<std::string> wanted;
    for (int i = 0; i < 1500; ++i) {
        std::string id = "s" + std::to_string(i);
        bool broken = i % 7 == 3;
        dir.write("history/" + id + ".json",
                  broken ? std::string(R"({"session_id":)") : R"({"session_id":")" + id + R"(","ended":1})");
        dir.write("sessions/" + id + ".json",
                  broken ? std::string("[]")
                         : R"({"session_id":")" + id + R"(","state":"done","since":1,"started":1})");
    }
    for (const std::string& name : SessionFiles::jsonNames(dir / "history")) {
        int i = std::stoi(name.substr(1));
        if (i % 7 != 3) wanted.push_back(name.substr(0, name.size() - 5));
    }
    std::vector<std::string> listed;
    for (const Ended& e : history.list()) listed.push_back(e.id());
    EXPECT_EQ(listed, wanted);

    std::vector<std::string> liveWanted, live;
    for (const std::string& name : SessionFiles::jsonNames(dir / "sessions")) {
        if (std::stoi(name.substr(1)) % 7 != 3) liveWanted.push_back(name.substr(0, name.size() - 5));
    }
    for (const Session& s : files.list()) live.push_back(s.id());
    EXPECT_EQ(live, liveWanted);
}

int calls = 0;
std::optional<int> countingParse(const std::string& bytes) {
    ++calls;
    if (bytes.empty() || bytes[0] < '0' || bytes[0] > '9') return std::nullopt;
    return bytes[0] - '0';
}

TEST(ParsedFiles, ParsesOnceUntilTheFileChangesAndForgetsGoneFiles) {
    StorageTestFolder dir;
    ParsedFiles cache;
    ParseKind<int> kind{"Digit", &countingParse};
    calls = 0;
    auto file = dir.write("a.json", "4");
    EXPECT_EQ(cache.value(file, kind), 4);
    EXPECT_EQ(cache.value(file, kind), 4);
    EXPECT_EQ(calls, 1);
    // A new file moved into place with the same size is parsed again (the inode differs).
    auto other = dir.write("b.json", "7");
    fs::rename(other, file);
    EXPECT_EQ(cache.value(file, kind), 7);
    EXPECT_EQ(calls, 2);
    // A failed parse is remembered as nothing.
    dir.write("a.json", "x");
    EXPECT_EQ(cache.value(file, kind), std::nullopt);
    EXPECT_EQ(cache.value(file, kind), std::nullopt);
    EXPECT_EQ(calls, 3);
    // Two kinds keep two entries for one file.
    ParseKind<int> other_kind{"Other", &countingParse};
    cache.value(file, other_kind);
    EXPECT_EQ(cache.size(), 2u);
    fs::remove(file);
    EXPECT_EQ(cache.value(file, kind), std::nullopt);
    EXPECT_EQ(cache.size(), 1u);
}

}  // namespace
}  // namespace brindlecove
