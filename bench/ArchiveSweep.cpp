// links: bc_Brindlecove
// One sweep that finds 10,000 live sessions whose processes are gone, through the program's
// own composition root over a real data folder: the main thread's time from the `Look` until
// the main queue is idle (every session archived into the history folder and the features
// reloaded), then the time until the batch is on the disk and the live files are gone (on
// the sync thread). Beside them, in the same iteration, the floor: a plain loop that writes
// the 10,000 history copies and removes the live files, then one sync.
//
// Counters: durable_ms (look until the batch is synced), floor_ms, ratio (look over floor).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Brindlecove/MainQueue.h"
#include "Brindlecove/Program.h"
#include "Brindlecove/StorageAccess.h"
#include "Core/RuntimePort.h"
#include "Kernel/DiskSync.h"
#include "PlatformAdapter/UserDefaults.h"
#include "PlatformAdapter/WorkerQueue.h"
#include "ScreensModel/Prompts.h"
#include "FileAdapter/FileOps.h"

extern char** environ;

using namespace brindlecove;
namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;

namespace {

constexpr int kDead = 10000;

// The id of a process that has ended (and been reaped).
pid_t deadPid() {
    pid_t pid = 0;
    char arg0[] = "/bin/true";
    char* argv[] = {arg0, nullptr};
    if (::posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ) != 0) return 999999;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

std::string record(int i, pid_t pid) {
    char id[40];
    std::snprintf(id, sizeof id, "20000000-0000-4000-8000-%012d", i);
    return nlohmann::json{{"session_id", id},           {"cwd", "/Users/dana/src/p" + std::to_string(i % 40)},
                          {"tty", "/dev/ttys1"},        {"state", "working"},
                          {"since", 1714564800 + i},    {"started", 1714560000},
                          {"updated", 1714564800 + i},  {"pid", pid},
                          {"agent", "claude"}}
        .dump();
}

fs::path freshFolder(pid_t pid) {
    std::string pattern = (fs::temp_directory_path() / "bc-bench-archive-XXXXXX").string();
    fs::path root = ::mkdtemp(pattern.data());
    for (const char* d : {"sessions", "history", "state", "home", "config"}) fs::create_directories(root / d);
    for (int i = 0; i < kDead; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "20000000-0000-4000-8000-%012d.json", i);
        std::ofstream(root / "sessions" / name) << record(i, pid);
    }
    std::ofstream(root / "state" / ".migrated-from-defaults");
    return root;
}

// The floor: write every history copy and remove every live file, then sync once.
void floorWork(const fs::path& root) {
    for (const auto& name : files::entryNames(root / "sessions")) {
        auto bytes = files::readRegular(root / "sessions" / name);
        if (!bytes) continue;
        int fd = ::open((root / "history" / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        benchmark::DoNotOptimize(::write(fd, bytes->data(), bytes->size()));
        ::close(fd);
        ::unlink((root / "sessions" / name).c_str());
    }
    diskSync::fileSystemOf(root / "history");
}

void Archive_TenThousandGone(benchmark::State& state) {
    const pid_t pid = deadPid();
    double lookTotal = 0, durableTotal = 0, floorTotal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::path root = freshFolder(pid);
        fs::path floorRoot = freshFolder(pid);
        ::setenv("HUD_ROOT", root.c_str(), 1);
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        auto defaults = std::make_unique<UserDefaults>();
        MainQueue main;
        SerialQueue worker;
        SystemClock clock;
        HeadlessDialogs dialogs;
        ParsedFiles parsed;
        StorageAccess storage = StorageAccess::files(Paths::fromEnvironment(), parsed);
        Program::Desktop desktop;
        auto app =
            std::make_unique<Wiring>(storage, Program::platform(*defaults, main, worker, clock, dialogs, desktop));
        diskSync::fileSystemOf(root);
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        app->core->send(Look{Look::Why::start});
        while (main.turn() > 0) {
        }
        const auto looked = std::chrono::steady_clock::now();
        diskSync::wait();
        const auto durable = std::chrono::steady_clock::now();
        lookTotal += Seconds(looked - start).count();
        durableTotal += Seconds(durable - start).count();
        state.SetIterationTime(Seconds(looked - start).count());

        const auto floorStart = std::chrono::steady_clock::now();
        floorWork(floorRoot);
        floorTotal += Seconds(std::chrono::steady_clock::now() - floorStart).count();

        state.PauseTiming();
        const auto left = files::entryNames(root / "sessions").size();
        const auto archived = files::entryNames(root / "history").size();
        if (left != 0 || archived != kDead)
            std::fprintf(stderr, "after the sweep: %zu live files left, %zu history files\n", left, archived);
        app.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
        fs::remove_all(floorRoot, ec);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["durable_ms"] = durableTotal / n * 1000;
    state.counters["floor_ms"] = floorTotal / n * 1000;
    state.counters["ratio"] = lookTotal / floorTotal;
}

}  // namespace

BENCHMARK(Archive_TenThousandGone)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
