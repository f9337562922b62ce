// links: bc_Core bc_Kernel
//
// The engine's cost per trigger: a trigger whose flow plans three steps, sent
// against a ledger of 500 session records, beside the cost of only encoding
// the four trace lines that trigger writes.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Core/Dispatcher.h"
#include "Core/Trace.h"

namespace brindlecove {
namespace {

// Measures what one Dispatcher::send costs against a ledger of 500 records. A Nudge goes to a
// flow, which plans three steps; the steps run on a desk that only adds up string lengths, and the
// trace lines go to a byte counter. Rig holds the ledger, fakes and dispatcher for one run. One
// benchmark sends through NudgeFlow, one only encodes the matching trace lines, and one uses
// SettlingFlow, whose last step replaces the ledger's content with an equal copy. That last one
// needs the global pointers set before its first send.
class Desk {
public:
    virtual ~Desk() = default;
    virtual void touch(const std::string& session) noexcept = 0;
};

class CountingDesk final : public Desk {
public:
    // Adding the length gives the step an effect at almost no cost. One Nudge with a 36-character
    // id adds 36 + 41 + 44 = 121.
    void touch(const std::string& session) noexcept override { count += session.size(); }
    std::size_t count = 0;
};

struct Nudge {
    static constexpr std::string_view kTraceName = "Nudge";
    using Source = From::Window;
    std::string session;
    PlaceID to;
    bool operator==(const Nudge&) const = default;
    Json toJson() const { return ObjectWriter().put("session", session).put("to", to).done(); }
    // Nothing here turns JSON back into a trigger, so this only fills the place in the type's
    // interface.
    static Result<Nudge> fromJson(const Json&) { return Error{"unused"}; }
};

struct Touch {
    static constexpr std::string_view kTraceName = "Touch";
    using Target = Desk;
    std::string session;
    bool operator==(const Touch&) const = default;
    StepResult run(Desk& desk) const noexcept {
        desk.touch(session);
        return StepResult::done();
    }
    Json toJson() const { return ObjectWriter().put("session", session).done(); }
    static Result<Touch> fromJson(const Json&) { return Error{"unused"}; }
};

struct NudgeFlow : FlowOf<Nudge> {
    Plan plan(const Nudge& n, const Snapshot& s) const {
        // An id the ledger does not hold plans no steps, and the benchmark would then time an
        // almost empty send. Rig takes its id from the ledger for this reason.
        if (!s[n.session]) return Plan::nothing();
        // The two suffixed ids match no record. They need none, since Touch uses just the text.
        return Plan::run({Touch{n.session}, Touch{n.session + "-left"}, Touch{n.session + "-arrived"}});
    }
};

// Adopts a fresh projection equal to the ledger: every part is new, so publishing compares values.
struct Settle {
    static constexpr std::string_view kTraceName = "Settle";
    using Target = Desk;
    bool operator==(const Settle&) const = default;
    // Defined further down, after the globals it reads.
    StepResult run(Desk&) const noexcept;
    Json toJson() const { return Json::object(); }
    static Result<Settle> fromJson(const Json&) { return Error{"unused"}; }
};

// Also three steps, like NudgeFlow, so the two benchmarks differ in the last step and not in the
// number of steps. The snapshot is not consulted.
struct SettlingFlow : FlowOf<Nudge> {
    Plan plan(const Nudge& n, const Snapshot&) const {
        return Plan::run({Touch{n.session}, Touch{n.session}, Settle{}});
    }
};

class TickClock final : public Clock {
public:
    // Each reading is a millisecond after the one before, so times rise without a system call. t_
    // is mutable because now() is const.
    double now() const override { return t_ += 0.001; }

private:
    mutable double t_ = 1714564800;
};

class NoStore final : public LedgerStore {
public:
    void save(const Ledger&) noexcept override {}
};

std::vector<SessionRecord> sessionRecords() {
    std::vector<SessionRecord> records;
    for (int i = 0; i < 500; ++i) {
        SessionRecord r;
        // The large base keeps the last part at twelve digits, so the ids are 36 characters long.
        r.id = "0f8e2c1a-0000-4000-8000-" + std::to_string(100000000000 + i);
        r.cwd = "/Users/me/src/project-" + std::to_string(i % 17);
        r.title = "Refactor the parser, part " + std::to_string(i);
        // The different divisors mix the fields: record 250 is on the desk, in Group 1, live, done
        // and not unread.
        r.place = i % 4 == 0 ? PlaceID("drawer") : PlaceID::desk;
        if (i % 5 == 0) r.project = "Group " + std::to_string(i % 3);
        Live live;
        live.state = i % 3 == 0 ? "working" : "done";
        live.since = 1714564000 + i;
        live.unread = i % 7 == 0;
        // Every ninth record from 0 is ended, 56 of the 500, and the live values filled in above
        // go unused for it.
        r.life = i % 9 == 0 ? Life::ended(1714560000 + i) : Life::live(live);
        records.push_back(std::move(r));
    }
    return records;
}

Ledger bigLedger() {
    auto records = sessionRecords();
    std::vector<std::string> order;
    // The ids are copied out before records is moved into the ledger below.
    for (const auto& r : records) order.push_back(r.id);
    return Ledger(std::move(records), order, {}, {}, {}, {});
}

// Two equal projections built apart: adopting them in turn gives the ledger new
// collections every time, equal in value to the last published ones.
Ledger* gSettleTarget = nullptr;
const Ledger* gProjections[2] = {nullptr, nullptr};
// Index of the projection adopted last. It flips before use, so the first Settle takes number 1,
// the next number 0.
int gTurn = 0;

StepResult Settle::run(Desk&) const noexcept {
    // Alternating matters: adopting the same projection twice running could hand back collections
    // already published, which compare by pointer and not by value. The pointers are not checked
    // for null.
    gSettleTarget->adopt(*gProjections[gTurn ^= 1]);
    return StepResult::done();
}

// Members are built in the order declared, so the dispatcher comes after what it is given, and
// session after the ledger it reads. The trace callback holds this, so a Rig must stay where it
// was built.
struct Rig {
    Ledger ledger = bigLedger();
    NoStore store;
    std::size_t bytes = 0;
    KeptTrace trace{[this](const std::string& line) { bytes += line.size(); }};
    TickClock clock;
    CountingDesk desk;
    Dispatcher dispatcher;
    std::string session;

