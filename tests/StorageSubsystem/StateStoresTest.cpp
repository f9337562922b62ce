/*
 * Exercises loading and saving of the window settings against real files in a scratch folder.
 * Loading is fed malformed, partial and absent files and must come back with defaults instead of
 * an error. Saving is compared byte for byte with the expected JSON, then read back to show that
 * both directions agree.
 */
#include <gtest/gtest.h>

#include "StorageSubsystem/StateStores.h"
#include "StorageSubsystem/StorageTestFolder.h"

namespace brindlecove {
namespace {

using testing::StorageTestFolder;

TEST(WindowSettingsFile, Load_DefaultsForEveryUnreadableShape) {
    StorageTestFolder dir;
    const char* cases[] = {
        "[1]",           "not json",          R"({"textScale":"big"})",
        R"({"stub":1})", R"({"width":true})", R"({"skittishIntroOff":"yes"})",
    };
    for (const char* bytes : cases) {
        WindowSettingsFile file(dir.write("state/window.json", bytes));
        EXPECT_EQ(file.load(), WindowSettings{}) << bytes;
    }
    // The slash operator only joins names, so neither the folder none nor the file exists when
    // load runs.
    WindowSettingsFile missing(dir / "none/window.json");
    EXPECT_EQ(missing.load(), WindowSettings{});
}

TEST(WindowSettingsFile, Load_EachKeyOptionalAndNullCountsAsMissing) {
    StorageTestFolder dir;
    // A null leaves stub and width at their defaults, and the unknown key other is passed over
    // without spoiling the keys beside it.
    WindowSettingsFile file(dir.write(
        "state/window.json", R"({"textScale":1.25,"stub":null,"hidden":true,"width":null,"other":[]})"));
    WindowSettings expected;
    expected.textScale = 1.25;
    expected.hidden = true;
    EXPECT_EQ(file.load(), expected);
}

TEST(WindowSettingsFile, Save_CreatesTheStateFolderAndWritesWidthOnlyWhenChosen) {
    StorageTestFolder dir;
    WindowSettingsFile file(dir / "state/window.json");
    file.save(WindowSettings{});
    // The text is compared exactly, so key order matters: names come alphabetically, and width is
    // absent while unset.
    EXPECT_EQ(StorageTestFolder::read(dir / "state/window.json"),
              R"({"hidden":false,"skittishIntroOff":false,"stub":false,"textScale":1})");
    WindowSettings chosen;
    chosen.textScale = 1.4;
    chosen.width = 420.5;
    chosen.skittishIntroOff = true;
    file.save(chosen);
    EXPECT_EQ(StorageTestFolder::read(dir / "state/window.json"),
              R"({"hidden":false,"skittishIntroOff":true,"stub":false,"textScale":1.4,"width":420.5})");
    EXPECT_EQ(file.load(), chosen);
}

}  // namespace
}  // namespace brindlecove
