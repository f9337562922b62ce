#include "Core/UndoFlows.h"

namespace brindlecove {

Plan TakeBack::plan(const UndoClick& click, const Snapshot& snapshot) const {
    const auto& entries = snapshot.undo();
    const UndoEntry* entry = nullptr;
    if (!click.id) {
        if (!entries.empty()) entry = &entries.back();
    } else {
        for (const auto& e : entries)
            if (e.id == *click.id) {
                entry = &e;
                break;
            }
    }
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
