/*
 * Checks how a command name is turned into the path of an executable, using small folder trees
 * built for each test. The search path is passed in as a string, so the results do not depend on
 * the PATH of the test run. Rejected candidates are placed ahead of good ones to show that the
 * search goes on past them.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/ScratchFolder.h"
#include "SubprocessAdapter/CommandPath.h"

namespace brindlecove {
namespace {

using testing::ScratchFolder;

std::string executable(const ScratchFolder& folder, const std::string& name) {
    std::filesystem::create_directories((folder / name).parent_path());
    auto file = folder.write(name, "#!/bin/sh\n");
    ::chmod(file.c_str(), 0700);
    return file.string();
}

TEST(FindOnPath, TakesTheFirstExecutableInPathOrder) {
    ScratchFolder folder;
    std::string a = folder.str() + "/a";
    std::string b = folder.str() + "/b";
    std::string c = folder.str() + "/c";
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(b);
    std::filesystem::create_directories(c);
    folder.write("a/tool", "not executable");
    // Folders usually carry execute permission too, so a test of that bit alone would stop here.
    std::filesystem::create_directories(folder / "b/tool");  // a folder, not a file
    auto inC = executable(folder, "c/tool");
    auto laterD = executable(folder, "d/tool");
    std::string path = a + ":" + b + ":" + c + ":" + folder.str() + "/d";

    EXPECT_EQ(findOnPath("tool", path), inC);
    // Trailing slashes on entries must not double up in the result, which is compared as text.
    EXPECT_EQ(findOnPath("tool", a + "/:" + c + "/"), inC);
    EXPECT_EQ(findOnPath("missing", path), std::nullopt);
    EXPECT_EQ(findOnPath("", path), std::nullopt);
    EXPECT_EQ(findOnPath("tool", ""), std::nullopt);
}

TEST(FindOnPath, SkipsEmptyAndRelativeEntries) {
    ScratchFolder folder;
    executable(folder, "rel/tool");
    auto cwd = std::filesystem::current_path();
    // From inside the scratch folder both rel and ./rel would lead to the tool. The working folder
    // belongs to the whole process, so it is put back before the check and before the scratch
    // folder goes away.
    std::filesystem::current_path(folder.path());
    auto viaEmpty = findOnPath("tool", "::rel:./rel");
    std::filesystem::current_path(cwd);
    EXPECT_EQ(viaEmpty, std::nullopt);
}

TEST(FindOnPath, NameWithSlashIsTakenAsGiven) {
    ScratchFolder folder;
    auto file = executable(folder, "x/run");
    // The search path names only /bin, so a match shows that the given path was used directly.
    EXPECT_EQ(findOnPath(file, "/bin"), file);
    EXPECT_EQ(findOnPath(folder.str() + "/x/none", "/bin"), std::nullopt);
}

}  // namespace
}  // namespace brindlecove
