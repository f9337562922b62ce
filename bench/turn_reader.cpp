// links: bc_CompanionSubsystem
// Reading the last turn costs the same however large the transcript grows:
// only the last window of the file is read. Files are sparse (a hole, then a
// window's worth of real lines), so the largest one takes no real disk space.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "CompanionSubsystem/TurnReader.h"
#include "Kernel/Config.h"

namespace {

using namespace brindlecove;

std::string lineOf(const char* type, const std::string& text) {
    return dumpJson(Json{
               {"type", type}, {"isSidechain", false}, {"message", {{"role", type}, {"content", text}}}}) +
           "\n";
}

// A transcript of `megabytes` MB whose last 2 MB are a busy session.
std::string makeTranscript(long megabytes) {
    std::string path =
        "/tmp/bc-bench-turn-" + std::to_string(::getpid()) + "-" + std::to_string(megabytes) + ".jsonl";
    std::string tail;
    while (tail.size() < 2'000'000) {
        tail += lineOf("user", "Please look at the build, then fix what fails. " + std::string(200, 'p'));
        for (int i = 0; i < 6; ++i)
            tail += lineOf("assistant",
                           "Working through step " + std::to_string(i) + ". " + std::string(400, 'a'));
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    long size = megabytes * 1'000'000 - static_cast<long>(tail.size());
    if (size > 0 && ::ftruncate(::fileno(f), size) != 0) std::abort();
    std::fseek(f, 0, SEEK_END);
    std::fwrite(tail.data(), 1, tail.size(), f);
    std::fclose(f);
    return path;
}

void BM_ReadLastTurn(benchmark::State& state) {
    std::string path = makeTranscript(state.range(0));
    for (auto _ : state) {
        auto turn = TurnReader::read(path, Agent::claude);
        if (!turn) state.SkipWithError("no turn");
        benchmark::DoNotOptimize(turn);
    }
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["maxRssMB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    std::remove(path.c_str());
}
BENCHMARK(BM_ReadLastTurn)->Arg(2)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
