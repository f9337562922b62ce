/*
 * Moves a program and its resource folder to a freedesktop Trash on real scratch folders, and
 * checks beforehand whether such a move would be allowed. A TrashRig lays out the installed
 * program, and the tests judge `move` by what is left on disk afterwards: both items go, or both
 * stay. `allowed` is asked with a device look-up handed in as well as with the real one. The tests
 * that need a second file system borrow /dev/shm and skip where it is the same device or not
 * writable.
 */
#include "Brindlecove/ProgramTrash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/ScratchFolder.h"

namespace brindlecove {
namespace {

namespace fs = std::filesystem;

// The error_code overload makes a folder that cannot be opened read as an empty set instead of
// throwing.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
    return names;
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An installed program in a prefix of its own (a blank in its path), and a Trash that does not
// exist yet.
struct TrashRig {
    // Must stay the first member: the paths below are built from it, and members are initialised
    // in declaration order.
    testing::ScratchFolder root;
    fs::path prefix = root / "my prefix";
    fs::path exe = prefix / "bin" / "brindlecove";
    // Ends in the same name as the executable, so the two collide inside the Trash's files folder.
    fs::path resources = prefix / "share" / "brindlecove";
    fs::path trash = root / "data" / "Trash";

    TrashRig() {
        fs::create_directories(exe.parent_path());
        fs::create_directories(resources / "hooks");
        std::ofstream(exe) << "program";
        std::ofstream(resources / "hooks" / "setup.sh") << "script";
    }
};

TEST(ProgramTrash, MovesTheExecutableAndItsResourcesTogetherWithTheirRecords) {
    TrashRig rig;
    ASSERT_TRUE(ProgramTrash::move(rig.exe, rig.resources, rig.trash));
    EXPECT_FALSE(fs::exists(rig.exe));
    EXPECT_FALSE(fs::exists(rig.resources));
    // The folder gets the plain name and the executable the suffix 2, as the hooks path and the
    // second record below confirm.
    EXPECT_EQ(namesIn(rig.trash / "files"), (std::set<std::string>{"brindlecove", "brindlecove.2"}));
    EXPECT_TRUE(fs::exists(rig.trash / "files" / "brindlecove" / "hooks" / "setup.sh"));
    EXPECT_EQ(namesIn(rig.trash / "info"),
              (std::set<std::string>{"brindlecove.trashinfo", "brindlecove.2.trashinfo"}));
    const std::string info = readAll(rig.trash / "info" / "brindlecove.2.trashinfo");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
    // The blank is percent-encoded while the slashes stay, and the newline pins the end of the
    // path.
    EXPECT_NE(info.find("my%20prefix/bin/brindlecove\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\nDeletionDate="), std::string::npos) << info;
    struct stat made{};
    ASSERT_EQ(::stat(rig.trash.c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0700u);
}

TEST(ProgramTrash, WhereEitherCannotMoveNothingMoves) {
    TrashRig rig;
    fs::remove(rig.exe);
    EXPECT_FALSE(ProgramTrash::move(rig.exe, rig.resources, rig.trash));
    EXPECT_TRUE(fs::exists(rig.resources / "hooks" / "setup.sh"));
    EXPECT_FALSE(ProgramTrash::move("/usr/bin/env", rig.resources, rig.trash));
    EXPECT_TRUE(fs::exists(rig.resources / "hooks" / "setup.sh"));
    // Neither refusal may leave so much as a new Trash folder behind.
    EXPECT_FALSE(fs::exists(rig.trash));
}

TEST(ProgramTrash, AnExecutableOnAnotherFileSystemPutsTheFolderBack) {
    TrashRig rig;
    struct stat shm{}, tmp{};
    // The device numbers are compared only once both stat calls have succeeded.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(rig.root.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second file system to put the executable on";
    // The process id keeps test runs at the same time out of each other's folder.
    fs::path elsewhere = fs::path("/dev/shm") / ("bc-trash-" + std::to_string(::getpid()));
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "brindlecove") << "program";
    EXPECT_FALSE(ProgramTrash::move(elsewhere / "brindlecove", rig.resources, rig.trash));
    EXPECT_TRUE(fs::exists(elsewhere / "brindlecove"));
    EXPECT_TRUE(fs::exists(rig.resources / "hooks" / "setup.sh"));
    // Holds whether the Trash was never made or was made and emptied again, since a missing folder
    // reads as empty.
    EXPECT_TRUE(namesIn(rig.trash / "files").empty());
    EXPECT_TRUE(namesIn(rig.trash / "info").empty());
    std::error_code ec;
    fs::remove_all(elsewhere, ec);
}

// The promise is made before anything moves: an entry on another device than the Trash (or its
// nearest existing ancestor) is never promised, and then nothing moves.
TEST(ProgramTrash, NothingIsPromisedForAnEntryOnAnotherDeviceThanTheTrash) {
    TrashRig rig;
    ASSERT_FALSE(fs::exists(rig.trash));
    ASSERT_TRUE(ProgramTrash::allowed(rig.exe, rig.resources, rig.trash));  // same device as its ancestor
    // The fake look-up below compares paths literally, so these must be in the resolved form in
    // which `allowed` asks for them.
    const fs::path program = fs::canonical(rig.exe), folder = fs::canonical(rig.resources);
    struct Case {
        fs::path other;  // the one path on device 2
        bool allowed;
    };
    const Case cases[] = {{"", true}, {program, false}, {folder, false}, {rig.root.path(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other.string());
        std::vector<fs::path> asked;
        // Puts one path on device 2 and the rest on device 1. In the last case the Trash path
        // answers 2 as well as the root, while program and folder answer 1, so the move is not
        // allowed.
        auto device = [&](const fs::path& p) -> std::optional<std::uint64_t> {
            asked.push_back(p);
            // The Trash does not exist: its device is its nearest existing ancestor's.
            if (!c.other.empty() && (p == c.other || (c.other == rig.root.path() && p == rig.trash))) return 2;
            return 1;
        };
        EXPECT_EQ(ProgramTrash::allowed(rig.exe, rig.resources, rig.trash, device), c.allowed);
        // Shows that the verdict came through the look-up handed in.
        EXPECT_FALSE(asked.empty());
    }
    // The real look-up: a missing Trash takes its ancestor's device; nothing at all: none.
    struct stat root{};
    ASSERT_EQ(::stat(rig.root.path().c_str(), &root), 0);
    EXPECT_EQ(ProgramTrash::deviceOf(rig.trash / "files"), std::optional<std::uint64_t>(root.st_dev));
    EXPECT_EQ(ProgramTrash::deviceOf(""), std::nullopt);
}

TEST(ProgramTrash, AProgramOnAnotherFileSystemIsNotPromised) {
    TrashRig rig;
    struct stat shm{}, tmp{};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(rig.root.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second file system to put the program on";
    fs::path elsewhere = fs::path("/dev/shm") / ("bc-trash-promise-" + std::to_string(::getpid()));
    fs::create_directories(elsewhere / "share");
    std::ofstream(elsewhere / "brindlecove") << "program";
    EXPECT_FALSE(ProgramTrash::allowed(elsewhere / "brindlecove", rig.resources, rig.trash));
    EXPECT_FALSE(ProgramTrash::allowed(rig.exe, elsewhere / "share", rig.trash));
    // With all three on the second file system the answer is yes, so it was the mismatch that
    // refused the two before.
    EXPECT_TRUE(ProgramTrash::allowed(elsewhere / "brindlecove", elsewhere / "share", elsewhere / "Trash"));
    std::error_code ec;
    fs::remove_all(elsewhere, ec);
}

TEST(ProgramTrash, TheHomeTrashFollowsXdgDataHome) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the text getenv returned; `saved` itself is later
    // tested only for null.
    std::string keep = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", "/data/ann", 1);
    EXPECT_EQ(ProgramTrash::homeTrash(), fs::path("/data/ann/Trash"));
    ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as the freedesktop Trash rules say
    EXPECT_EQ(ProgramTrash::homeTrash().filename(), "Trash");
    EXPECT_EQ(ProgramTrash::homeTrash().parent_path().filename(), "share");
    if (saved)
        ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace brindlecove
