// The program against damaged and hostile files, run as a user runs it: whatever a broken
// agent or a hostile user leaves in the data folder, the program finishes, loses nothing, and
// says so when it cannot save.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "Kernel/Json.h"
#include "support/ProgramRun.h"

namespace brindlecove::testing {
namespace {

namespace fs = std::filesystem;

using HostileFiles = ProgramRun;

// The dump-data copy holds this session under sessions, and its process is gone. A run is expected
// to move its file to history; the tests below check that move, block it, or overwrite the file.
constexpr const char* kDeadSession = "11111111-0000-4000-8000-000000000003";

// A JSON object whose key "x" holds `levels` nested arrays.
std::string deepObject(const std::string& prefix, std::size_t levels) {
    // The prefix goes straight before "x", so it must be empty or end in a comma: `"version":1,`
    // with 2 levels gives {"version":1,"x":[[]]}. The result is well-formed JSON, which leaves the
    // depth as the only trouble.
    return "{" + prefix + "\"x\":" + std::string(levels, '[') + std::string(levels, ']') + "}";
}

void plant(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    // The temporary stream is flushed and closed at the end of this statement, so the bytes are in
    // the file before the program is started.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Every file below `folder` whose bytes are exactly `bytes`.
std::vector<fs::path> holding(const fs::path& folder, const std::string& bytes) {
    std::vector<fs::path> found;
    std::error_code ec;
    // The error_code forms end the walk on a folder that cannot be read, where the plain forms
    // would throw out of the test.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file() && readAll(it->path()) == bytes) found.push_back(it->path());
    return found;
}

void makeOld(const fs::path& file) {
    // The first entry is the access time, left alone by UTIME_OMIT; the second sets the
    // modification time 300 seconds back, well past the one minute the sweep waits.
    struct timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 300, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

TEST_F(HostileFiles, DeeplyNestedFiles_TheProgramFinishesAndKeepsEachFile) {
    struct Case {
        const char* what;
        std::string file;  // below the scratch folder
        // Keys put ahead of the nested part, so that the file carries the fields of its kind and
        // not just the depth.
        std::string prefix;
    };
    const Case cases[] = {
        {"live session of a dead process", std::string("hud/sessions/") + kDeadSession + ".json",
         std::string(R"("session_id":")") + kDeadSession +
             R"(","pid":2147480001,"state":"done","since":1,"started":1,)"},
        {"history file", "hud/history/11111111-0000-4000-8000-000000000004.json",
         R"("session_id":"11111111-0000-4000-8000-000000000004","ended":5,)"},
        {"ledger", "hud/state/ledger.json", R"("version":1,)"},
        {"names", "hud/names.json", ""},
        {"defaults", "config/brindlecove/defaults/app.brindlecoveapp.json", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from fresh data. The names and defaults cases plant identical bytes, so
        // a file left by the one would be counted again by the other and make two matches.
        fs::remove_all(hud);
        fs::remove_all(scratch / "config");
        copyData("dump-data");
        // 100000 opening and as many closing brackets: code that recurses once per level risks
        // running out of stack, which would show below as an end by signal.
        std::string deep = deepObject(c.prefix, 100000);
        plant(scratch / c.file, deep);

        LaunchResult result = run();
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.signal) << "ended by signal " << result.signal.value_or(0);
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        EXPECT_TRUE(parseJson(result.output).ok()) << result.output.substr(0, 200);
        // Still there, or set aside beside itself byte for byte.
        auto kept = holding(scratch.path(), deep);
        // None would mean the content was lost or changed, two that it was copied and left as
        // well. The assertion also guards the use of kept[0].
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].parent_path(), (scratch / c.file).parent_path()) << kept[0];
    }
}

TEST_F(HostileFiles, StandardOutputClosed_TheDumpGoesNowhereNotIntoTheDataFolder) {
    copyData("dump-data");
    // The shell closes descriptor 1 before exec. POSIX gives a newly opened file the lowest free
    // descriptor, so without a precaution a data file could become standard output and receive the
    // dump.
    LaunchResult result = run({}, R"(exec "$0" --dump >&-)");
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(scratch.path(), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        // The quoted word marks dump text; found in a file here, it would mean that the dump was
        // written into that file.
        EXPECT_EQ(readAll(it->path()).find("\"running\""), std::string::npos) << it->path();
    }
    EXPECT_TRUE(fs::exists(hud / "history" / (std::string(kDeadSession) + ".json"))) << "the sweep still ran";
}

TEST_F(HostileFiles, LedgerThatIsAFolder_ExitsNonZeroWithOneClearLine) {
    copyData("dump-data");
    // The file has to go first, because a folder cannot be created under a name that a file holds.
    // A rename cannot put a regular file over the folder, so the save fails.
    fs::remove(hud / "state" / "ledger.json");
    fs::create_directories(hud / "state" / "ledger.json");
    LaunchResult result = run();
    ASSERT_TRUE(result.started);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
    EXPECT_NE(result.errors.find("could not save " + (hud / "state" / "ledger.json").string()), std::string::npos)
        << result.errors;
    // The trace tells it too.
    bool traced = false;
    for (const auto& month : fs::directory_iterator(hud / "trace"))
        traced = traced || readAll(month.path()).find("\"unsaved\"") != std::string::npos;
    EXPECT_TRUE(traced);
    // The failed save must not clear the folder away to make room.
    EXPECT_TRUE(fs::is_directory(hud / "state" / "ledger.json"));
}

TEST_F(HostileFiles, LeftoverTemporaryFiles_AreSweptAtStartOnceAMinuteOld) {
    copyData("dump-data");
    // Every name has a leading dot and ends in a dash and six characters, but the one under
    // defaults has no ".tmp" part, so a sweep that looked for it everywhere would miss that file.
    const fs::path old[] = {hud / "state" / ".ledger.json.tmp-Ab12Cd", hud / "history" / ".x.json.tmp-Zz99Yy",
                            hud / ".heartbeat.tmp-Qq11Rr", defaults / ".app.brindlecoveapp.json-Mm22Nn",
                            // the hook's, left by a hook killed between its write and its rename
                            hud / "sessions" / ".7b0e3c52-4a8f-4c1e-9d55-0f6a2b9c.tmp-k3Q9zA"};
    for (const fs::path& file : old) {
        plant(file, "{\"half\":");
        // The age is set after the write, since writing makes the modification time current again.
        makeOld(file);
    }
    // Named like the files above but just written, so only its age keeps it.
    const fs::path young = hud / "state" / ".window.json.tmp-Yy33Xx";
    plant(young, "{}");
    // Old enough to be swept, but without the dash and six characters, so only its name keeps it.
    const fs::path notOurs = hud / "state" / ".notes.tmp";
    plant(notOurs, "mine");
    makeOld(notOurs);

    LaunchResult result = run();
    ASSERT_TRUE(result.succeeded()) << result.errors;
    for (const fs::path& file : old) EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(young)) << "it may belong to a write under way";
    EXPECT_TRUE(fs::exists(notOurs));
}

TEST_F(HostileFiles, SessionWithACutCharacter_IsShownAndArchived) {
    copyData("dump-data");
    const std::string id = "11111111-0000-4000-8000-00000000000c";
    // 0xC3 opens a two-byte UTF-8 character, and here the closing quote follows instead of the
    // second byte. It sits in an ordinary literal because a raw one would not turn the escape into
    // a byte.
    plant(hud / "sessions" / (id + ".json"),
          R"({"session_id":")" + id + R"(","cwd":"/Users/dana/src/caf)" + "\xC3" +
              R"(","state":"done","since":1714564700,"started":1714564100,"pid":2147480002})");
    LaunchResult result = run();
    ASSERT_TRUE(result.succeeded()) << result.errors;
    auto document = parseJson(result.output);
    ASSERT_TRUE(document.ok());
    bool listed = false;
    for (const auto& closed : (*document)["closed"]) listed = listed || closed["id"] == id;
    EXPECT_TRUE(listed) << result.output;
    auto history = parseJson(readAll(hud / "history" / (id + ".json")));
    ASSERT_TRUE(history.ok());
    // The lone byte has become U+FFFD (EF BF BD), and the rest of the path is unchanged.
    EXPECT_EQ((*history)["cwd"], "/Users/dana/src/caf\xEF\xBF\xBD");
    EXPECT_EQ((*history)["end_reason"], "process_gone");
}


