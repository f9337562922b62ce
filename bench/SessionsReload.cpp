// links: bc_ClosedFeature bc_SessionsFeature bc_NamesFeature bc_Kernel
// Reload and sweep with 1,000 live sessions and 10,000 ended ones held in the list,
// and the closed list's reload over their history files (each asks whether the list holds it).
#include <benchmark/benchmark.h>

#include <unordered_map>

#include "ClosedFeature/Closed.h"
#include "NamesFeature/Names.h"
#include "SessionsFeature/Sessions.h"

using namespace brindlecove;

namespace {

// Times Sessions::reload, Sessions::sweep and Closed::reload against an in-memory world, at three
// sizes with ten ended sessions to one live one. The fakes answer from plain members or with
// constants, so their calls cost no disk, process or terminal work. World fills the source and the
// stores first, then builds Names and Sessions over them and applies the terminal tabs once. The
// benchmarks build their World outside the timed loop and repeat one call on it; the closed list's
// benchmark also reloads the model first.
struct Source final : SessionSource {
    std::vector<Session> files;
    std::unordered_map<std::string, Ending> history;
    std::vector<Session> list() noexcept override { return files; }
    std::optional<Session> settle(const std::string&, double, const std::string&,
                                  const std::optional<SessionStamp>&) noexcept override {
        return {};
    }
    void archive(const std::string&, double) noexcept override {}
    void discard(const std::string&) noexcept override {}
    // Answers in the order asked and leaves out ids without history, so the result can be shorter
    // than the request and the two cannot be paired by position.
    std::vector<Ending> endings(const std::vector<std::string>& ids) noexcept override {
        std::vector<Ending> out;
        for (const auto& id : ids)
            if (auto it = history.find(id); it != history.end()) out.push_back(it->second);
        return out;
    }
};
struct Probe final : ProcessProbe {
    bool isAlive(std::int32_t) noexcept override { return true; }
    bool hasBackgroundShell(std::int32_t) noexcept override { return false; }
    // Earlier than the start times World makes: with 4,000 live sessions the oldest is 1714580000
    // - 3999 = 1714576001.
    double bootTime() noexcept override { return 1714000000; }
    bool transcriptMoved(const std::string&, double) noexcept override { return false; }
};
struct Terminal final : SessionTerminal {
    void focus(const std::string&, const std::optional<std::string>&) noexcept override {}
    void close(std::int32_t, const std::string&, const std::optional<std::string>&) noexcept override {}
    void resume(const std::vector<Resumable>&) noexcept override {}
    void start(const Resumable&) noexcept override {}
};
// A save replaces the state in memory and a later load returns it. World writes the starting state
// straight into the member.
struct Store final : SessionsStateStore {
    SessionsState state;
    SessionsState load() noexcept override { return state; }
    void save(const SessionsState& s) noexcept override { state = s; }
};
struct NoNames final : NameStore {
    NameMap names;
    NameMap load() noexcept override { return names; }
    void save(const NameMap&) noexcept override {}
};
struct FixedClock final : Clock {
    // Later than the times in the data: with 4,000 live sessions the newest since is 1714593999.
    double now() const override { return 1714600000; }
};

// Members are destroyed in reverse order, so model goes before names, and both before the fakes
// they were built over. Keep the two pointers last.
struct World {
    Source source;
    Probe probe;
    Terminal terminal;
    Store store;
    NoNames nameStore;
    FixedClock clock;
    std::unique_ptr<Names> names;
    std::unique_ptr<Sessions> model;

    World(int live, int ended) {
        for (int i = 0; i < ended; ++i) {
            std::string id = "ended-" + std::to_string(i);
            store.state.order.push_back(id);
            store.state.knownTitles[id] = "Task " + std::to_string(i);
            source.history[id] = Ending{id, 1714500000.0 + i, {}, {}, "/w/app" + std::to_string(i), {}, Agent::claude};
            // One ended session in ten gets a name, so 1,000 of 10,000; the others have just their
            // known title.
            if (i % 10 == 0) nameStore.names[id] = "Named " + std::to_string(i);
        }
        std::vector<Tab> tabs;
        for (int i = 0; i < live; ++i) {
            Session s;
            s.session_id = "live-" + std::to_string(i);
            s.state = i % 3 == 0 ? "working" : "done";
            // since rises with i while started falls, so ordering by one is the reverse of
            // ordering by the other.
            s.since = 1714590000.0 + i;
            s.started = 1714580000.0 - i;
            s.pid = 1000 + i;
            s.tty = "/dev/ttys" + std::to_string(i);
            s.cwd = "/Users/dana/src/p" + std::to_string(i);
            // Must come before s is moved below, because it reads the tty that ties the tab to its
            // session.
            tabs.push_back({*s.tty, "\u2733 Task " + std::to_string(i)});
            source.files.push_back(std::move(s));
        }
        // Built only after the loops have filled the source and stores, so the data is there
        // whenever the two models load it.
        names = std::make_unique<Names>(nameStore);
        model = std::make_unique<Sessions>(source, probe, terminal, store, *names, clock);
        model->applyTabs(tabs, "", false);
    }
};

void BM_Reload(benchmark::State& st) {
    World w(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
    for (auto _ : st) {
        w.model->reload();
        benchmark::DoNotOptimize(w.model->rows().size());
    }
    // N counts live and ended together: 1,100, 11,000 and 44,000.
    st.SetComplexityN(st.range(0) + st.range(1));
}
BENCHMARK(BM_Reload)->Args({100, 1000})->Args({1000, 10000})->Args({4000, 40000})->Complexity();

void BM_Sweep(benchmark::State& st) {
    World w(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
    for (auto _ : st) benchmark::DoNotOptimize(w.model->sweep().files.size());
    // N is the live count alone. The ended ones grow in the same ratio, so the curve keeps its
    // shape and only the coefficient changes.
    st.SetComplexityN(st.range(0));
}
BENCHMARK(BM_Sweep)->Args({100, 1000})->Args({1000, 10000})->Args({4000, 40000})->Complexity();

struct History final : HistorySource {
    std::vector<Ended> files;
    std::vector<Ended> list() noexcept override { return files; }
    void remove(const std::string&) noexcept override {}
};
struct Marks final : ClosedStateStore {
    ClosedState state;
    ClosedState load() noexcept override { return state; }
    void save(const ClosedState& s) noexcept override { state = s; }
};
struct NoReopener final : Reopener {
    void resume(const std::vector<Resumable>&) noexcept override {}
};

void BM_ClosedReload(benchmark::State& st) {
    World w(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
    // The model's list has to be filled before the closed list asks it about ids.
    w.model->reload();
    History history;
    for (int i = 0; i < st.range(1); ++i) {
        Ended e;
        // The same ids World put in the stored order, so the history files and the session list
        // speak of the same sessions.
        e.session_id = "ended-" + std::to_string(i);
        e.ended = 1714500000.0 + i;
        e.cwd = "/w/app" + std::to_string(i);
        e.end_reason = "process_gone";
        history.files.push_back(std::move(e));
    }
    Marks marks;
    NoReopener reopener;
    // Declared after what it is built over, so it is destroyed first.
    Closed closed(history, marks, reopener, *w.model, *w.names, "/home/dana", w.clock);
    for (auto _ : st) {
        closed.reload();
        benchmark::DoNotOptimize(closed.ended().size());
    }
    st.SetComplexityN(st.range(0) + st.range(1));
}
BENCHMARK(BM_ClosedReload)->Args({100, 1000})->Args({1000, 10000})->Args({4000, 40000})->Complexity();

}  // namespace

BENCHMARK_MAIN();
