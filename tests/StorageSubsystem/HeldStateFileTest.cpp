/*
 * Exercises a holder that reads a JSON state file when it is constructed, serves the value from
 * memory, and writes the whole state back only when a change makes it differ. The tests plant a
 * file in a temporary folder, build the holder, apply replace or change, and then compare the
 * bytes on disk with the value in memory. The failure cases check that a change which cannot be
 * saved stays in memory and reaches the disk with a later successful write. The last test covers
 * the listing of JSON names in the live and history folders, which does not use the holder.
 */
#include "StorageSubsystem/HeldStateFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>

#include "SessionsFeature/SessionsState.h"
#include "StorageSubsystem/FileNames.h"
#include "StorageTestFolder.h"
#include "support/StateWritesAtRest.h"

namespace brindlecove {
namespace {

namespace fs = std::filesystem;
using testing::StorageTestFolder;

// The struct starts zeroed and the result of stat is not reported, so compare the returned time
// with a known value such as 1000.
struct timespec modified(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mtim;
}

TEST(HeldStateFile, NoFile_LoadsTheDefaultAndWritesNothingUntilAChange) {
    StorageTestFolder dir;
    HeldStateFile<SessionsState> held(dir / "state/ledger.json");
    EXPECT_EQ(held.state(), SessionsState{});
    // The new value equals the default already held, so this is no change: not even the parent
    // folder is created.
    held.replace(SessionsState{});
    EXPECT_FALSE(fs::exists(dir / "state"));
    held.change([](SessionsState& s) { s.order = {"a/b"}; });
    EXPECT_NE(StorageTestFolder::read(dir / "state/ledger.json")->find(R"(["a\/b"])"), std::string::npos);
}

TEST(HeldStateFile, UnchangedSave_LeavesTheFileAndItsTimeAlone) {
    StorageTestFolder dir;
    auto path = dir.write("state/ledger.json", R"({"order":["x"]})");
    // Backdating both the access and the modification time to second 1000 makes a rewrite visible,
    // since a write would stamp the current time.
    struct timespec times[2] = {{1000, 0}, {1000, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    HeldStateFile<SessionsState> held(path);
    EXPECT_EQ(held.state().order, std::vector<std::string>{"x"});
    held.change([](SessionsState&) {});
    EXPECT_EQ(modified(path).tv_sec, 1000);
    EXPECT_EQ(StorageTestFolder::read(path), R"({"order":["x"]})");
}

TEST(HeldStateFile, IsReadOnce_AnotherWritersChangeIsNotSeen) {
    StorageTestFolder dir;
    auto path = dir.write("s.json", R"({"order":["x"]})");
    HeldStateFile<SessionsState> held(path);
    // The file changes after construction but before the first call to state, so an answer of "x"
    // shows that the constructor did the reading.
    dir.write("s.json", R"({"order":["y"]})");
    EXPECT_EQ(held.state().order, std::vector<std::string>{"x"});
}

TEST(HeldStateFile, DamagedFile_IsKeptOnceBeforeTheFirstChangingWrite) {
    StorageTestFolder dir;
    // The text is valid JSON, but flagged is a number. The whole document is then refused, so the
    // well-formed order is not picked up either and the state is the default.
    const std::string damaged = "{\"order\":[\"x\"],\"flagged\":7}";
    auto path = dir.write("state/ledger.json", damaged);
    HeldStateFile<SessionsState> held(path);
    EXPECT_EQ(held.state(), SessionsState{});
    held.replace(SessionsState{});  // unchanged: the bad file stays as it is
    EXPECT_EQ(StorageTestFolder::names(dir / "state").size(), 1u);
    held.change([](SessionsState& s) { s.flagged = {"a"}; });
    // Only the first changing write sets the damaged bytes aside. A second kept copy would make
    // three names instead of two.
    held.change([](SessionsState& s) { s.flagged = {"b"}; });
    auto names = StorageTestFolder::names(dir / "state");
    ASSERT_EQ(names.size(), 2u);
    // The index relies on sorted names: "ledger.json" is a prefix of the kept copy's name and so
    // comes first.
    EXPECT_EQ(names[1].rfind("ledger.json.unreadable-", 0), 0u);
    EXPECT_EQ(StorageTestFolder::read(dir / "state" / names[1]), damaged);
}

TEST(HeldStateFile, NonFiniteState_KeepsTheOldFileAndTheChangeInMemory) {
    StorageTestFolder dir;
    auto path = dir.write("s.json", R"({"seen":{"a":1}})");
    HeldStateFile<SessionsState> held(path);
    testing::StateWritesAtRest writes;
    std::vector<StateWrites::Failure> told;
    writes->setListener([&](const StateWrites::Failure& f) { told.push_back(f); });
    // JSON has no form for infinity, so the state cannot be encoded and the file must keep its
    // earlier bytes.
    held.change([](SessionsState& s) { s.seen["a"] = std::numeric_limits<double>::infinity(); });
    EXPECT_EQ(StorageTestFolder::read(path), R"({"seen":{"a":1}})");
    EXPECT_TRUE(std::isinf(held.state().seen.at("a")));
    // A failed save, told like one (once), and the program's exit says so.
    EXPECT_TRUE(writes->anyFailed());
    // "a" is still infinite, so this save cannot succeed either, yet the listener is not told
    // again. The value for "b" waits in memory and appears in the file once "a" is 3.
    held.change([](SessionsState& s) { s.seen["b"] = 2; });
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].file, path);
    // Once the number is finite again the whole state is written.
    held.change([](SessionsState& s) { s.seen["a"] = 3; });
    EXPECT_EQ(Json::parse(StorageTestFolder::read(path).value_or("{}"))["seen"], Json::parse(R"({"a":3,"b":2})"));
}

TEST(HeldStateFile, FailedWrite_KeepsTheChangeAndTheNextChangeWritesTheWhole) {
    StorageTestFolder dir;
    // A plain file named "state" sits where the parent folder is needed, so the write of
    // state/s.json fails until it is removed.
    dir.write("state", "a file in the way");
    HeldStateFile<SessionsState> held(dir / "state/s.json");
    held.change([](SessionsState& s) { s.order = {"a"}; });
    EXPECT_EQ(held.state().order, std::vector<std::string>{"a"});
    fs::remove(dir / "state");
    // This change touches only flagged. The order set during the failed write must still reach the
    // disk, because the whole state is written and not just the latest change.
    held.change([](SessionsState& s) { s.flagged = {"f"}; });
    auto written = decodeStateText<SessionsState>(StorageTestFolder::read(dir / "state/s.json").value_or(""));
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, held.state());
}

TEST(FileNames, ListsExactJsonNamesSortedWithoutCreatingFolders) {
    StorageTestFolder dir;
    Paths paths(dir.path(), "/home/u");
    EXPECT_EQ(fileNamesIn(paths), FileNames{});
    EXPECT_FALSE(fs::exists(dir / "sessions"));
    // Only an exact lower-case ".json" ending counts, which drops "C.JSON", "x.json.tmp" and
    // "l.jsonl". A leading dot, or nothing before the ending, does not exclude a name.
    for (const char* name : {"b.json", "a.json", ".json", ".hidden.json", "C.JSON", "x.json.tmp", "l.jsonl"})
        dir.write(std::string("sessions/") + name, "{}");
    // The listing goes by name alone, so a folder called "dir.json" is expected among the live
    // names.
    fs::create_directories(dir / "sessions/dir.json");
    dir.write("history/z.json", "{}");
    dir.write("history/B.json", "{}");
    FileNames names = fileNamesIn(paths);
    // A dot sorts before letters, and ".hidden.json" precedes ".json" because "h" comes before
    // "j".
    EXPECT_EQ(names.live,
              (std::vector<std::string>{".hidden.json", ".json", "a.json", "b.json", "dir.json"}));
    EXPECT_EQ(names.history, (std::vector<std::string>{"B.json", "z.json"}));
}

}  // namespace
}  // namespace brindlecove
