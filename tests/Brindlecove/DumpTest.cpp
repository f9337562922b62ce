// The program run as a user runs it: `brindlecove --dump` on a copy of a data folder, with
// the home and settings folders inside the test's own folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "Brindlecove/Program.h"
#include "Brindlecove/RenameMigration.h"
#include "PlatformAdapter/UserDefaults.h"
#include "support/ProgramRun.h"

namespace brindlecove::testing {
namespace {

namespace fs = std::filesystem;

using DumpRun = ProgramRun;

TEST_F(DumpRun, SweepsOnceAndPrintsTheWholeState) {
    copyData("dump-data");
    LaunchResult result = run({"-v", "--dump"});
    ASSERT_TRUE(result.succeeded()) << result.failure << result.errors;
    EXPECT_EQ(result.errors, "");
    ASSERT_FALSE(result.output.empty());
    EXPECT_EQ(result.output.back(), '\n');

    // Compared as parsed values, so key order and spacing play no part here; the next test covers
    // the bytes.
    auto got = parseJson(result.output);
    ASSERT_TRUE(got) << result.output;
    auto want = parseJson(readAll(fs::path(BC_FIXTURES) / "dump-expected" / "document.json"));
    ASSERT_TRUE(want);
    EXPECT_EQ(*got, *want) << result.output;

    // The session of the dead process was really moved into the history folder.
    EXPECT_FALSE(fs::exists(hud / "sessions" / "11111111-0000-4000-8000-000000000003.json"));
    EXPECT_TRUE(fs::exists(hud / "history" / "11111111-0000-4000-8000-000000000003.json"));
}

// The document's bytes as they are written: sorted keys, two spaces of indent, text beyond
// ASCII as it is, control characters and quotes escaped, bad UTF-8 replaced.
TEST_F(DumpRun, PrintsTheDocumentByteForByte) {
    struct Case {
        const char* data;
        const char* expected;
    };
    for (const Case& c : {Case{"dump-data", "document.json"}, Case{"dump-texts", "texts.json"}}) {
        // Both rounds share one folder, and a run moves files within it, so leftovers of the first
        // round would show up in the second document.
        std::filesystem::remove_all(hud);
        copyData(c.data);
        LaunchResult result = run({"--dump"});
        ASSERT_TRUE(result.succeeded()) << c.data << result.failure << result.errors;
        EXPECT_EQ(result.output, readAll(fs::path(BC_FIXTURES) / "dump-expected" / c.expected)) << c.data;
    }
}

// The file names are the folders' as the run leaves them: the archived session's file moved to
// the history, a discarded entry's history file deleted, an unreadable history file still listed.
TEST_F(DumpRun, TheFileNamesAreTheFoldersAsTheRunLeavesThem) {
    copyData("dump-data");
    const std::string discarded = "11111111-0000-4000-8000-000000000006";
    {
        // Each temporary stream is closed at the end of its statement, so the bytes are on disk
        // before the ledger is read and the program started.
        std::ofstream(hud / "history" / (discarded + ".json"))
            << R"({"session_id":")" << discarded << R"(","cwd":"/tmp","ended":1714500100,"end_reason":"other"})";
        std::ofstream(hud / "history" / "11111111-0000-4000-8000-000000000007.json") << "{not a record";
        // The ledger is amended rather than replaced, so the rest of the copied data keeps its
        // meaning and the discarded mark is the one difference.
        auto ledger = parseJson(readAll(hud / "state" / "ledger.json"));
        ASSERT_TRUE(ledger);
        Json marked = *ledger;
        marked["closed"]["discarded"].push_back(discarded);
        std::ofstream(hud / "state" / "ledger.json") << marked.dump();
    }
    LaunchResult result = run();
    ASSERT_TRUE(result.succeeded()) << result.failure << result.errors;
    auto got = parseJson(result.output);
    ASSERT_TRUE(got) << result.output;

    // Directory iteration has no defined order, hence the sort before comparing with the document.
    // It is called after the run, so it lists the folders as the program left them.
    auto jsonNames = [](const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".json") names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return Json(names);
    };
    EXPECT_FALSE(fs::exists(hud / "history" / (discarded + ".json")));
    const Json& files = got->at("files");
    EXPECT_EQ(files.at("history"), jsonNames(hud / "history"));
    EXPECT_EQ(files.at("sessions"), jsonNames(hud / "sessions"));
    // Comparing the lists would also succeed if a file were absent from both, so two names are
    // looked for on their own: 7 is the unreadable record, 3 the one this run moved.
    EXPECT_NE(files.at("history").dump().find("000000000007.json"), std::string::npos);
    EXPECT_NE(files.at("history").dump().find("000000000003.json"), std::string::npos);
}

TEST_F(DumpRun, EmptyDataFolder_OneUngroupedEntryAndEmptyLists) {
    LaunchResult result = run();
    ASSERT_TRUE(result.succeeded()) << result.failure << result.errors;
    auto got = parseJson(result.output);
    ASSERT_TRUE(got) << result.output;
    // With no data at all, running still holds one group, whose project is null and whose session
    // list is empty.
    EXPECT_EQ(*got, Json::parse(R"({"closed":[],"files":{"history":[],"sessions":[]},"projects":[],
                                    "running":[{"project":null,"sessions":[]}]})"));
}

TEST_F(DumpRun, UnreadableLedger_KeptAsideAndTheDumpStillAnswers) {
    copyData("dump-data");
    // Cuts the ledger down to the start of a JSON object, which no parser can complete.
    std::ofstream(hud / "state" / "ledger.json", std::ios::binary | std::ios::trunc) << "{\"version\":";
    LaunchResult result = run();
    ASSERT_TRUE(result.succeeded()) << result.failure << result.errors;
    auto got = parseJson(result.output);
    ASSERT_TRUE(got) << result.output;
    EXPECT_EQ((*got)["projects"], Json::array()) << "the projects lived in the unreadable ledger";
    // Sessions do not depend on the ledger: two are still listed in the last running group
    // although the projects are gone.
    EXPECT_EQ((*got)["running"].back()["sessions"].size(), 2u);

    // The file is recognised by its prefix, since the part after the hyphen is not known to the
    // test; rfind with position 0 matches only at the start of the name. The content check shows
    // that the bytes were kept unchanged.
    bool keptAside = false;
    for (const auto& entry : fs::directory_iterator(hud / "state"))
        if (entry.path().filename().string().rfind("ledger.json.unreadable-", 0) == 0)
            keptAside = readAll(entry.path()) == "{\"version\":";
    EXPECT_TRUE(keptAside) << "the damaged bytes survive beside the new ledger";
}

TEST_F(DumpRun, WithoutDump_StartsTheApplicationWhichNeedsADisplay) {
    // No arguments, then three near misses: a longer word, another letter case and a single dash.
    // None may be taken for --dump.
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"--dumpx"}, {"--Dump"}, {"-dump"}}) {
        LaunchResult result = run(args);
        // Checked apart from the exit code, to tell a program that ran and gave up from one that
        // could not be launched.
        ASSERT_TRUE(result.started);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_EQ(result.output, "");
        EXPECT_NE(result.errors.find("no display to show the HUD on"), std::string::npos);
    }
}

