// links: bc_Brindlecove
// A `Look` after one live file changed, through the program's own composition root over a
// real data folder: N live sessions (50 of them running a shell command in a real child
// process) and 10 N ended ones. Measured is the main thread's time from the `Look` until
// the main queue is idle again, beside the floor of the file work the look needs, timed
// in the same iteration: one read and parse of every live file and one stat of every
// history file, in a plain loop on one thread.
//
// Counters: floor_ms (the floor's time per look), ratio (the look over its floor).
// Every process the benchmark starts is ended before it exits.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Brindlecove/MainQueue.h"
#include "Brindlecove/Program.h"
#include "Brindlecove/StorageAccess.h"
#include "Core/Runtime.h"
#include "PlatformAdapter/UserDefaults.h"
#include "PlatformAdapter/WorkerQueue.h"
#include "ScreensModel/Prompts.h"
#include "FileAdapter/FileOps.h"

extern char** environ;

using namespace brindlecove;
namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;

namespace {

constexpr int kShells = 50;

// The agents of the shell sessions: each runs one child whose arguments name a shell
// snapshot. All in one process group, ended at exit (and they end by themselves after 10 minutes).
struct Shells {
    std::vector<pid_t> agents;
    pid_t group = 0;

    void start(int count) {
        for (int i = 0; i < count; ++i) {
            posix_spawnattr_t attr;
            posix_spawnattr_init(&attr);
            posix_spawnattr_setpgroup(&attr, group);
            posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
            std::string inner = "sleep 600; : /tmp/shell-snapshots/snapshot-bash-" + std::to_string(i) + ".sh";
            std::string script = "sh -c '" + inner + "' & wait";
            std::vector<std::string> argv{"/bin/sh", "-c", script};
            std::vector<char*> args;
            for (auto& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            pid_t pid = 0;
            if (::posix_spawn(&pid, "/bin/sh", nullptr, &attr, args.data(), environ) == 0) {
                agents.push_back(pid);
                if (group == 0) group = pid;
            }
            posix_spawnattr_destroy(&attr);
        }
    }
    void stop() {
        if (group > 0) ::killpg(group, SIGKILL);
        for (pid_t pid : agents) {
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        agents.clear();
        group = 0;
    }
    ~Shells() { stop(); }
};

Shells& shells() {
    static Shells s;
    return s;
}

std::string liveId(int i) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "00000000-0000-4000-8000-%012d", i);
    return buffer;
}
std::string endedId(int i) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "10000000-0000-4000-8000-%012d", i);
    return buffer;
}

