// links: bc_StorageSubsystem bc_ArchiveSubsystem
// A sweep's live listing when one session file has grown to 60 MB (a runaway hook, a hostile
// file): beside the same listing without it. Above the session-file cap the large file costs
// one open and one status call, never a read or a parse.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "StorageSubsystem/SessionFiles.h"

using namespace brindlecove;
namespace fs = std::filesystem;

namespace {

std::string live(const std::string& id, const std::string& padding = "") {
    return R"({"session_id":")" + id + R"(","cwd":"/Users/dana/src/api","tty":"/dev/ttys004",)"
           R"("terminal":"Apple_Terminal","pid":50001,"state":"working","detail":"","since":1714564812.25,)"
           R"("started":1714564500,"agent":"claude","label":")" + padding + R"("})";
}

struct Folder {
    fs::path root;
    explicit Folder(bool large) {
        std::string pattern = (fs::temp_directory_path() / "bc-bench-large-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        fs::create_directories(root / "sessions");
        for (int i = 0; i < 10; ++i) {
            std::string id = "7c2a" + std::to_string(100000 + i);
            std::ofstream(root / "sessions" / (id + ".json")) << live(id);
        }
        if (large) std::ofstream(root / "sessions" / "big.json") << live("big", std::string(60'000'000, 'x'));
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void listLive(benchmark::State& state, bool large) {
    Folder folder(large);
    ParsedFiles cache;
    SessionFiles files(Paths(folder.root, "/home/u"), cache);
    for (auto _ : state) benchmark::DoNotOptimize(files.list());
}

void BM_LiveListing_WithA60MBFile(benchmark::State& state) { listLive(state, true); }
void BM_LiveListing_WithoutIt(benchmark::State& state) { listLive(state, false); }

}  // namespace

BENCHMARK(BM_LiveListing_WithA60MBFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveListing_WithoutIt)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
