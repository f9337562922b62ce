/*
 * Turns an undo click into one plan, skipping a stored trigger whose name is not registered or
 * whose data does not decode, while the others still replay.
 */
#include "Core/UndoFlows.h"

namespace brindlecove {

Plan TakeBack::plan(const UndoClick& click, const Snapshot& snapshot) const {
    const UndoEntry* entry = click.entryIn(snapshot.undo());
    // With no matching entry, not even the forget step is planned.
    if (!entry) return Plan::nothing();

    std::vector<AnyStep> steps{ForgetClick{entry->id}};
    for (const auto& stored : entry->reverse) {
        const On* named = registry.lineNamed(stored.name);
        if (!named) continue;
        Result<AnyTrigger> decoded = named->decode(stored.data);
        if (!decoded) continue;
        const On* line = registry.line(decoded.value());
        if (!line) continue;
        Plan replay = line->quiet(decoded.value(), snapshot);
        if (const auto* more = replay.steps()) steps.insert(steps.end(), more->begin(), more->end());
    }
    return Plan::run(std::move(steps));
}

}  // namespace brindlecove