// A DISPLAY or WAYLAND_DISPLAY left over from a closed session (or a lost SSH forward): the program
// says so and ends with status 2 instead of the toolkit aborting.
TEST_F(DumpRun, WithADisplayNoServerAnswers_SaysSoInsteadOfAborting) {
    // Looks for a display number with neither a socket nor a lock file, so that no server on the
    // test machine can answer. If 5000 is taken, 5001 is tried, and so on.
    int n = 5000;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
        ++n;
    const std::string display = ":" + std::to_string(n);
    // A Wayland display given as a plain name is looked up in XDG_RUNTIME_DIR, so pointing that
    // into the scratch folder keeps a real compositor out of reach.
    const std::string runtime = (scratch / "runtime").string();
    struct Case {
        std::map<std::string, std::string> environment;
        std::string says;
    };
    const Case cases[] = {
        {{{"DISPLAY", display}, {"XDG_RUNTIME_DIR", runtime}}, "no X server answers at DISPLAY " + display},
        {{{"WAYLAND_DISPLAY", "wayland-gone"}, {"XDG_RUNTIME_DIR", runtime}},
         "no Wayland compositor answers at WAYLAND_DISPLAY wayland-gone"},
    };
    for (const Case& c : cases) {
        LaunchResult result = run({}, "", c.environment);
        ASSERT_TRUE(result.started);
        EXPECT_EQ(result.exitCode, 2) << result.errors;
        EXPECT_EQ(result.output, "");
        EXPECT_NE(result.errors.find(c.says + " to show the HUD on"), std::string::npos) << result.errors;
    }
}

