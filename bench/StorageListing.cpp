// links: bc_StorageSubsystem bc_ArchiveSubsystem
// History and live listing over 10,000 ended-session files and 1,000 live ones,
// each beside the least work it cannot avoid: a second history look by difference
// (nothing changed) against a bare stat loop, a first listing against
// parsing the same files with nlohmann alone, and the live listing against
// reading and parsing the live files alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>

#include "FileAdapter/FileOps.h"
#include "StorageSubsystem/SessionFiles.h"

using namespace brindlecove;
namespace fs = std::filesystem;

namespace {

// Writes 11,000 small session files into one temporary folder and times the storage classes'
// listings of them beside plainer loops over the same files. The history side has two pairs: a
// repeated changes() call against a stat loop, and a listing with an empty cache against a bare
// parse. The live side has one pair, a listing against a bare parse. The folder is made on first
// use and shared by the benchmarks, which only read it. Paired benchmarks report the same item
// count, so their rates compare directly.
constexpr int kEnded = 10000;
constexpr int kLive = 1000;

std::string ended(int i) {
    // Adding 100000 keeps the number six digits wide, so the ids have equal length: i = 42 gives
    // 0b6f100042 as the first part.
    std::string id = "0b6f" + std::to_string(100000 + i) + "-4c1e-9a7d-2f3e5d8c1a90";
    // The remainders make values repeat as i grows: i = 42 gives folder app2 and /dev/ttys042, and
    // i = 82 shares the folder but not the tty.
    return R"({"session_id":")" + id + R"(","cwd":"/Users/dana/src/app)" + std::to_string(i % 40) +
           R"(","tty":"/dev/ttys0)" + std::to_string(i % 90) + R"(","terminal":"Apple_Terminal","pid":)" +
           std::to_string(40000 + i) +
           R"(,"state":"done","detail":"","since":1714564812.25,"updated":1714564830.5,"started":1714564500,)"
           R"("agent":"claude","label":"Fix the flaky upload test","ended":1714565000.75,)"
           R"("end_reason":"prompt_input_exit","transcript_path":"/Users/dana/.claude/projects/-Users-dana-src-app/)" +
           id + R"(.jsonl"})";
}

std::string live(int i) {
    std::string id = "7c2a" + std::to_string(100000 + i) + "-4c1e-9a7d-2f3e5d8c1a90";
    // The pids start at 50000, just past the ended sessions' last one, 49999, so the two sets do
    // not overlap.
    return R"({"session_id":")" + id + R"(","cwd":"/Users/dana/src/api","tty":"/dev/ttys0)" +
           std::to_string(i % 90) + R"(","terminal":"Apple_Terminal","pid":)" + std::to_string(50000 + i) +
           R"(,"state":"waiting","detail":"permission","since":1714564812.25,"started":1714564500,)"
           R"("agent":"claude","hook_event_name":"Notification","notification_type":"permission_prompt"})";
}

// One data folder for the whole run, removed at exit.
struct Folder {
    fs::path root;
    Folder() {
        // mkdtemp writes the final name over the six X's, so it needs this writable string and not
        // a constant.
        std::string pattern = (fs::temp_directory_path() / "bc-bench-storage-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        // An ofstream does not create missing folders, so both must exist before the loops write
        // into them.
        fs::create_directories(root / "history");
        fs::create_directories(root / "sessions");
        for (int i = 0; i < kEnded; ++i)
            std::ofstream(root / "history" / (std::to_string(i) + ".json")) << ended(i);
        for (int i = 0; i < kLive; ++i)
            std::ofstream(root / "sessions" / (std::to_string(i) + ".json")) << live(i);
    }
    ~Folder() {
        // With an error code remove_all reports a failed removal here instead of throwing, which
        // would end the program from a destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    Paths paths() const { return Paths(root, "/home/u"); }
};

const Folder& folder() {
    // A local static is built once, on the first call, and destroyed at normal exit, which is when
    // the files are removed.
    static const Folder f;
    return f;
}

void HistorySecondListing(benchmark::State& state) {
    ParsedFiles cache;
    HistoryFiles history(folder().paths(), cache);
    // Untimed first look, its result dropped. It takes in the 10,000 files so that the timed calls
    // find nothing changed.
    history.changes(false);
    for (auto _ : state) benchmark::DoNotOptimize(history.changes(false));
    state.SetItemsProcessed(state.iterations() * kEnded);
}
BENCHMARK(HistorySecondListing)->Unit(benchmark::kMillisecond);

void BareStatLoop(benchmark::State& state) {
    fs::path dir = folder().root / "history";
    for (auto _ : state) {
        std::size_t seen = 0;
        // The names are read again on each pass, so the floor includes listing the folder as well
        // as the stat calls.
        for (const auto& name : files::entryNames(dir)) {
            struct stat st {};
            if (::stat((dir / name).c_str(), &st) == 0) ++seen;
        }
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * kEnded);
}
BENCHMARK(BareStatLoop)->Unit(benchmark::kMillisecond);

void HistoryFirstListing(benchmark::State& state) {
    for (auto _ : state) {
        // A new cache on each pass keeps this a first listing; a kept one would already know the
        // files from the second pass on.
        auto cache = std::make_unique<ParsedFiles>();
        HistoryFiles history(folder().paths(), *cache);
        benchmark::DoNotOptimize(history.list());
        state.PauseTiming();  // the cache's teardown is not part of a listing
        // The heap allocation lets the cache be freed here, while the clock is stopped. history
        // was built over it and must not be used after this.
        cache.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEnded);
}
BENCHMARK(HistoryFirstListing)->Unit(benchmark::kMillisecond);

// Reads every ".json" file of a folder and parses it with nlohmann alone.
void readAndParse(const fs::path& dir) {
    std::size_t parsed = 0;
    for (const auto& name : files::entryNames(dir)) {
        std::ifstream in(dir / name, std::ios::binary);
        // Stream buffer iterators copy the raw bytes, whitespace included; the empty braces are
        // the end iterator.
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // The false turns exceptions off, so malformed text comes back as a discarded value, which
        // is not counted.
        auto j = nlohmann::json::parse(bytes, nullptr, false);
        if (!j.is_discarded()) ++parsed;
    }
    benchmark::DoNotOptimize(parsed);
}

void NlohmannHistoryParse(benchmark::State& state) {
    for (auto _ : state) readAndParse(folder().root / "history");
    state.SetItemsProcessed(state.iterations() * kEnded);
}
BENCHMARK(NlohmannHistoryParse)->Unit(benchmark::kMillisecond);

void LiveListing(benchmark::State& state) {
    // Unlike HistoryFirstListing, one cache serves all passes here, while the benchmark below
    // parses the files again each time.
    ParsedFiles cache;
    // Inside this function files means this object and hides the namespace of that name used in
    // readAndParse.
    SessionFiles files(folder().paths(), cache);
    for (auto _ : state) benchmark::DoNotOptimize(files.list());
    state.SetItemsProcessed(state.iterations() * kLive);
}
BENCHMARK(LiveListing)->Unit(benchmark::kMillisecond);

void NlohmannLiveParse(benchmark::State& state) {
    for (auto _ : state) readAndParse(folder().root / "sessions");
    state.SetItemsProcessed(state.iterations() * kLive);
}
BENCHMARK(NlohmannLiveParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
