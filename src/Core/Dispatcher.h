#pragma once

// The single road of every trigger: wrap it in an envelope, queue it, and work
// the queue off one envelope at a time. Handling an envelope traces it, finds
// its line in the flow table, plans against the current snapshot, runs the
// plan's steps on the objects registered for their ports, traces each run or
// refusal, reports problems, and publishes a new snapshot when the ledger changed.
// A plan's last part, when it has one, is planned against that snapshot and run
// in the same handling.
//
//   Dispatcher dispatcher(registry, ledger, store, trace, clock);
//   dispatcher.registerTarget<Today>(bridge, SubsystemName::today);
//   dispatcher.onSnapshot = [&](const Snapshot& s) { hud.show(s); };
//   dispatcher.send(SummarizeTick{});
//
// Lives on the main thread; holds no lock. A trigger sent while one is being
// handled (from a port call, a callback, anywhere) waits its turn.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include "Core/Envelope.h"
#include "Core/FlowRegistry.h"
#include "Core/Ledger.h"
#include "Core/LedgerStore.h"
#include "Core/Results.h"
#include "Core/Snapshot.h"
#include "Core/TraceSink.h"
#include "Core/Trigger.h"
#include "Kernel/Clock.h"

namespace brindlecove {

class Dispatcher {
public:
    // The root table keeps the roots of this many most recent step runs.
    static constexpr std::size_t kRootsKept = 1000;

    // The ledger, store, sink and clock are the caller's and must outlive the
    // dispatcher. The first snapshot is taken at once; nothing is published.
    Dispatcher(FlowRegistry registry, Ledger& ledger, LedgerStore& store, TraceSink& trace,
               const Clock& clock);

    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    // Files `target` as the object that runs the steps of port `Port`, labelled `name` in
    // trace lines. The port is named at the call site, never deduced:
    // `registerTarget<Today>(bridge, SubsystemName::today)`. A later registration for the
    // same port replaces the earlier one. This form does not own the target.
    template <class Port>
    void registerTarget(std::type_identity_t<Port>& target, SubsystemName name) {
        targets_.insert_or_assign(std::type_index(typeid(Port)),
                                  Target{name, static_cast<void*>(static_cast<Port*>(&target)), nullptr});
    }
    // The same, keeping the target alive for the dispatcher's life.
    template <class Port>
    void registerTarget(std::shared_ptr<std::type_identity_t<Port>> target, SubsystemName name) {
        Port* raw = target.get();
        if (!raw) return;
        targets_.insert_or_assign(
            std::type_index(typeid(Port)),
            Target{name, static_cast<void*>(raw), std::shared_ptr<void>(std::move(target))});
    }

    // Queues the trigger; when nothing is being handled, works the queue off before
    // returning. `cause` names the step run the trigger came from, when known.
    void send(AnyTrigger trigger, std::optional<TraceID> cause = std::nullopt);

    // Makes the ledger adopt `other` and publishes at once (not queued).
    void replace(const Ledger& other);

    // The last snapshot handed on; every flow plans against it.
    const Snapshot& snapshot() const noexcept { return snapshot_; }

    // Called with each new snapshot, and with each refusal and failed step.
    std::function<void(const Snapshot&)> onSnapshot;
    std::function<void(const Problem&)> onProblem;

private:
    struct Target {
        SubsystemName name;
        void* object;                 // points at the port's own subobject
        std::shared_ptr<void> owner;  // set when the dispatcher keeps it alive
    };

    void handle(const Envelope& envelope);
    void refuse(const Envelope& envelope, Rejection reason);
    void runSteps(const Envelope& envelope, const std::vector<AnyStep>& steps);
    void runStep(const Envelope& envelope, const AnyStep& step);
    std::optional<EnvelopeID> rootOf(const std::optional<TraceID>& cause) const;
    void remember(TraceID run, EnvelopeID root);
    void publish();
    void report(const Problem& problem);

    FlowRegistry registry_;
    Ledger& ledger_;
    LedgerStore& store_;
    TraceSink& trace_;
    const Clock& clock_;
    Snapshot snapshot_;

    std::unordered_map<std::type_index, Target> targets_;
    std::int64_t envelopes_ = 0;
    std::int64_t steps_ = 0;
    std::deque<Envelope> waiting_;
    bool running_ = false;
    // The roots of the most recent step runs, oldest first (trace numbers ascending).
    std::deque<std::pair<std::int64_t, EnvelopeID>> roots_;
};

}  // namespace brindlecove
