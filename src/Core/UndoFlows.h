#pragma once

// The two flows that make undo work.
//
// `Recorded` wraps the flow of an undoable trigger: when the inner plan runs and the
// trigger's reversal (worked out against the snapshot before the action) is not none,
// the plan ends with a `RememberClick`. Its quiet plan is the inner plan as it is.
//
// `TakeBack` answers `UndoClick`: it forgets the entry first, then replays the quiet
// plans of the entry's stored triggers, all against one snapshot. It holds the flow
// table without its own line, so taking back is never recorded and never replays a
// take-back.

#include <concepts>
#include <optional>
#include <utility>

#include "Core/Flow.h"
#include "Core/FlowRegistry.h"
#include "Core/Plan.h"
#include "Core/Reversals.h"
#include "Core/Snapshot.h"
#include "Core/Undo.h"

namespace brindlecove {

// A trigger that can work out its own reversal against a snapshot.
template <class T>
concept Undoable = TriggerRecord<T> && requires(const T& trigger, const Snapshot& snapshot) {
    { reversal(trigger, snapshot) } -> std::same_as<std::optional<Reversal>>;
};

template <Flow F>
requires Undoable<typename F::TriggerType>
struct Recorded {
    using TriggerType = typename F::TriggerType;

    F inner;

    Plan plan(const TriggerType& trigger, const Snapshot& snapshot) const {
        Plan planned = inner.plan(trigger, snapshot);
        const std::vector<AnyStep>* steps = planned.steps();
        if (!steps) return planned;
        std::optional<Reversal> undo = reversal(trigger, snapshot);
        if (!undo) return planned;
        std::vector<AnyStep> recorded = *steps;
        recorded.emplace_back(RememberClick::from(*undo));
        const Plan::Then* then = planned.then();
        return Plan::run(std::move(recorded), then ? *then : Plan::Then{});
    }

    // The inner plan, recording nothing; nothing for a trigger of another type.
    Plan quietPlan(const AnyTrigger& trigger, const Snapshot& snapshot) const {
        const TriggerType* own = trigger.get<TriggerType>();
        if (!own) return Plan::nothing();
        return inner.plan(*own, snapshot);
    }
};

template <class F>
Recorded(F) -> Recorded<F>;

struct TakeBack {
    using TriggerType = UndoClick;

    FlowRegistry registry;  // every line of the flow table but the undo line

    Plan plan(const UndoClick& click, const Snapshot& snapshot) const;
};

}  // namespace brindlecove
