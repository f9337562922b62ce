/*
 * Copies the finished, unread turns out of a snapshot into a list that a step later hands to the
 * companion.
 */
#include "Core/CompanionPort.h"

#include "Core/Snapshot.h"

namespace brindlecove {

std::vector<TurnToRead> unreadTurns(const Snapshot& snapshot) {
    std::vector<TurnToRead> turns;
    const auto& records = snapshot.records();
    for (const auto& id : snapshot.order()) {
        auto it = records.find(id);
        if (it == records.end()) continue;
        const SessionRecord& record = it->second;
        const Live* live = record.life.live();
        // The null test comes first because the other two read through the pointer.
        if (!live || live->state != "done" || !live->unread) continue;
        turns.push_back(TurnToRead{record.id, record.agent, record.title, live->since});
    }
    return turns;
}

StepResult ReviewTurns::run(Companion& companion) const noexcept {
    // An empty list is handed over too.
    companion.review(turns);
    return StepResult::done();
}

}  // namespace brindlecove
