/*
 * Checks the single ledger file that holds sessions, closed, places, projects and a version, along
 * with the four stores that each load and save one part of it. A test usually plants the migration
 * marker and a ledger, opens it through the migration step, and then works through the stores,
 * which share one in-memory state by way of the shared pointer. Saving one part writes the whole
 * ledger, so the tests look at the other parts as well as the changed one. Unchanged saves,
 * damaged files and numbers that cannot be encoded must leave the bytes on disk as they were.
 */
#include "StorageSubsystem/LedgerFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>

#include "StorageSubsystem/LedgerMerge.h"
#include "StorageTestFolder.h"

namespace brindlecove {
namespace {

namespace fs = std::filesystem;
using testing::StorageTestFolder;

// A ledger as the program writes it: a project, a drawer member and a slash in an id.
constexpr const char* kLedger =
    R"({"closed":{"discarded":[],"hidden":["h1"],"saved":["s1"]},)"
    R"("places":{"drawer":["d1"],"seeded":true},)"
    R"("projects":[{"name":"App","places":[],"sessions":["a1"]}],)"
    R"("sessions":{"flagged":["f\/1"],"incinerated":[],"knownTitles":{},"order":["a1"],"seen":{"a1":1714564800.5}},)"
    R"("version":1})";

// A fixed time passed to the migration, so that runs do not depend on the clock.
constexpr double kNow = 1714564800;

// Gives each test its own temporary folder. The data root is the subfolder "hud", so that backups,
// which are placed beside the root, also stay inside the temporary folder.
struct LedgerTest : ::testing::Test {
    StorageTestFolder dir;
    // Must be declared after dir, because members are initialised in declaration order and this
    // one uses dir.
    Paths paths{dir / "hud", "/home/u"};

    // Marks the folder as migrated so that opening it reads the ledger as planted.
    void plantMigrated() { dir.write("hud/state/.migrated-from-defaults", ""); }

    // Goes through the migration as a program start does. The domain list is empty, so there is no
    // name to ask the null reader about. Each call builds a new ledger object from the disk.
    std::shared_ptr<LedgerFile> open() {
        return LedgerFile::open(MigratedFolder::migrate(paths, {}, nullptr, kNow));
    }

