// links: bc_Brindlecove
// A `Look` through the program's own composition root over a real data folder: N live
// sessions (50 of them in "shell", each running a shell command in a real child process)
// and M ended ones. One scale per process (the data folder is the process's own, fixed at
// its first use), its world made once, a fixed number of looks per case:
//   Look_Unchanged        a folder look with nothing changed since the last (`Scanned` withheld)
//   Look_UnchangedReload  a wake look with nothing changed (`Scanned` sent, the features reloaded)
//   Look_LiveChanged      a folder look after the hook rewrote one live file (a new `since`)
//   Look_HistoryChanged   a wake look after one history file was rewritten (a new `ended`);
//                         a folder look would withhold `Scanned`, the live files being unchanged
// Measured is the main thread's time from the `Look` until the main queue is idle again,
// beside the floor of the work the look needs, timed in the same iteration on one thread:
// one read and parse of every live file, one stat of every history file, one read of
// /proc/<pid>/stat per live file's pid, the children of every "shell" session's process
// (/proc/<pid>/task/*/children and their command lines), and for the history case one
// read and parse of the changed file.
//
// Counters: floor_ms (the floor's time per look), ratio (the look over its floor).
// A look that reads fewer files than there are live sessions, or whose change does not
// reach the engine's snapshot, fails the run (exit status 1).
// Every process the benchmark starts is ended before it exits.
//
// Usage: bench_LookAtScale --live=N [--ended=M] [--iterations=K] [benchmark flags]
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <cstring>
#include <algorithm>

#include <nlohmann/json.hpp>

#include "Brindlecove/MainQueue.h"
#include "Brindlecove/Program.h"
#include "Brindlecove/StorageAccess.h"
#include "Core/RuntimePort.h"
#include "PlatformAdapter/UserDefaults.h"
#include "PlatformAdapter/WorkerQueue.h"
#include "ScreensModel/Prompts.h"
#include "FileAdapter/FileOps.h"
#include "LookFloor.h"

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

nlohmann::json liveRecord(int i, pid_t pid, double updated, double since) {
    static const char* states[] = {"working", "waiting", "done", "working"};
    return {{"session_id", liveId(i)},
            {"cwd", "/Users/dana/src/p" + std::to_string(i % 40)},
            {"tty", "/dev/ttys" + std::to_string(i)},
            {"state", pid > 0 && i < kShells ? "shell" : states[i % 4]},
            {"since", since},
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
            writeFile(root / "sessions" / (liveId(i) + ".json"), liveRecord(i, pid, 1714564800 + i, 1714564800 + i).dump());
        }
        for (int i = 0; i < endedCount; ++i) writeFile(historyPath(i), endedRecord(i, 1714000000 + i).dump());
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

    static nlohmann::json endedRecord(int i, double ended) {
        return {{"session_id", endedId(i)},
                {"cwd", "/Users/dana/src/p" + std::to_string(i % 40)},
                {"ended", ended},
                {"end_reason", "process_gone"},
                {"agent", "claude"}};
    }
    fs::path historyPath(int i) const { return root / "history" / (endedId(i) + ".json"); }

    // The hook's next event for one session: a new `updated` and `since`.
    void touch(int i, double at) {
        writeFile(root / "sessions" / (liveId(i) + ".json"), liveRecord(i, pids[i], at, at).dump());
    }
    // A history file rewritten in place with a new `ended`.
    void rewriteHistory(int i, double ended) { writeFile(historyPath(i), endedRecord(i, ended).dump()); }

    // The floor of a look over this world (see LookFloor.h).
    std::size_t floor(std::optional<int> changedHistory = std::nullopt) const {
        return lookfloor::floor(root, changedHistory ? std::optional<fs::path>(historyPath(*changedHistory))
                                                     : std::nullopt);
    }
};

// Drains the main queue until nothing is left to run now.
void drain(MainQueue& main) {
    while (main.turn() > 0) {
    }
}

