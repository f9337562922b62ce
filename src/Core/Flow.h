#pragma once

// Flows turn one trigger into a plan against the current snapshot.
//
//   struct MoveFlow : FlowOf<MoveSession> {
//       Plan plan(const MoveSession& move, const Snapshot& snapshot) const;
//   };
//
// A flow decides from the trigger, the snapshot and its own fields; the steps
// it returns do the work.

#include <concepts>

#include "Core/Plan.h"
#include "Core/Trigger.h"

namespace brindlecove {

class Snapshot;

// Names the trigger type a flow answers.
template <TriggerRecord T>
struct FlowOf {
    using TriggerType = T;
};

template <class F>
concept Flow = requires {
    typename F::TriggerType;
}
&&TriggerRecord<typename F::TriggerType>&& requires(const F& f, const typename F::TriggerType& t,
                                                    const Snapshot& s) {
    { f.plan(t, s) } -> std::same_as<Plan>;
};

// A flow that can also plan without recording an undo entry. A trigger of
// another type than the flow's gives nothing.
template <class F>
concept Recording = Flow<F> && requires(const F& f, const AnyTrigger& t, const Snapshot& s) {
    { f.quietPlan(t, s) } -> std::same_as<Plan>;
};

// The flow's plan for a trigger of any type: nothing unless the trigger is the flow's own.
template <Flow F>
Plan planAny(const F& flow, const AnyTrigger& trigger, const Snapshot& snapshot) {
    using T = typename F::TriggerType;
    const T* own = trigger.get<T>();
    if (!own) return Plan::nothing();
    return flow.plan(*own, snapshot);
}

// The plan that records nothing: a Recording flow's quiet plan, else its plain plan.
template <Flow F>
Plan quietPlanAny(const F& flow, const AnyTrigger& trigger, const Snapshot& snapshot) {
    if constexpr (Recording<F>) {
        return flow.quietPlan(trigger, snapshot);
    } else {
        return planAny(flow, trigger, snapshot);
    }
}

}  // namespace brindlecove
