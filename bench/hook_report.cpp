// links: bc_SubprocessAdapter
// The agents wait for the hook on every event: one run of report.sh (bash, then Python) per
// event beside its floor, a bare `python3 -I -S` started the same way. Agents inherit the
// developer's PATH, where a version manager's shims often come first; the hook runs with a
// stand-in shim folder first on PATH (a `python3` that waits 0.15 s, then execs the system's),
// so a hook that took python3 from PATH would show it. The hook lives in the build folder's
// resources (share/brindlecove/hooks, beside this program's folder).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Kernel/Folders.h"
#include "SubprocessAdapter/Launcher.h"

namespace {

using namespace brindlecove;
namespace fs = std::filesystem;

fs::path hooks() { return folders::resources() / "hooks"; }

struct Scratch {
    fs::path home = fs::temp_directory_path() / ("bc-bench-hook-" + std::to_string(::getpid()));
    fs::path shims = home / "shims";
    Scratch() {
        fs::create_directories(shims);
        const fs::path shim = shims / "python3";
        std::FILE* f = std::fopen(shim.c_str(), "w");
        if (f) {
            std::fputs("#!/bin/sh\nsleep 0.15\nexec /usr/bin/python3 \"$@\"\n", f);
            std::fclose(f);
        }
        fs::permissions(shim, fs::perms::owner_all);
    }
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
    r.environment = {{"PATH", scratch.shims.string() + ":/usr/bin:/bin"}, {"HOME", scratch.home.string()}};
    r.input = std::move(input);
    r.deadline = 30;
    return r;
}

// What Claude Code sends for each event (trimmed to the keys the hook reads).
const char* kEvents[] = {
    R"({"session_id":"b1","transcript_path":"/t/b1.jsonl","cwd":"/w/app","hook_event_name":"SessionStart",)"
    R"("source":"startup"})",
    R"({"session_id":"b1","transcript_path":"/t/b1.jsonl","cwd":"/w/app","hook_event_name":"UserPromptSubmit",)"
    R"("prompt":"make the tests pass"})",
    R"({"session_id":"b1","transcript_path":"/t/b1.jsonl","cwd":"/w/app","permission_mode":"default",)"
    R"("hook_event_name":"PreToolUse","tool_name":"Bash","tool_input":{"command":"make"},"tool_use_id":"t1"})",
    R"({"session_id":"b1","transcript_path":"/t/b1.jsonl","cwd":"/w/app","hook_event_name":"PostToolUse",)"
    R"("tool_name":"Bash","tool_input":{"command":"make"},"tool_response":{"stdout":"ok"},"tool_use_id":"t1"})",
    R"({"session_id":"b1","transcript_path":"/t/b1.jsonl","cwd":"/w/app","hook_event_name":"Notification",)"
    R"("message":"Claude needs your permission to use Bash","notification_type":"permission_prompt"})",
    R"({"session_id":"b1","transcript_path":"/t/b1.jsonl","cwd":"/w/app","hook_event_name":"Stop",)"
    R"("stop_hook_active":false})",
    R"({"session_id":"b1","transcript_path":"/t/b1.jsonl","cwd":"/w/app","hook_event_name":"SessionEnd",)"
    R"("reason":"prompt_input_exit"})",
};
const char* kEventNames[] = {"SessionStart", "UserPromptSubmit", "PreToolUse", "PostToolUse",
                             "Notification", "Stop",         "SessionEnd"};

void BM_ReportOneEvent(benchmark::State& state) {
    Scratch scratch;
    const auto event = static_cast<std::size_t>(state.range(0));
    state.SetLabel(kEventNames[event]);
    auto run = request(scratch, (hooks() / "report.sh").string(), {"claude"}, kEvents[event]);
    for (auto _ : state) {
        LaunchResult result = Launcher().run(run);
        if (!result.succeeded()) state.SkipWithError("report.sh failed");
    }
}

void BM_FloorBarePython(benchmark::State& state) {
    Scratch scratch;
    auto run = request(scratch, "/usr/bin/python3",
                       {"-I", "-S", "-c", "import json, sys; json.loads(sys.stdin.read())"}, kEvents[2]);
    for (auto _ : state) {
        LaunchResult result = Launcher().run(run);
        if (!result.succeeded()) state.SkipWithError("python3 failed");
    }
}

BENCHMARK(BM_ReportOneEvent)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorBarePython)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
