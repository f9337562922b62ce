#include "Core/Dispatcher.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "Core/TraceEntry.h"
#include "Kernel/Escaped.h"
#include "Kernel/Queue.h"

namespace brindlecove {
namespace {

// Clears the flag when the scope ends, however it ends.
class ClearOnExit {
public:
    explicit ClearOnExit(bool& flag) : flag_(flag) {}
    ClearOnExit(const ClearOnExit&) = delete;
    ClearOnExit& operator=(const ClearOnExit&) = delete;
    ~ClearOnExit() { flag_ = false; }

private:
    bool& flag_;
};

}  // namespace

Dispatcher::Dispatcher(FlowRegistry registry, Ledger& ledger, LedgerStore& store, TraceSink& trace,
                       const Clock& clock)
    : registry_(std::move(registry)),
      ledger_(ledger),
      store_(store),
      trace_(trace),
      clock_(clock),
      snapshot_(ledger) {
    registerTarget<Ledger>(ledger_, SubsystemName::core);
}

void Dispatcher::send(AnyTrigger trigger, std::optional<TraceID> cause) {
    BC_ON_QUEUE(Queue::main);
    EnvelopeID id(++envelopes_);
    double at = clock_.now();
    waiting_.emplace_back(id, at, std::move(trigger), cause, rootOf(cause));
    if (running_) return;

    running_ = true;
    ClearOnExit guard(running_);
    while (!waiting_.empty()) {
        Envelope next = std::move(waiting_.front());
        waiting_.pop_front();
        // Sending never fails towards the sender: a throwing flow or snapshot handler
        // drops its own envelope, and the rest of the queue still runs.
        try {
            handle(next);
        } catch (...) {
            noteEscaped("the handling of a trigger");
        }
    }
}

void Dispatcher::replace(const Ledger& other) {
    BC_ON_QUEUE(Queue::main);
    ledger_.adopt(other);
    try {
        publish();
    } catch (...) {
        noteEscaped("the snapshot handler");
    }
}

void Dispatcher::handle(const Envelope& envelope) {
    trace_.write(TraceEntry::received(envelope));

    const On* line = registry_.line(envelope.trigger);
    if (!line) {
        refuse(envelope,
               Rejection::noFlow(envelope.trigger ? std::string(envelope.trigger.traceName()) : ""));
        return;
    }

    Plan plan = line->plan(envelope.trigger, snapshot_);
    if (const Rejection* reason = plan.rejection()) {
        refuse(envelope, *reason);
        return;
    }
    const std::vector<AnyStep>* steps = plan.steps();
    if (!steps) return;  // nothing to do: no publish

    runSteps(envelope, *steps);
    publish();
    // The plan's last part, planned against what its first part left.
    if (const Plan::Then* then = plan.then()) {
        const std::vector<AnyStep> more = (*then)(snapshot_);
        if (more.empty()) return;
        runSteps(envelope, more);
        publish();
    }
}

void Dispatcher::runSteps(const Envelope& envelope, const std::vector<AnyStep>& steps) {
    // Steps on the ledger itself first, then a save, then the rest; the list is
    // fixed before the first step runs.
    bool changedRecord = false;
    for (const AnyStep& step : steps) {
        if (!step || !step.changesRecord()) continue;
        runStep(envelope, step);
        changedRecord = true;
    }
    if (changedRecord) store_.save(ledger_);
    for (const AnyStep& step : steps) {
        if (step && step.changesRecord()) continue;
        runStep(envelope, step);
    }
}

void Dispatcher::refuse(const Envelope& envelope, Rejection reason) {
    TraceID id(++steps_);
    trace_.write(TraceEntry::rejected(id, clock_.now(), reason, envelope.id));
    report(Problem::rejected(std::move(reason)));
}

void Dispatcher::runStep(const Envelope& envelope, const AnyStep& step) {
    TraceID id(++steps_);

    SubsystemName on = SubsystemName::core;
    StepResult result;
    auto target = step ? targets_.find(step.targetType()) : targets_.end();
    if (target != targets_.end()) {
        on = target->second.name;
        result = step.runOn(target->second.object);
    } else {
        result = StepResult::failed(StepFailure::noTarget(step ? std::string(step.traceName()) : ""));
    }

    remember(id, envelope.root);
    trace_.write(TraceEntry::ran(id, clock_.now(), step, on, result, envelope.id));
    if (const StepFailure* failure = result.failure()) report(Problem::failed(*failure));
}

std::optional<EnvelopeID> Dispatcher::rootOf(const std::optional<TraceID>& cause) const {
    if (!cause) return std::nullopt;
    auto it = std::lower_bound(roots_.begin(), roots_.end(), cause->n,
                               [](const auto& entry, std::int64_t n) { return entry.first < n; });
    if (it == roots_.end() || it->first != cause->n) return std::nullopt;
    return it->second;
}

void Dispatcher::remember(TraceID run, EnvelopeID root) {
    roots_.emplace_back(run.n, root);
    if (roots_.size() > kRootsKept) roots_.pop_front();
}

void Dispatcher::publish() {
    Snapshot next(ledger_);
    if (next.sharesAll(snapshot_)) return;
    bool changed = !(next == snapshot_);
    // An equal snapshot is kept too: it holds the ledger's own parts, so the
    // next comparison is a matter of pointers again.
    snapshot_ = std::move(next);
    if (!changed || !onSnapshot) return;
    Snapshot published = snapshot_;  // the handler may replace the ledger meanwhile
    onSnapshot(published);
}

void Dispatcher::report(const Problem& problem) {
    if (!onProblem) return;
    // Caught here, so that a failed step still lets the rest of its plan run and the
    // handler's own exception is never reported back to it.
    try {
        onProblem(problem);
    } catch (...) {
        noteEscaped("the problem handler");
    }
}

}  // namespace brindlecove
