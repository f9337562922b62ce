/*
 * Checks how state is saved to and loaded from JSON files. JSONFile reports a failed save and, on
 * reading, tells a missing file from a damaged one. SingleFileStore loads an empty map from an
 * unreadable file and, when first saving over it, sets the bad bytes aside under another name.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "FileAdapter/JsonFile.h"
#include "StorageSubsystem/StorageTestFolder.h"
#include "support/StateWritesAtRest.h"

namespace brindlecove {
namespace {

namespace fs = std::filesystem;
using testing::StorageTestFolder;
using Map = std::map<std::string, std::string>;

TEST(JSONFile, Save_EscapesSlashesCreatesTheFolderAndReadsBack) {
    StorageTestFolder dir;
    JSONFile<Map> file{dir / "state/names.json"};
    ASSERT_TRUE(file.save({{"a", "/Users/me/code"}}));
    // JSON reads "\/" and "/" as the same character, so the value comes back unchanged; this line
    // fixes the bytes on disk.
    EXPECT_EQ(StorageTestFolder::read(file.url), R"({"a":"\/Users\/me\/code"})");
    EXPECT_EQ(StorageTestFolder::mode(dir / "state"), 0700u);
    auto loaded = file.read();
    ASSERT_TRUE(loaded.value);
    EXPECT_EQ(loaded.value->at("a"), "/Users/me/code");
    EXPECT_FALSE(loaded.damaged);
}

TEST(JSONFile, Save_OfANonFiniteNumberWritesNothing) {
    StorageTestFolder dir;
    JSONFile<std::map<std::string, double>> file{dir / "seen.json"};
    testing::StateWritesAtRest writes;
    ASSERT_TRUE(file.save({{"a", 1.5}}));
    EXPECT_FALSE(writes->anyFailed());
    // JSON has no form for infinity or NaN. The earlier {"a":1.5} must survive both refusals, so
    // the old file may not be emptied first.
    EXPECT_FALSE(file.save({{"a", std::numeric_limits<double>::infinity()}}));
    EXPECT_FALSE(file.save({{"a", std::numeric_limits<double>::quiet_NaN()}}));
    EXPECT_EQ(StorageTestFolder::read(file.url), R"({"a":1.5})");
    EXPECT_TRUE(writes->anyFailed()) << "a save that could not be written is a failed save";
}

TEST(JSONFile, Read_TellsMissingFromDamaged) {
    StorageTestFolder dir;
    // Damaged covers bad syntax, an array instead of an object, and a number where a string
    // belongs.
    const std::pair<const char*, bool> cases[] = {
        {"not json", true}, {"[1,2]", true}, {R"({"a":3})", true}, {R"({"a":"b"})", false}};
    for (const auto& [bytes, damaged] : cases) {
        JSONFile<Map> file{dir.write("f.json", bytes)};
        EXPECT_EQ(file.read().damaged, damaged) << bytes;
        EXPECT_EQ(file.read().value.has_value(), !damaged) << bytes;
    }
    // A missing file is the one case with neither a value nor the damaged mark.
    JSONFile<Map> missing{dir / "none.json"};
    EXPECT_FALSE(missing.read().damaged);
    EXPECT_FALSE(missing.read().value);
}

TEST(SingleFileStore, Save_OverAnUnreadableFileKeepsItsBytesOnce) {
    StorageTestFolder dir;
    auto path = dir.write("state/names.json", "{\"a\":");
    SingleFileStore<Map> store(path, Map{});
    EXPECT_EQ(store.load(), Map{});
    EXPECT_EQ(StorageTestFolder::read(path), "{\"a\":");  // loading leaves the bad file alone
    store.save({{"a", "x"}});
    // By now the file is readable again, so this save sets nothing aside and the folder holds two
    // names, not three.
    store.save({{"a", "y"}});
    auto names = StorageTestFolder::names(dir / "state");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "names.json");
    EXPECT_EQ(names[1].rfind("names.json.unreadable-", 0), 0u);
    EXPECT_EQ(StorageTestFolder::read(dir / "state" / names[1]), "{\"a\":");
    EXPECT_EQ(store.load(), (Map{{"a", "y"}}));
}

}  // namespace
}  // namespace brindlecove
