// links: bc_ProjectsFeature bc_Core bc_Kernel
// Choosing the groups to show with 10,000 members in 500 projects of 20, against as many sessions
// present: a project shows once one of its members is present, so the members that are absent (the
// ended sessions the groups still hold) cost the most. Args: members present out of every 20, and
// how many of every 1,000 ids are not plain ASCII (a name typed with an accent).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <set>
#include <string>

#include "ProjectsFeature/ProjectsRules.h"

using namespace brindlecove;

namespace {

constexpr int kProjects = 500;
constexpr int kPerProject = 20;

std::string sessionId(int i, bool accented) {
    char hex[40];
    std::snprintf(hex, sizeof hex, "%08x-4c1e-9a7b-%012x", 0x5e551000u + static_cast<unsigned>(i),
                  static_cast<unsigned>(i) * 2654435761u);
    return accented ? std::string("caf\u00E9-") + hex : std::string(hex);
}

void groupedBench(benchmark::State& state) {
    const int presentPer20 = static_cast<int>(state.range(0));
    const int accentedPer1000 = static_cast<int>(state.range(1));
    auto accented = [&](int i) { return accentedPer1000 > 0 && i % (1000 / accentedPer1000) == 0; };
    ProjectList projects;
    std::set<std::string> present;
    int next = 0;
    for (int p = 0; p < kProjects; ++p) {
        Project project{"Group " + std::to_string(p), {}, std::nullopt, {}};
        for (int m = 0; m < kPerProject; ++m, ++next)
            project.sessions.push_back(sessionId(next, accented(next)));
        // The present members stand last, so every absent one before them is looked up.
        for (int m = kPerProject - presentPer20; m < kPerProject; ++m) present.insert(project.sessions[m]);
        projects.push_back(std::move(project));
    }
    // The rest of the present sessions belong to no group.
    for (int i = next; present.size() < static_cast<std::size_t>(kProjects * kPerProject); ++i)
        present.insert(sessionId(i, accented(i)));
    for (auto _ : state) benchmark::DoNotOptimize(ProjectsRules::grouped(projects, present, false));
    state.counters["members"] = kProjects * kPerProject;
    state.counters["present"] = static_cast<double>(present.size());
}

}  // namespace

BENCHMARK(groupedBench)
    ->ArgNames({"presentPer20", "accentedPer1000"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 10})
    ->Args({1, 10})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