    // Sets the modification time to second 1000 so that a later mtime of 1000 proves nothing
    // rewrote the file.
    void age(const fs::path& p) {
        struct timespec times[2] = {{1000, 0}, {1000, 0}};
        ::utimensat(AT_FDCWD, p.c_str(), times, 0);
    }
    static std::int64_t mtime(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mtim.tv_sec;
    }
    // Decodes what is really on disk, bypassing the ledger in memory. A missing file is treated as
    // empty text, which does not decode, so the result is then nullopt.
    std::optional<LedgerState> onDisk() {
        return decodeStateText<LedgerState>(StorageTestFolder::read(paths.ledger()).value_or(""));
    }
};

TEST_F(LedgerTest, State_ReadsAllFivePartsAndWritesThemBackTheSame) {
    plantMigrated();
    dir.write("hud/state/ledger.json", kLedger);
    auto ledger = open();
    const LedgerState& s = ledger->state();
    EXPECT_EQ(s.version, 1);
    // The escaped slash in the text "f\/1" is decoded to a plain one.
    EXPECT_EQ(s.sessions.flagged, std::set<std::string>{"f/1"});
    EXPECT_EQ(s.closed.saved, std::set<std::string>{"s1"});
    EXPECT_EQ(s.places.members(PlaceID{"drawer"}), std::set<std::string>{"d1"});
    EXPECT_TRUE(s.places.seeded);
    ASSERT_EQ(s.projects.size(), 1u);
    EXPECT_EQ(s.projects[0].sessions, std::vector<std::string>{"a1"});
    // This compares bytes, so it also fixes the format: keys in alphabetical order, no spaces, and
    // slashes escaped. The constant must keep that form.
    EXPECT_EQ(stateFileText(s.toJson()), kLedger);
}

TEST_F(LedgerTest, Decode_EveryKeyIsRequiredAndAnyIntegerVersionIsKept) {
    struct Case {
        const char* name;
        const char* text;
        bool readable;
    };
    // The five top-level keys must be present and of the right type, and closed needs its three
    // sets. Sessions and places may be empty objects, as the readable "version 7" case shows.
    const Case cases[] = {
        {"complete", kLedger, true},
        {"no projects",
         R"({"version":1,"sessions":{},"closed":{"saved":[],"discarded":[],"hidden":[]},"places":{}})",
         false},
        {"null part",
         R"({"version":1,"sessions":null,"closed":{"saved":[],"discarded":[],"hidden":[]},"places":{},"projects":[]})",
         false},
        {"closed lacks a set",
         R"({"version":1,"sessions":{},"closed":{"saved":[]},"places":{},"projects":[]})", false},
        {"fractional version",
         R"({"version":1.5,"sessions":{},"closed":{"saved":[],"discarded":[],"hidden":[]},"places":{},"projects":[]})",
         false},
        {"version 7",
         R"({"version":7,"sessions":{},"closed":{"saved":[],"discarded":[],"hidden":[]},"places":{},"projects":[]})",
         true},
        {"an array", "[]", false},
    };
    for (const Case& c : cases) {
        auto decoded = decodeStateText<LedgerState>(c.text);
        EXPECT_EQ(decoded.has_value(), c.readable) << c.name;
    }
    // Index 5 is the "version 7" case, so adding or moving a case before it means changing this
    // index.
    EXPECT_EQ(decodeStateText<LedgerState>(cases[5].text)->version, 7);
}

TEST_F(LedgerTest, Stores_LoadTheirPartWithoutReadingTheFileAgain) {
    plantMigrated();
    dir.write("hud/state/ledger.json", kLedger);
    auto ledger = open();
    // This text is not JSON, so a store that went back to the file could not return the planted
    // values below.
    dir.write("hud/state/ledger.json", "changed by someone else");
    EXPECT_EQ(SessionsInLedger(ledger).load().order, std::vector<std::string>{"a1"});
    EXPECT_EQ(ClosedInLedger(ledger).load().hidden, std::set<std::string>{"h1"});
    EXPECT_TRUE(PlacesInLedger(ledger).load().seeded);
    EXPECT_EQ(ProjectsInLedger(ledger).load().at(0).name, "App");
}

TEST_F(LedgerTest, UnchangedSave_LeavesTheFileAndItsTimeAlone) {
    plantMigrated();
    auto file = dir.write("hud/state/ledger.json", kLedger);
    age(file);
    auto ledger = open();
    ClosedInLedger closed(ledger);
    // Saving exactly what was loaded must be recognised as no change, for a set-based part here
    // and for the project list below.
    closed.save(closed.load());
    ProjectsInLedger projects(ledger);
    projects.save(projects.load());
    EXPECT_EQ(mtime(file), 1000);
    EXPECT_EQ(StorageTestFolder::read(file), kLedger);
}

TEST_F(LedgerTest, ChangingSave_WritesTheWholeStateWithTheOtherPartsAsLoaded) {
    plantMigrated();
    dir.write("hud/state/ledger.json", kLedger);
    auto ledger = open();
    // A save replaces its whole part, so "h1" has to be passed again or it would be lost. Only
    // "s2" is new.
    ClosedInLedger(ledger).save(ClosedState({"s1", "s2"}, {}, {"h1"}));
    auto written = onDisk();
    ASSERT_TRUE(written);
    LedgerState expected = *decodeStateText<LedgerState>(kLedger);
    expected.closed.saved.insert("s2");
    EXPECT_EQ(*written, expected);
    // Disk and memory must agree after a save, otherwise the next opening would show something
    // else than the running program.
    EXPECT_EQ(*written, ledger->state());
    // Every store on the ledger sees the change at once, and the next opening reads it.
    EXPECT_EQ(ClosedInLedger(ledger).load().saved, (std::set<std::string>{"s1", "s2"}));
    // A second ledger is opened here, so this answer comes from the file and not from the state
    // shared by the stores above.
    EXPECT_EQ(
        ClosedInLedger(LedgerFile::open(MigratedFolder::migrate(paths, {}, nullptr, kNow))).load().saved,
        (std::set<std::string>{"s1", "s2"}));
}

TEST_F(LedgerTest, NewFolder_StoresLoadDefaultsAndAnUnchangedSaveWritesNothing) {
    auto ledger = open();  // the merge writes the empty ledger
    EXPECT_EQ(ledger->state(), LedgerState{});
    // The ageing has to follow the opening, because the opening itself creates the file.
    age(paths.ledger());
    SessionsInLedger sessions(ledger);
    sessions.save(SessionsState{});
    PlacesInLedger(ledger).save(PlacesState{});
    EXPECT_EQ(mtime(paths.ledger()), 1000);
    SessionsState changed;
    changed.order = {"n1"};
    sessions.save(changed);
    EXPECT_EQ(onDisk()->sessions.order, std::vector<std::string>{"n1"});
}

TEST_F(LedgerTest, DamagedLedger_StartsEmptyAndItsBytesSurviveTheFirstChangingSave) {
    plantMigrated();
    // The "projects" key is absent, and closed lacks two sets, so the ledger does not decode. The
    // id "keep" is there to show that its bytes are preserved.
    const std::string damaged = R"({"version":1,"sessions":{},"closed":{"saved":["keep"]},"places":{}})";
    dir.write("hud/state/ledger.json", damaged);
    auto ledger = open();
    EXPECT_EQ(ledger->state(), LedgerState{});
    EXPECT_EQ(StorageTestFolder::names(dir.path()), std::vector<std::string>{"hud"});  // no merge, no backup
    PlacesInLedger places(ledger);
    places.save(PlacesState{});  // unchanged: the damaged file stays as it is
    EXPECT_EQ(StorageTestFolder::read(paths.ledger()), damaged);
    // The first save that differs from the default sets the damaged bytes aside and then writes a
    // complete ledger.
    places.save(PlacesState({{PlaceID{"bin"}, {"b1"}}}, false));
    auto written = onDisk();
    ASSERT_TRUE(written);  // all five keys now
    EXPECT_EQ(written->places.members(PlaceID{"bin"}), std::set<std::string>{"b1"});
    std::string kept;
    // The kept copy is found by its prefix, since the rest of its name is not known to the test.
    for (const auto& name : StorageTestFolder::names(paths.state()))
        if (name.rfind("ledger.json.unreadable-", 0) == 0) kept = name;
    // Stops here when no copy was found, because an empty name would make the path below point at
    // the folder itself.
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(StorageTestFolder::read(paths.state() / kept), damaged);
}

TEST_F(LedgerTest, VersionReadIsWrittenBackUnchanged) {
    plantMigrated();
    dir.write(
        "hud/state/ledger.json",
        R"({"version":7,"sessions":{},"closed":{"saved":[],"discarded":[],"hidden":[]},"places":{},"projects":[]})");
    auto ledger = open();
    // The version is not part of any store's data, so a save of the projects must carry the 7
    // along and not fall back to the default of 1.
    ProjectsInLedger(ledger).save({Project{"Web", {"w1"}, std::nullopt, {}}});
    EXPECT_EQ(onDisk()->version, 7);
}

TEST_F(LedgerTest, NonFiniteNumber_StopsTheSaveAndTheOldFileStays) {
    plantMigrated();
    dir.write("hud/state/ledger.json", kLedger);
    auto ledger = open();
    SessionsState s = SessionsInLedger(ledger).load();
    // NaN has no JSON form. One such number stops the write of the whole ledger, not just of its
    // own entry.
    s.seen["a1"] = std::numeric_limits<double>::quiet_NaN();
    SessionsInLedger(ledger).save(s);
    EXPECT_EQ(StorageTestFolder::read(paths.ledger()), kLedger);
}

TEST_F(LedgerTest, Open_ReadsTheFileAfreshEachTime) {
    plantMigrated();
    dir.write("hud/state/ledger.json", kLedger);
    auto first = open();
    ClosedInLedger(first).save(ClosedState({}, {"x"}, {}));
    auto second = open();
    // The first ledger is still alive here, so different addresses prove that opening does not
    // hand out a shared instance.
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(second->state().closed.discarded, std::set<std::string>{"x"});
}

}  // namespace
}  // namespace brindlecove