TEST_F(HostileFiles, NumbersOutOfRange_AnOptionalOneIsAbsentARequiredOneIsToldOnce) {
    copyData("dump-data");
    const std::string shown = "11111111-0000-4000-8000-00000000000d";
    const std::string broken = "11111111-0000-4000-8000-00000000000e";
    // The pid's process is alive (the test's own), so the session stays live.
    const std::string pid = std::to_string(::getpid());
    // A double ends near 1.8e308, so 1e400 and -1E+999 have no finite value. Both stand in
    // optional keys, and the session must still be shown.
    plant(hud / "sessions" / (shown + ".json"),
          R"({"session_id":")" + shown + R"(","state":"working","since":1714564700,"started":1714564100,)" +
              R"("turn_started":1e400,"updated":-1E+999,"pid":)" + pid + "}");
    // Here the value out of range is "since", a required key, so the whole file counts as
    // unreadable.
    plant(hud / "sessions" / (broken + ".json"),
          R"({"session_id":")" + broken + R"(","state":"working","since":1e400,"started":1714564100})");
    // The broken file stays in place, so the second run meets it again and must tell it again,
    // once.
    for (int round = 0; round < 2; ++round) {
        LaunchResult result = run();
        ASSERT_TRUE(result.succeeded()) << result.errors;
        auto document = parseJson(result.output);
        ASSERT_TRUE(document.ok());
        EXPECT_NE(result.output.find(shown), std::string::npos) << "an optional key out of range is absent";
        const std::string told = "cannot read " + (hud / "sessions" / (broken + ".json")).string();
        const auto at = result.errors.find(told);
        ASSERT_NE(at, std::string::npos) << result.errors;
        // Searching on from one past the first match finds any second telling in the same run.
        EXPECT_EQ(result.errors.find(told, at + 1), std::string::npos) << "told once per run: " << result.errors;
    }
    bool traced = false;
    for (const auto& month : fs::directory_iterator(hud / "trace")) {
        std::string lines = readAll(month.path());
        traced = traced || (lines.find("\"unreadable\"") != std::string::npos && lines.find(broken) != std::string::npos);
    }
    EXPECT_TRUE(traced);
    EXPECT_TRUE(fs::exists(hud / "sessions" / (broken + ".json"))) << "an unreadable file is left where it is";
}


