/*
 * Tests LocalApplications, which tells from programs and processes whether an application is
 * installed or running, and finds the application that a process id belongs to. The process check,
 * the program lookup and the launcher are passed in as functions, so the first tests need no real
 * processes. The later ones point static functions at a scratch folder laid out like /proc, with a
 * folder for each process id and a comm file in it. The last check reads the real /proc.
 */
#include "TerminalAdapter/Applications.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "support/ScratchFolder.h"

namespace brindlecove {
namespace {

using testing::ScratchFolder;

TEST(LocalApplications, AnswersFromProgramsAndProcesses) {
    std::vector<std::string> spawned;
    // The table turns a bundle id into the name these functions get: com.googlecode.iterm2 is
    // looked up as iTerm2.
    LocalApplications apps(
        LocalApplications::known(), [](const std::string& name) { return name == "iTerm2"; },
        [](const std::string& program) -> std::optional<std::string> {
            if (program == "Terminal") return "/opt/bin/Terminal";
            return std::nullopt;
        },
        [&](const std::string& file) { spawned.push_back(file); });
    EXPECT_TRUE(apps.isInstalled("com.apple.Terminal"));
    EXPECT_FALSE(apps.isInstalled("com.googlecode.iterm2"));
    EXPECT_FALSE(apps.isInstalled("org.unknown"));
    EXPECT_TRUE(apps.isRunning("com.googlecode.iterm2"));
    EXPECT_FALSE(apps.isRunning("com.apple.Terminal"));
    EXPECT_EQ(apps.running(), std::set<std::string>{"com.googlecode.iterm2"});
    apps.launchHidden("com.apple.Terminal");
    apps.launchHidden("com.googlecode.iterm2");  // not installed: left alone
    apps.launchHidden("org.unknown");
    // The launcher gets the path that the lookup found, not the program name.
    EXPECT_EQ(spawned, std::vector<std::string>{"/opt/bin/Terminal"});
}

TEST(LocalApplications, TheTerminalsListedOnlyAreKnownByTheirProcessNames) {
    LocalApplications apps(LocalApplications::known(),
                           [](const std::string& name) { return name == "ghostty" || name == "code"; });
    EXPECT_EQ(apps.running(), (std::set<std::string>{"com.mitchellh.ghostty", "com.microsoft.VSCode"}));
}

TEST(LocalApplications, ByDefaultProcessesAreKnownByTheirNamesInTheTable) {
    ScratchFolder proc;
    std::filesystem::create_directories(proc / "12");
    proc.write("12/comm", "System Events\n");
    EXPECT_TRUE(LocalApplications::anyProcessNamed("System Events", proc.str()));
    EXPECT_FALSE(LocalApplications::anyProcessNamed("Terminal", proc.str()));
    EXPECT_FALSE(LocalApplications::anyProcessNamed("", proc.str()));
    // A process folder that does not exist counts as one without processes.
    EXPECT_FALSE(LocalApplications::anyProcessNamed("x", (proc / "missing").string()));
    // A name longer than the kernel keeps is compared by its first 15 bytes.
    std::filesystem::create_directories(proc / "345");
    proc.write("345/comm", "averyveryverylo\n");
    // Cut to 15 bytes, averyveryverylongname is averyveryverylo, the text in comm.
    EXPECT_TRUE(LocalApplications::anyProcessNamed("averyveryverylongname", proc.str()));
}

TEST(LocalApplications, AProcessStandsForTheKnownApplicationOfItsNameElseForItsName) {
    ScratchFolder proc;
    auto process = [&](long pid, const std::string& comm) {
        std::filesystem::create_directories(proc / std::to_string(pid));
        proc.write(std::to_string(pid) + "/comm", comm);
    };
    process(12, "Terminal\n");
    process(13, "iTerm2\n");
    process(14, "xeyes\n");
    process(15, "averyveryverylo\n");  // the kernel keeps 15 bytes of a longer name
    process(16, "\n");
    process(17, "ghostty");  // no line end
    std::filesystem::create_directories(proc / "18");  // a process that went while it was read
    std::vector<LocalApplications::Application> table = LocalApplications::known();
    table.push_back({"org.example.long", "averyveryverylongname"});
    // An entry without a process name must match nothing, not even process 16, whose own name is
    // empty.
    table.push_back({"org.example.unnamed", ""});
    struct Case {
        long pid;
        std::optional<std::string> application;
    };
    // Process 14 is in no table entry, so its own name is the answer. 18 has a folder but no comm
    // file, and 19 has no folder at all. 0 and -12 name no process, and 1L << 40 would become 0 if
    // it were cut to 32 bits.
    const Case cases[] = {
        {12, "com.apple.Terminal"},    {13, "com.googlecode.iterm2"}, {14, "xeyes"},
        {15, "org.example.long"},      {16, std::nullopt},            {17, "com.mitchellh.ghostty"},
        {18, std::nullopt},            {19, std::nullopt},            {0, std::nullopt},
        {-12, std::nullopt},           {1L << 40, std::nullopt},  // beyond any process id
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalApplications::applicationOf(c.pid, proc.str(), table), c.application) << c.pid;
    // A real process: this test program, under its own name.
    std::ifstream self("/proc/self/comm");
    std::string own;
    std::getline(self, own);
    // With only an id given, the real process folder and the usual table are used. own comes from
    // comm too, so a long program name is cut the same way on both sides.
    EXPECT_EQ(LocalApplications::applicationOf(::getpid()), own);
}

}  // namespace
}  // namespace brindlecove