// The first argument of wantsDump counts the program's name too, as argc does. The match is on the
// whole word: a longer word, a shorter one, one without dashes and one with a trailing space all
// fail.
TEST(EntryArguments, DumpAnywhereButExactly) {
    const char* anywhere[] = {"brindlecove", "-x", "--dump", "y"};
    EXPECT_TRUE(Program::wantsDump(4, anywhere));
    const char* prefixed[] = {"brindlecove", "--dumpster", "--dum", "dump", "--dump "};
    EXPECT_FALSE(Program::wantsDump(5, prefixed));
    const char* name[] = {"--dump"};
    EXPECT_FALSE(Program::wantsDump(1, name)) << "the program's own name is no argument";
}

TEST(RenameMigrationTest, CopiesOnceNeverOverwritingFirstDomainWinning) {
    ScratchFolder folder;
    UserDefaults current(folder.path(), "app.brindlecoveapp");
    UserDefaults marrowgate(folder.path(), "dev.marrowgate");
    UserDefaults thistlemark(folder.path(), "dev.thistlemark");
    // The values are laid out to show who wins: appearance is set in the current domain and an old
    // one, openSessionsIn in both old domains, and hookSetUp in the second old domain alone, which
    // shows that this domain is read as well.
    current.setString("appearance", "dark");
    marrowgate.setString("appearance", "light");
    marrowgate.setString("openSessionsIn", "com.googlecode.iterm2");
    marrowgate.setString("NSWindow Frame Marrowgate", "10 10 300 400");
    thistlemark.setString("openSessionsIn", "com.apple.Terminal");
    thistlemark.setString("NSWindow Frame Thistlemark", "0 0 1 1");
    thistlemark.setBool("hookSetUp", true);

    RenameMigration::run(current, folder.path());
    EXPECT_EQ(current.string("appearance"), "dark") << "never overwritten";
    EXPECT_EQ(current.string("openSessionsIn"), "com.googlecode.iterm2") << "the first domain wins";
    // This key ends in the program's name, so the value arrives under the new name and not under
    // the old one. The first old domain's frame is expected, not the 0 0 1 1 of the second.
    EXPECT_EQ(current.string("NSWindow Frame Brindlecove"), "10 10 300 400");
    EXPECT_EQ(current.value("NSWindow Frame Marrowgate"), std::nullopt);
    EXPECT_EQ(current.boolean("hookSetUp"), true);
    EXPECT_EQ(current.boolean("migratedToBrindlecove"), true);
    EXPECT_EQ(marrowgate.string("appearance"), "light") << "old domains left as they are";

    // A key the current domain lacks would be copied by a full run, so its absence afterwards
    // shows that the second run stopped early.
    thistlemark.setString("later", "x");
    RenameMigration::run(current, folder.path());
    EXPECT_EQ(current.value("later"), std::nullopt) << "only once";
}

}  // namespace
}  // namespace brindlecove::testing
