// links: bc_ArchiveSubsystem bc_StorageSubsystem bc_Core bc_Kernel
// Locating a session's transcript searches afresh each time: one existence
// test per Claude Code project folder, a walk of the Codex sessions tree.
// Copying into the vault streams the file in the kernel, so its cost follows
// the file's size, never the memory it would take to hold it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ArchiveSubsystem/AgentTranscriptFiles.h"
#include "ArchiveSubsystem/LocalArchive.h"

namespace {

namespace fs = std::filesystem;
using namespace brindlecove;

struct Home {
    fs::path root;
    Home() {
        std::string pattern = (fs::temp_directory_path() / "bc-bench-vault-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
    }
    ~Home() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path claude() const { return root / ".claude/projects"; }
    fs::path codex() const { return root / ".codex/sessions"; }
};

void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string idOf(int i) {
    char id[40];
    std::snprintf(id, sizeof id, "019a8f3c-7e21-7b40-a9d2-%012d", i);
    return id;
}

// A year of Codex days, `perDay` rollouts each; the searched one is on the last day.
void BM_LocateCodex(benchmark::State& state) {
    Home home;
    const int perDay = static_cast<int>(state.range(0));
    int n = 0;
    for (int day = 0; day < 365; ++day) {
        char folder[16];
        std::snprintf(folder, sizeof folder, "2025/%02d/%02d", day / 28 + 1, day % 28 + 1);
        for (int k = 0; k < perDay; ++k)
            writeFile(home.codex() / folder / ("rollout-2025-01-01T10-00-00-" + idOf(n++) + ".jsonl"),
                      "{}\n");
    }
    AgentTranscriptFiles files(home.claude(), home.codex());
    const std::string wanted = idOf(n - 1);
    for (auto _ : state) benchmark::DoNotOptimize(files.locate(wanted, Agent::codex));
    state.counters["files"] = n;
}
BENCHMARK(BM_LocateCodex)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_LocateClaude(benchmark::State& state) {
    Home home;
    const int projects = static_cast<int>(state.range(0));
    for (int p = 0; p < projects; ++p)
        writeFile(home.claude() / ("-src-project-" + std::to_string(p)) / (idOf(p) + ".jsonl"), "{}\n");
    AgentTranscriptFiles files(home.claude(), home.codex());
    const std::string wanted = idOf(projects + 1);  // in no project: every folder is tested
    for (auto _ : state) benchmark::DoNotOptimize(files.locate(wanted, Agent::claude));
}
BENCHMARK(BM_LocateClaude)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Locating and copying one transcript of the given size (MiB) into the vault.
void BM_KeepLargeTranscript(benchmark::State& state) {
    Home home;
    const std::string id = idOf(7);
    std::string line =
        R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":")" +
        std::string(400, 'x') + R"("}]},"sessionId":")" + id + "\"}\n";
    std::string chunk;
    while (chunk.size() < (1u << 20)) chunk += line;
    chunk.resize(1u << 20);
    fs::path source = home.claude() / "-src-app" / (id + ".jsonl");
    fs::create_directories(source.parent_path());
    {
        std::ofstream out(source, std::ios::binary);
        for (int i = 0; i < state.range(0); ++i) out << chunk;
    }
    AgentTranscriptFiles files(home.claude(), home.codex());
    LocalArchive archive(home.root / "data/vault");
    for (auto _ : state) {
        auto path = files.locate(id, Agent::claude);
        if (!path || !archive.store(id, *path)) state.SkipWithError("copy failed");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * (1 << 20));
}
BENCHMARK(BM_KeepLargeTranscript)->Arg(8)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
