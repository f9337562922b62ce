// The HUD's root view with the launch's hooks, offscreen, redrawing a desk of N
// live rows (20 groups of 10, the rest without a group; a quarter of them
// working) after one row changed: the refresh and the repaint it asks for, to
// the end of the event loop's work. Also the repaint of one step of the working
// dots. Read the 1,000-row figures beside the 30-row ones of the same run: a
// redraw of one changed row should cost about the same at both.
//
//     bench_HUDRefresh [--benchmark_filter=...]
//
// links: bc_AppShell

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AppShell/HUDViews.h"
#include "Core/Snapshot.h"
#include "Screens/HUDContent.h"
#include "Screens/TimerScheduler.h"
#include "Screens/WorkingDots.h"
#include "ScreensModel/Prompts.h"

namespace brindlecove {
namespace {

class NoSettings final : public WindowSettingsStore {
public:
    WindowSettings load() noexcept override { return {}; }
    void save(const WindowSettings&) noexcept override {}
};

constexpr double kNow = 1'800'000'000;

std::string idOf(int i) { return "00000000-0000-4000-8000-" + std::to_string(100000000000 + i); }

SessionRecord row(int i, const std::string& detail) {
    static const char* states[] = {"working", "waiting", "done", "working"};
    SessionRecord r;
    r.id = idOf(i);
    r.cwd = "/Users/dana/src/p" + std::to_string(i % 40);
    r.title = "p" + std::to_string(i % 40) + " \u00B7 session " + std::to_string(i);
    r.agent = i % 3 ? Agent::claude : Agent::codex;
    r.place = PlaceID::desk;
    if (i < 200) r.project = "P" + std::to_string(i / 10);
    Live live;
    live.state = states[i % 4];
    live.since = kNow - 3 * 3600 + i;
    if (live.state == "working") live.detail = detail;
    r.life = Life::live(live);
    return r;
}

std::vector<PlaceInfo> places() {
    std::vector<PlaceInfo> out;
    for (const char* id : {"desk", "drawer", "cabinet", "bin"}) {
        PlaceInfo p;
        p.id = PlaceID(id);
        p.title = id;
        if (std::string(id) != "desk") p.clearsInto = PlaceID::desk;
        out.push_back(p);
    }
    return out;
}

// The desk with row `changed` running `detail`.
Snapshot desk(int rows, int changed, const std::string& detail) {
    std::vector<SessionRecord> records;
    std::vector<std::string> order;
    for (int i = 0; i < rows; ++i) {
        records.push_back(row(i, i == changed ? detail : "Read"));
        order.push_back(records.back().id);
    }
    std::vector<ProjectRecord> projects;
    for (int g = 0; g < 20 && g * 10 < rows; ++g) {
        ProjectRecord p;
        p.name = "P" + std::to_string(g);
        p.places = {PlaceID::desk};
        for (int i = g * 10; i < (g + 1) * 10 && i < rows; ++i) p.sessions.push_back(idOf(i));
        projects.push_back(p);
    }
    return Snapshot(Ledger(std::move(records), std::move(order), {}, std::move(projects), places(), {}));
}

void drain() {
    // Posted events (the refresh), then the repaint they asked for.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

struct World {
    explicit World(int rows)
        : hud(desk(rows, 0, "Read"), [](const AnyTrigger&) {}, scheduler),
          window(settings),
          drag([] { return 0u; }),
          env(HUDEnvironment{.hud = hud, .window = window, .nav = nav, .drag = drag, .now = [] { return kNow; }}),
          context{hud, nav, dialogs, scheduler, "/Users/dana", {}, true} {
        HUDViews::installHooks(env, context, scheduler, {}, {});
        window.setRoom(900);  // the room below the panel on a screen: the list scrolls
        content = std::make_unique<HUDContent>(env);
        content->show();
        drain();
    }

    TimerScheduler scheduler;
    HUD hud;
    NoSettings settings;
    HUDWindow window;
    Navigation nav;
    DragState drag;
    HUDEnvironment env;
    HeadlessDialogs dialogs;
    MenuContext context;
    std::unique_ptr<HUDContent> content;
};

// One world per size, made once: the benchmark library runs each case several times.
}  // namespace

static std::map<int, std::unique_ptr<World>>& worlds() {
    static std::map<int, std::unique_ptr<World>> made;
    return made;
}

namespace {

World& worldOf(int rows) {
    auto& w = worlds()[rows];
    if (!w) w = std::make_unique<World>(rows);
    return *w;
}

void HUD_OneRowChanged(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    World& world = worldOf(rows);
    // Two snapshots that differ in one working row's detail, shown in turn.
    const Snapshot a = desk(rows, 203, "Bash");
    const Snapshot b = desk(rows, 203, "Edit");
    world.hud.show(a);
    drain();
    bool flip = false;
    for (auto _ : state) {
        world.hud.show(flip ? a : b);
        flip = !flip;
        drain();
    }
}
BENCHMARK(HUD_OneRowChanged)->Arg(30)->Arg(1000)->Unit(benchmark::kMillisecond);

void HUD_NothingChanged(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    World& world = worldOf(rows);
    const Snapshot same = desk(rows, 0, "Read");
    for (auto _ : state) {
        world.hud.show(same);
        drain();
    }
}
BENCHMARK(HUD_NothingChanged)->Arg(30)->Arg(1000)->Unit(benchmark::kMillisecond);

// A desk of N rows shown for the first time: every row made, wrapped and placed. Read the
// 1,000-row figure beside 1,000/30 times the 30-row one: above it, showing is worse than linear.
void HUD_FirstShow(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto world = std::make_unique<World>(rows);
        state.PauseTiming();
        world.reset();
        drain();
        state.ResumeTiming();
    }
}
BENCHMARK(HUD_FirstShow)->Arg(30)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

// One step of the working dots' shared clock and the repaint it asks for.
void HUD_DotsStep(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    World& world = worldOf(rows);
    world.hud.show(desk(rows, 0, "Read"));
    drain();
    for (auto _ : state) {
        DotsClock::shared().step();
        drain();
    }
    state.counters["dots"] = DotsClock::shared().showing();
}
BENCHMARK(HUD_DotsStep)->Arg(30)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brindlecove

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    brindlecove::worlds().clear();  // the views go before the application
    return 0;
}