TEST_F(HostileFiles, HistoryThatIsAFile_TheDeadSessionStaysAndTheDumpSaysSo) {
    copyData("dump-data");
    // With a plain file named history, any path below it fails with "Not a directory", the
    // system's text expected in the message.
    fs::remove_all(hud / "history");
    plant(hud / "history", "in the way");
    LaunchResult result = run();
    ASSERT_TRUE(result.started);
    EXPECT_NE(result.exitCode, 0) << "a session that could not be archived is a failed run";
    const std::string copy = (hud / "history" / (std::string(kDeadSession) + ".json")).string();
    EXPECT_NE(result.errors.find("could not move a session to the history: " + copy + ": Not a directory"),
              std::string::npos)
        << result.errors;
    // The failed run must still print the dump, with the session it could not move.
    EXPECT_NE(result.output.find(kDeadSession), std::string::npos) << "still listed as running";
    EXPECT_TRUE(fs::exists(hud / "sessions" / (std::string(kDeadSession) + ".json")));
    bool traced = false;
    for (const auto& month : fs::directory_iterator(hud / "trace"))
        traced = traced || readAll(month.path()).find("\"unarchived\"") != std::string::npos;
    EXPECT_TRUE(traced);
}

TEST_F(HostileFiles, HugeSparseUnreadableLedger_IsKeptWithoutCopyingABlock) {
    copyData("dump-data");
    const fs::path ledger = hud / "state" / "ledger.json";
    {
        // O_TRUNC drops the old content, and ftruncate then extends the file to 2 GiB without
        // writing data. It reads as zero bytes, which are not JSON. The LL matters: 2 << 30 does
        // not fit in a 32-bit int.
        int fd = ::open(ledger.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 2LL << 30), 0);
        ::close(fd);
    }
    // Sums the space really taken on disk, not the file sizes: st_blocks counts units of 512
    // bytes, so the sparse ledger adds next to nothing.
    auto allocated = [&] {
        std::int64_t blocks = 0;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(scratch.path(), ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            struct stat st {};
            if (::lstat(it->path().c_str(), &st) == 0) blocks += st.st_blocks;
        }
        return blocks * 512;
    };
    const std::int64_t before = allocated();
    LaunchResult result = run();
    ASSERT_TRUE(result.succeeded()) << result.errors;
    // Setting the ledger aside by copying its bytes out could take up to 2 GiB; the whole run may
    // add less than 1 MiB.
    EXPECT_LT(allocated() - before, 1 << 20);
    bool kept = false;
    // rfind with position 0 tests only the start of the name, so whatever follows the dash is
    // accepted. The full size shows that the file was not cut short.
    for (const auto& entry : fs::directory_iterator(hud / "state"))
        if (entry.path().filename().string().rfind("ledger.json.unreadable-", 0) == 0)
            kept = fs::file_size(entry.path()) == (2ULL << 30);
    EXPECT_TRUE(kept);
    EXPECT_LT(fs::file_size(ledger), 1u << 20) << "the new ledger replaced it";
}

}  // namespace
}  // namespace brindlecove::testing
