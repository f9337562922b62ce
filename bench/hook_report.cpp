// links: bc_SubprocessAdapter
// The agents wait for the hook on every event: one run of report.sh (bash, then Python)
// beside its floor, a bare `python3 -I -S` started the same way. The hook lives in the build
// folder's resources (share/brindlecove/hooks, beside this program's folder).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "SubprocessAdapter/Launcher.h"

namespace {

using namespace brindlecove;
namespace fs = std::filesystem;

fs::path hooks() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "share" / "brindlecove" / "hooks";
}

struct Scratch {
    fs::path home = fs::temp_directory_path() / ("bc-bench-hook-" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(home); }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(home, ec);
    }
};

LaunchRequest request(const Scratch& scratch, std::string program, std::vector<std::string> arguments,
                      std::string input) {
    LaunchRequest r;
    r.program = std::move(program);
    r.arguments = std::move(arguments);
    r.environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", scratch.home.string()}};
    r.input = std::move(input);
    r.deadline = 30;
    return r;
}

const char* kEvent =
    R"({"session_id":"b1","transcript_path":"/t/b1.jsonl","cwd":"/w/app","permission_mode":"default",)"
    R"("hook_event_name":"PreToolUse","tool_name":"Bash","tool_input":{"command":"make"},"tool_use_id":"t1"})";

void BM_ReportOneEvent(benchmark::State& state) {
    Scratch scratch;
    auto run = request(scratch, (hooks() / "report.sh").string(), {"claude"}, kEvent);
    for (auto _ : state) {
        LaunchResult result = Launcher().run(run);
        if (!result.succeeded()) state.SkipWithError("report.sh failed");
    }
}

void BM_FloorBarePython(benchmark::State& state) {
    Scratch scratch;
    auto run = request(scratch, "python3", {"-I", "-S", "-c", "import json, sys; json.loads(sys.stdin.read())"},
                       kEvent);
    for (auto _ : state) {
        LaunchResult result = Launcher().run(run);
        if (!result.succeeded()) state.SkipWithError("python3 failed");
    }
}

BENCHMARK(BM_ReportOneEvent)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorBarePython)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
