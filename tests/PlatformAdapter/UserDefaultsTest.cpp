/*
 * Exercises the key-value store that keeps each domain in a JSON file of its own: where the file
 * lives, typed reads, permissions, replacement on change, and unusable input. Most cases point a
 * UserDefaults at a ScratchFolder and then inspect the disk directly through contents(), modeOf()
 * or stat, so the result isn't judged by the store's own reads alone. Changes put a new file in
 * place by renaming, and several cases rely on that: the inode shows whether a write took place,
 * and a symlink is replaced while its target stays as it was.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "Kernel/DiskSync.h"
#include "support/ManualExecutor.h"
#include "PlatformAdapter/UserDefaults.h"
#include "support/ScratchFolder.h"

namespace brindlecove {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, the same as an empty file.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The mask drops the file type bits that stat also reports, so the result can be compared with a
// plain octal mode.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(UserDefaults, StandardFolderFollowsXdgConfigHome) {
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    // Copied before the first setenv, which may invalidate the pointer from getenv. Later savedXdg
    // serves just to tell whether the variable was set.
    std::string saved = savedXdg ? savedXdg : "";
    ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(UserDefaults::standardFolder(), fs::path("/somewhere/config/brindlecove/defaults"));
    UserDefaults standard;
    EXPECT_EQ(standard.domain(), "app.brindlecoveapp");
    EXPECT_EQ(standard.file(), fs::path("/somewhere/config/brindlecove/defaults/app.brindlecoveapp.json"));

    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    // An empty or relative value is treated as if the variable weren't set, and the folder falls
    // back to .config under HOME.
    for (const char* unusable : {"", "relative/config"}) {
        ::setenv("XDG_CONFIG_HOME", unusable, 1);
        if (!home.empty()) {
            EXPECT_EQ(UserDefaults::standardFolder(), fs::path(home) / ".config/brindlecove/defaults");
        }
    }
    ::unsetenv("XDG_CONFIG_HOME");
    if (!home.empty()) {
        EXPECT_EQ(UserDefaults::standardFolder(), fs::path(home) / ".config/brindlecove/defaults");
    }
    // If the variable wasn't set at the start, the unsetenv above has already put things back.
    if (savedXdg) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST(UserDefaults, ValuesRoundTripThroughTheFile) {
    ScratchFolder folder;
    const fs::path dir = folder / "nested/defaults";
    // The explicit length is needed because the first byte is NUL, which would end a plain C
    // string at once. The 7 bytes are three escapes, a space and "raw".
    std::string bytes("\x00\xff\x01 raw", 7);
    {
        UserDefaults d(dir, "app.brindlecoveapp");
        EXPECT_TRUE(d.setString("openSessionsIn", "iTerm2"));
        EXPECT_TRUE(d.setBool("hookSetUp", true));
        EXPECT_TRUE(d.setNumber("companion.x", 12.5));
        EXPECT_TRUE(d.setData("frame", bytes));
        EXPECT_TRUE(d.set("list", Json::array({1, "two"})));
    }
    UserDefaults again(dir, "app.brindlecoveapp");  // a fresh object reads the file
    EXPECT_EQ(again.string("openSessionsIn"), "iTerm2");
    EXPECT_EQ(again.boolean("hookSetUp"), true);
    EXPECT_EQ(again.number("companion.x"), 12.5);
    EXPECT_EQ(again.data("frame"), bytes);
    EXPECT_EQ(again.value("list"), Json::array({1, "two"}));
    EXPECT_EQ(again.dictionary().size(), 5u);

    // Typed reads of another type give nothing; so do missing keys.
    EXPECT_EQ(again.boolean("openSessionsIn"), std::nullopt);
    EXPECT_EQ(again.string("hookSetUp"), std::nullopt);
    EXPECT_EQ(again.number("openSessionsIn"), std::nullopt);
    EXPECT_EQ(again.data("openSessionsIn"), std::nullopt);
    EXPECT_EQ(again.string("missing"), std::nullopt);

    EXPECT_TRUE(again.remove("hookSetUp"));
    // Removing a key that isn't there counts as success, since the wanted result already holds.
    EXPECT_TRUE(again.remove("never-there"));
    EXPECT_EQ(UserDefaults(dir, "app.brindlecoveapp").boolean("hookSetUp"), std::nullopt);
    // JSON has no form for NaN, so the change is refused.
    EXPECT_FALSE(again.setNumber("bad", std::nan("")));

    // Parsed without UserDefaults, to pin the layout on disk: keys sit at the top level and text
    // is stored as a plain JSON string.
    EXPECT_EQ(parseJson(contents(again.file()))->at("openSessionsIn"), "iTerm2");
}

TEST(UserDefaults, DomainsAreSeparateFiles) {
    ScratchFolder folder;
    UserDefaults current(folder.path(), std::string(UserDefaults::kStandardDomain));
    UserDefaults old(folder.path(), "dev.thistlemark");
    old.setString("openSessionsIn", "Terminal");
    EXPECT_EQ(current.string("openSessionsIn"), std::nullopt);
    EXPECT_TRUE(fs::exists(folder / "dev.thistlemark.json"));
}

TEST(UserDefaults, FilesAre0600FoldersWeMake0700AndNoTemporaryIsLeft) {
    ScratchFolder folder;
    ::chmod(folder.str().c_str(), 0755);  // existing folders keep their mode
    const fs::path dir = folder / "brindlecove/defaults";
    UserDefaults d(dir, "app.brindlecoveapp");
    ASSERT_TRUE(d.setString("k", "v"));
    // A second, different value makes the store replace an existing file, so the mode and leftover
    // checks below cover replacement as well as creation.
    ASSERT_TRUE(d.setString("k", "w"));
    EXPECT_EQ(modeOf(d.file()), 0600u);
    EXPECT_EQ(modeOf(dir), 0700u);
    EXPECT_EQ(modeOf(folder / "brindlecove"), 0700u);
    EXPECT_EQ(modeOf(folder.path()), 0755u);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"app.brindlecoveapp.json"});
}

TEST(UserDefaults, OnlyAChangeIsWrittenAndItsSyncWaitsOnTheSyncThread) {
    ScratchFolder folder;
    ManualExecutor syncs;
    // Syncs now collect in the local executor, where they can be counted and run by hand.
    diskSync::useExecutor(&syncs);
    UserDefaults d(folder.path(), "app.brindlecoveapp");
    // A rewrite renames a new file over the old one, which changes the inode. An equal inode
    // before and after therefore means that nothing was written.
    auto inode = [&] {
        struct stat st {};
        ::stat(d.file().c_str(), &st);
        return st.st_ino;
    };
    ASSERT_TRUE(d.setString("k", "v"));
    // Written and renamed at once; the sync is queued, not done in the call.
    EXPECT_EQ(d.string("k"), "v");
    EXPECT_EQ(syncs.pendingCount(), 1u);
    const auto written = inode();
    // The order matters, because each value is compared with the one the case before it left: "v"
    // stays, then "w", true, true, 1, 1. The step from true to 1 must rewrite, so a flag and a
    // number never count as equal.
    const struct {
        const char* what;
        Json value;
        bool rewrites;
    } cases[] = {{"the same text", "v", false},
                 {"another text", "w", true},
                 {"a flag", true, true},
                 {"the same flag", true, false},
                 {"a number for the flag", 1, true},
                 {"the same number", 1, false}};
    auto before = written;
    for (const auto& c : cases) {
        ASSERT_TRUE(d.set("k", c.value)) << c.what;
        EXPECT_EQ(inode() != before, c.rewrites) << c.what;
        before = inode();
    }
    EXPECT_TRUE(syncs.runPending() >= 1);
    // The executor is a local about to be destroyed, so the shared setting must stop pointing at
    // it.
    diskSync::useExecutor(nullptr);
}

TEST(UserDefaults, ChangeReplacesASymlinkInsteadOfWritingThroughIt) {
    ScratchFolder folder;
    auto target = folder.write("elsewhere.json", R"({"k":"outside"})");
    fs::create_symlink(target, folder / "app.brindlecoveapp.json");
    UserDefaults d(folder.path(), "app.brindlecoveapp");
    EXPECT_EQ(d.string("k"), "outside");  // reading follows the link
    ASSERT_TRUE(d.setString("k", "inside"));
    // The rename replaces the link itself, so the file it pointed to keeps its old text.
    EXPECT_EQ(contents(target), R"({"k":"outside"})");
    EXPECT_FALSE(fs::is_symlink(folder / "app.brindlecoveapp.json"));
    EXPECT_EQ(d.string("k"), "inside");
}

TEST(UserDefaults, UnusableFilesReadAsEmptyAndAreKeptAsideBeforeAChange) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"malformed", "{not json"},
        {"not an object", "[1,2]"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        folder.write("app.brindlecoveapp.json", c.bytes);
        UserDefaults d(folder.path(), "app.brindlecoveapp");
        EXPECT_EQ(d.dictionary(), Json::object());
        EXPECT_EQ(d.string("k"), std::nullopt);
        ASSERT_TRUE(d.setString("k", "v"));
        EXPECT_EQ(d.string("k"), "v");
        // The unusable bytes are kept unchanged under a .bad name, even when there are none, so
        // setting a value doesn't lose what was there.
        EXPECT_EQ(contents(folder / "app.brindlecoveapp.json.bad"), c.bytes);
    }

    ScratchFolder folder;
    // A folder can't be read as a file or replaced by one: reading gives an empty dictionary and
    // the change reports failure.
    fs::create_directories(folder / "app.brindlecoveapp.json");  // a folder where the file should be
    UserDefaults blocked(folder.path(), "app.brindlecoveapp");
    EXPECT_EQ(blocked.dictionary(), Json::object());
    EXPECT_FALSE(blocked.setString("k", "v"));

    UserDefaults missing(folder / "none", "app.brindlecoveapp");
    EXPECT_EQ(missing.dictionary(), Json::object());
    EXPECT_FALSE(fs::exists(folder / "none"));  // reading creates nothing
}

TEST(UserDefaults, DomainThatCannotNameAFileReadsEmptyAndRefusesChanges) {
    ScratchFolder folder;
    // The domain becomes the file name, so names that are empty, contain a slash, are "..", or
    // start with a dash get no path at all.
    for (const char* domain : {"", "..", "../escape", "a/b", "-x"}) {
        UserDefaults d(folder.path(), domain);
        EXPECT_TRUE(d.file().empty()) << domain;
        EXPECT_FALSE(d.setString("k", "v")) << domain;
        EXPECT_EQ(d.dictionary(), Json::object());
    }
    // Joined to the folder as it stands, "../escape" would have landed here, one level up.
    EXPECT_FALSE(fs::exists(folder.path().parent_path() / "escape.json"));
}

TEST(UserDefaults, ConcurrentChangesAreAllKept) {
    ScratchFolder folder;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            UserDefaults d(folder.path(), "app.brindlecoveapp");  // separate objects, one file
            // Each change reads the file, alters one key and writes the whole back, so changes
            // from separate objects must take turns or one would overwrite another. All 4 x 25
            // keys differ, so a lost change would leave fewer than 100.
            for (int i = 0; i < 25; ++i) d.setNumber("k" + std::to_string(t) + "-" + std::to_string(i), i);
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(UserDefaults(folder.path(), "app.brindlecoveapp").dictionary().size(), 100u);
}

}  // namespace
}  // namespace brindlecove