nlohmann::json liveRecord(int i, pid_t pid, double updated) {
    static const char* states[] = {"working", "waiting", "done", "working"};
    return {{"session_id", liveId(i)},
            {"cwd", "/Users/dana/src/p" + std::to_string(i % 40)},
            {"tty", "/dev/ttys" + std::to_string(i)},
            {"state", pid > 0 && i < kShells ? "shell" : states[i % 4]},
            {"since", 1714564800 + i},
            {"started", 1714560000 + i},
            {"updated", updated},
            {"pid", pid},
            {"agent", i % 3 ? "claude" : "codex"}};
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A migrated data folder with `live` live and `ended` ended sessions, and the environment
// that points the program at it.
struct World {
    fs::path root;
    int live = 0;
    std::vector<pid_t> pids;

    World(int liveCount, int endedCount) : live(liveCount) {
        std::string pattern = (fs::temp_directory_path() / "bc-bench-look-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        for (const char* d : {"sessions", "history", "state", "home", "config"}) fs::create_directories(root / d);
        shells().stop();
        shells().start(kShells);
        nlohmann::json order = nlohmann::json::array();
        for (int i = 0; i < live; ++i) {
            pid_t pid = i < static_cast<int>(shells().agents.size()) ? shells().agents[i] : ::getpid();
            pids.push_back(pid);
            order.push_back(liveId(i));
            writeFile(root / "sessions" / (liveId(i) + ".json"), liveRecord(i, pid, 1714564800 + i).dump());
        }
        for (int i = 0; i < endedCount; ++i) {
            nlohmann::json rec = {{"session_id", endedId(i)},
                                  {"cwd", "/Users/dana/src/p" + std::to_string(i % 40)},
                                  {"ended", 1714000000 + i},
                                  {"end_reason", "process_gone"},
                                  {"agent", "claude"}};
            writeFile(root / "history" / (endedId(i) + ".json"), rec.dump());
        }
        nlohmann::json projects = nlohmann::json::array();
        for (int k = 0; k < 20; ++k) {
            nlohmann::json members = nlohmann::json::array();
            for (int j = k * 10; j < (k + 1) * 10 && j < live; ++j) members.push_back(liveId(j));
            projects.push_back({{"name", "P" + std::to_string(k)}, {"places", nlohmann::json::array({"desk"})},
                                {"sessions", members}});
        }
        nlohmann::json ledger = {
            {"version", 1},
            {"closed", {{"discarded", nlohmann::json::array()}, {"hidden", nlohmann::json::array()},
                        {"saved", nlohmann::json::array()}}},
            {"places", {{"seeded", true}}},
            {"projects", projects},
            {"sessions", {{"flagged", nlohmann::json::array()}, {"incinerated", nlohmann::json::array()},
                          {"knownTitles", nlohmann::json::object()}, {"order", order},
                          {"seen", nlohmann::json::object()}}}};
        writeFile(root / "state" / "ledger.json", ledger.dump());
        writeFile(root / "state" / ".migrated-from-defaults", "");
        ::setenv("HUD_ROOT", root.c_str(), 1);
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    }
    ~World() {
        shells().stop();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // The hook's next event for one session: a new `updated`.
    void touch(int i, double updated) {
        writeFile(root / "sessions" / (liveId(i) + ".json"), liveRecord(i, pids[i], updated).dump());
    }

    // The floor: read and parse every live file, stat every history file, one thread.
    std::size_t floor() const {
        std::size_t seen = 0;
        for (const auto& name : files::entryNames(root / "sessions")) {
            auto bytes = files::readRegular(root / "sessions" / name);
            if (!bytes) continue;
            auto parsed = nlohmann::json::parse(*bytes, nullptr, false);
            seen += parsed.is_object() ? 1 : 0;
        }
        for (const auto& name : files::entryNames(root / "history")) {
            struct stat st {};
            seen += ::stat((root / "history" / name).c_str(), &st) == 0 ? 1 : 0;
        }
        return seen;
    }
};

// Drains the main queue until nothing is left to run now.
void drain(MainQueue& main) {
    while (main.turn() > 0) {
    }
}

void Look_OneChangedFile(benchmark::State& state) {
    const int live = static_cast<int>(state.range(0));
    World world(live, 10 * live);
    auto* defaults = new UserDefaults();
    MainQueue main;
    SerialQueue worker;
    SystemClock clock;
    HeadlessDialogs dialogs;
    ParsedFiles parsed;
    StorageAccess storage = StorageAccess::files(Paths::fromEnvironment(), parsed);
    auto app = std::make_unique<Wiring>(storage, Program::platform(*defaults, main, worker, clock, dialogs));
    app->core->send(Look{Look::Why::start});
    drain(main);
    // One look with the ledger published, so that what the first publication leads to is done.
    world.touch(kShells, 1714599999);
    app->core->send(Look{Look::Why::files});
    drain(main);

    double floorTotal = 0, lookTotal = 0;
    double updated = 1714600000;
    int next = kShells;
    for (auto _ : state) {
        world.touch(next, ++updated);
        next = next + 1 < live ? next + 1 : kShells;
        const auto start = std::chrono::steady_clock::now();
        app->core->send(Look{Look::Why::files});
        drain(main);
        const double look = Seconds(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(look);
        lookTotal += look;

        const auto floorStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(world.floor());
        floorTotal += Seconds(std::chrono::steady_clock::now() - floorStart).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floorTotal / n * 1000;
    state.counters["ratio"] = lookTotal / floorTotal;
    app.reset();
    delete defaults;
}

}  // namespace

BENCHMARK(Look_OneChangedFile)->Arg(1000)->Arg(4000)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shells().stop();
    return 0;
}
