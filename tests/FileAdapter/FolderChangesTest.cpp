/*
 * Checks a folder watcher that is asked rather than calling back: changed() says whether something
 * happened since the last ask and can fill in the names of the entries touched. One test runs a
 * table of single changes, each in a fresh folder, asking before and after. The other takes the
 * watched folder away and puts another one at the same path. In both, an ask uses up what it
 * tells, so the order of the asks matters.
 */
#include "FileAdapter/FolderChanges.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FileAdapter/FileOps.h"
#include "StorageSubsystem/StorageTestFolder.h"

namespace brindlecove {
namespace {

namespace fs = std::filesystem;
using testing::StorageTestFolder;

// Each change is told once, with the names of the entries it touched where it touched entries.
TEST(FolderChanges, EachKindOfChangeIsToldOnceAndReadingTellsNothing) {
    using Names = std::optional<std::vector<std::string>>;
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder)> change;
        // An empty optional and an optional holding an empty list differ: the first means the
        // names are unknown, the second that nothing was touched.
        Names names;  // none: every entry may have changed
    };
    const Case cases[] = {
        {"a file created", [](const fs::path& d) { std::ofstream(d / "new.json") << "{}"; }, Names{{"new.json"}}},
        {"a file removed", [](const fs::path& d) { fs::remove(d / "a.json"); }, Names{{"a.json"}}},
        {"a file renamed over another",
         [](const fs::path& d) {
             // The temporary name is expected as well, since it appeared and went between two
             // asks. The lists are compared in order, ".a.tmp" before "a.json".
             std::ofstream(d / ".a.tmp") << "{\"x\":2}";
             fs::rename(d / ".a.tmp", d / "a.json");
         },
         Names{{".a.tmp", "a.json"}}},
        {"rewritten in place",
         [](const fs::path& d) {
             // Truncating and writing an existing file leaves the folder's own entries as they
             // were, so this case needs the watcher to notice changes to the files too.
             const int fd = ::open((d / "a.json").c_str(), O_WRONLY | O_TRUNC);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::write(fd, "{}", 2), 2);
             ::close(fd);
         },
         Names{{"a.json"}}},
        {"only its times set", [](const fs::path& d) { ::utimensat(AT_FDCWD, (d / "a.json").c_str(), nullptr, 0); },
         Names{{"a.json"}}},
        {"only its mode changed", [](const fs::path& d) { fs::permissions(d / "a.json", fs::perms::owner_read); },
         Names{{"a.json"}}},
        {"a folder made in it", [](const fs::path& d) { fs::create_directory(d / "sub"); }, Names{{"sub"}}},
        {"the folder's own mode changed",
         [](const fs::path& d) { fs::permissions(d, fs::perms::owner_all | fs::perms::group_read); }, Names{}},
    };
    for (const Case& c : cases) {
        StorageTestFolder dir;
        dir.write("a.json", "{\"x\":1}");
        files::FolderChanges watch(dir.path());
        // Starts with a wrong name, so the check below proves that changed() overwrote the list.
        Names told{{"stale"}};
        EXPECT_TRUE(watch.changed(&told)) << "the first ask knows nothing: " << c.what;
        EXPECT_EQ(told, Names{}) << c.what;
        EXPECT_FALSE(watch.changed(&told)) << c.what;
        EXPECT_EQ(told, Names{std::vector<std::string>{}}) << c.what;
        // Reads, listings and status calls are no change.
        (void)files::readRegular(dir / "a.json");
        (void)files::entryNames(dir.path());
        struct stat st {};
        ::stat((dir / "a.json").c_str(), &st);
        EXPECT_FALSE(watch.changed()) << c.what;
        c.change(dir.path());
        EXPECT_TRUE(watch.changed(&told)) << c.what;
        EXPECT_EQ(told, c.names) << c.what;
        EXPECT_FALSE(watch.changed()) << "told once: " << c.what;
    }
}

TEST(FolderChanges, AMissingOrReplacedFolderIsAChangeUntilTheFolderAtThePathIsWatched) {
    StorageTestFolder dir;
    const fs::path folder = dir / "history";
    files::FolderChanges watch(folder);
    EXPECT_TRUE(watch.changed());
    EXPECT_TRUE(watch.changed()) << "not there: nothing can be told";

    fs::create_directory(folder);
    EXPECT_TRUE(watch.changed()) << "watched from now on";
    EXPECT_FALSE(watch.changed());

    // The folder moved away and another one put in its place: the new one's files are what counts.
    fs::rename(folder, dir / "old");
    fs::create_directory(folder);
    // The path is the same but leads to another folder, so the watcher has to compare more than
    // the path.
    EXPECT_TRUE(watch.changed());
    EXPECT_FALSE(watch.changed());
    dir.write("old/a.json", "{}");
    EXPECT_FALSE(watch.changed()) << "the folder moved away is no longer watched";
    dir.write("history/a.json", "{}");
    EXPECT_TRUE(watch.changed());

    fs::remove_all(folder);
    EXPECT_TRUE(watch.changed());
    EXPECT_TRUE(watch.changed()) << "gone: nothing can be told";
}

}  // namespace
}  // namespace brindlecove
