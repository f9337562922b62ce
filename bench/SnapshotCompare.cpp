// links: bc_Core bc_Kernel
// Publishing compares each new snapshot with the last one. Parts the ledger did
// not replace are the same collections and compare by pointer; only a replaced
// part is compared by value.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Core/Ledger.h"
#include "Core/Snapshot.h"

namespace brindlecove {
namespace {

Ledger projection(int sessions) {
    std::vector<SessionRecord> records;
    std::vector<std::string> order;
    for (int i = 0; i < sessions; ++i) {
        SessionRecord r;
        r.id = "session-" + std::to_string(i);
        r.title = "A session with a title of ordinary length " + std::to_string(i);
        r.cwd = "/home/dev/projects/app-" + std::to_string(i % 7);
        r.place = PlaceID::desk;
        r.life = Life::live(
            Live{"working", std::nullopt, 1714564800.0 + i, std::nullopt, false, false, true, false});
        order.push_back(r.id);
        records.push_back(std::move(r));
    }
    return Ledger(std::move(records), order, order, {}, {}, {});
}

// The ledger is unchanged since the last publish: six pointer comparisons.
void BM_CompareUnchanged(benchmark::State& state) {
    Ledger ledger = projection(static_cast<int>(state.range(0)));
    Snapshot last(ledger);
    for (auto _ : state) {
        Snapshot next(ledger);
        benchmark::DoNotOptimize(next == last);
    }
}
BENCHMARK(BM_CompareUnchanged)->Arg(50)->Arg(500);

// Only the undo list was replaced: the records are still shared.
void BM_CompareOnePartReplaced(benchmark::State& state) {
    Ledger ledger = projection(static_cast<int>(state.range(0)));
    Snapshot last(ledger);
    ledger.setUndo({UndoEntry{1, "Moved a session", true, {}}});
    for (auto _ : state) {
        Snapshot next(ledger);
        benchmark::DoNotOptimize(next == last);
    }
}
BENCHMARK(BM_CompareOnePartReplaced)->Arg(50)->Arg(500);

// A fresh projection equal to the last: every part is compared by value.
void BM_CompareEqualProjection(benchmark::State& state) {
    Ledger ledger = projection(static_cast<int>(state.range(0)));
    Snapshot last(ledger);
    ledger.adopt(projection(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        Snapshot next(ledger);
        benchmark::DoNotOptimize(next == last);
    }
}
BENCHMARK(BM_CompareEqualProjection)->Arg(50)->Arg(500);

}  // namespace
}  // namespace brindlecove

BENCHMARK_MAIN();