// Read system calls this process has made so far (/proc/self/io's "syscr").
std::uint64_t readCalls() {
    std::ifstream in("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (in >> key >> value)
        if (key == "syscr:") return value;
    return 0;
}

struct Scale {
    int live = 1000;
    int ended = 10000;
    int iterations = 20;
};

Scale& scale() {
    static Scale s;
    return s;
}

bool failed = false;

void fail(benchmark::State& state, const std::string& why) {
    if (!failed) std::fprintf(stderr, "bench_LookAtScale: %s\n", why.c_str());
    failed = true;
    state.SkipWithError(why.c_str());
}

// The world and the program over it: made once per process.
struct Bench {
    World world;
    UserDefaults* defaults = new UserDefaults();
    MainQueue main;
    SerialQueue worker;
    SystemClock clock;
    HeadlessDialogs dialogs;
    brindlecove::Program::Desktop desktop;
    ParsedFiles parsed;
    StorageAccess storage = StorageAccess::files(Paths::fromEnvironment(), parsed);
    std::unique_ptr<Wiring> app;
    double at = 1714600000;
    int nextLive = kShells;
    int nextEnded = 0;

    Bench() : world(scale().live, scale().ended) {
        app = std::make_unique<Wiring>(storage, platformOf(*this));
        app->core->send(Look{Look::Why::start});
        drain(main);
        // One look with the ledger published, so that what the first publication leads to is done.
        world.touch(kShells, at);
        look();
    }
    ~Bench() {
        app.reset();
        delete defaults;
    }
    static Wiring::Platform platformOf(Bench& p) {
        return brindlecove::Program::platform(*p.defaults, p.main, p.worker, p.clock, p.dialogs, p.desktop);
    }

    // One look; its main-thread time and the read calls it made.
    std::pair<double, std::uint64_t> look(Look::Why why = Look::Why::files) {
        const std::uint64_t before = readCalls();
        const auto start = std::chrono::steady_clock::now();
        app->core->send(Look{why});
        drain(main);
        const double took = Seconds(std::chrono::steady_clock::now() - start).count();
        return {took, readCalls() - before};
    }
};

Bench& bench() {
    static Bench p;
    return p;
}

enum class Change { none, live, history };

void runLooks(benchmark::State& state, Change change, Look::Why why) {
    Bench& p = bench();
    const int live = scale().live;
    double floorTotal = 0, lookTotal = 0;
    for (auto _ : state) {
        std::optional<int> changedHistory;
        std::string id;
        double value = ++p.at;
        if (change == Change::live) {
            id = liveId(p.nextLive);
            p.world.touch(p.nextLive, value);
            p.nextLive = p.nextLive + 1 < live ? p.nextLive + 1 : kShells;
        } else if (change == Change::history && scale().ended > 0) {
            changedHistory = p.nextEnded;
            id = endedId(p.nextEnded);
            p.world.rewriteHistory(p.nextEnded, value);
            p.nextEnded = (p.nextEnded + 1) % scale().ended;
        }
        const auto [took, reads] = p.look(why);
        state.SetIterationTime(took);
        lookTotal += took;
        if (reads < static_cast<std::uint64_t>(live)) {
            fail(state, "a look made " + std::to_string(reads) + " reads for " + std::to_string(live) + " live files");
            break;
        }
        if (!id.empty()) {
            const SessionRecord* r = p.app->core->snapshot()[id];
            const bool seen = r && (change == Change::live ? r->life.live() && r->life.live()->since == value
                                                           : r->dormant() && r->dormant()->at == value);
            if (!seen) {
                fail(state, "the change of " + id + " did not reach the snapshot");
                break;
            }
        }
        const auto floorStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(p.world.floor(changedHistory));
        floorTotal += Seconds(std::chrono::steady_clock::now() - floorStart).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floorTotal / n * 1000;
    state.counters["ratio"] = floorTotal > 0 ? lookTotal / floorTotal : 0;
}

bool takeFlag(int& argc, char** argv, const char* name, int& out) {
    const std::size_t n = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, n) != 0 || argv[i][n] != '=') continue;
        out = std::atoi(argv[i] + n + 1);
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Scale& s = scale();
    bool haveLive = takeFlag(argc, argv, "--live", s.live);
    if (!takeFlag(argc, argv, "--ended", s.ended)) s.ended = 10 * s.live;
    takeFlag(argc, argv, "--iterations", s.iterations);
    if (!haveLive || s.live <= kShells || s.ended < 0 || s.iterations < 1) {
        std::fprintf(stderr, "usage: %s --live=N (more than %d) [--ended=M] [--iterations=K] [benchmark flags]\n",
                     argv[0], kShells);
        return 2;
    }
    const std::string suffix = "/" + std::to_string(s.live) + "/" + std::to_string(s.ended);
    struct Case {
        const char* name;
        Change change;
        Look::Why why;
    };
    for (const Case& c : {Case{"Look_Unchanged", Change::none, Look::Why::files},
                          Case{"Look_UnchangedReload", Change::none, Look::Why::wake},
                          Case{"Look_LiveChanged", Change::live, Look::Why::files},
                          Case{"Look_HistoryChanged", Change::history, Look::Why::wake}}) {
        benchmark::RegisterBenchmark((c.name + suffix).c_str(),
                                     [c](benchmark::State& st) { runLooks(st, c.change, c.why); })
            ->Iterations(s.iterations)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shells().stop();
    return failed ? 1 : 0;
}