    template <class F>
    explicit Rig(F flow)
        : dispatcher(FlowRegistry({On::of<Nudge>(flow)}), ledger, store, trace, clock),
          session(ledger.order()[250]) {
        // Touch and Settle name Desk as their target, so it is registered before the first send.
        dispatcher.registerTarget<Desk>(desk, SubsystemName::today);
    }
};

void BM_EngineSendThreeSteps(benchmark::State& state) {
    Rig rig{NudgeFlow{}};
    // Built once outside the loop, so wrapping the trigger is not timed.
    AnyTrigger nudge = Nudge{rig.session, PlaceID("drawer")};
    for (auto _ : state) rig.dispatcher.send(nudge);
    benchmark::DoNotOptimize(rig.bytes);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineSendThreeSteps);

void BM_EncodeTheSameFourTraceLines(benchmark::State& state) {
    Ledger ledger = bigLedger();
    std::string session = ledger.order()[250];
    Envelope e(EnvelopeID(12), 1714564800.5, Nudge{session, PlaceID("drawer")});
    // One received entry plus three ran entries make the four lines. They are built before the
    // loop, which leaves only the encoding to time.
    std::vector<TraceEntry> entries{TraceEntry::received(e)};
    for (const auto& s : {session, session + "-left", session + "-arrived"})
        entries.push_back(TraceEntry::ran(TraceID(40), 1714564800.5, Touch{s}, SubsystemName::today,
                                          StepResult::done(), EnvelopeID(12)));
    std::size_t bytes = 0;
    for (auto _ : state)
        for (const auto& entry : entries) bytes += TraceLine::json(entry).size();
    benchmark::DoNotOptimize(bytes);
    // One item is a whole set of four lines, to match one send in the benchmark above.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeTheSameFourTraceLines);

// For comparison: a plan that settles into an equal but freshly built ledger,
// so publishing has to compare the 500 records by value.
void BM_EngineSendSettlingEqualProjection(benchmark::State& state) {
    Rig rig{SettlingFlow{}};
    Ledger a = bigLedger();
    Ledger b = bigLedger();
    // These point at locals of this function, so they hold only during this run and are set again
    // on the next.
    gSettleTarget = &rig.ledger;
    gProjections[0] = &a;
    gProjections[1] = &b;
    AnyTrigger nudge = Nudge{rig.session, PlaceID("drawer")};
    for (auto _ : state) rig.dispatcher.send(nudge);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineSendSettlingEqualProjection);

}  // namespace
}  // namespace brindlecove

BENCHMARK_MAIN();
