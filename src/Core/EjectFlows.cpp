// Ejecting sessions out of the program's keeping, ending them, and bringing ejected ones back.

#include "Core/Flows.h"

namespace brindlecove {

// Serves the single and the group flow alike, and so leaves ReloadFeatures to the callers: a group
// adds it once, after the steps of its last row. A record gives two to four steps; one that is
// live and in the Bin gives all four, one that is neither only the first and the last.
std::vector<AnyStep> Incinerate::steps(const SessionRecord& record) {
    std::vector<AnyStep> steps{ForgetForGood{record.id}};
    if (record.life.isLive()) steps.emplace_back(CloseSession{record.id});
    if (record.place == PlaceID::bin) steps.emplace_back(KeepForever{record.id, true});
    steps.emplace_back(ReleaseTranscriptLater{record.id});
    return steps;
}

Plan Incinerate::plan(const IncinerateSession& eject, const Snapshot& snapshot) const {
    const SessionRecord* record = snapshot[eject.session];
    if (!record) return Plan::nothing();
    std::vector<AnyStep> planned = steps(*record);
    planned.emplace_back(ReloadFeatures{});
    return Plan::run(std::move(planned));
}

Plan IncinerateGroupHere::plan(const IncinerateGroup& eject, const Snapshot& snapshot) const {
    auto rows = snapshot.rows(eject.place, eject.project);
    if (rows.empty()) return Plan::nothing();
    std::vector<AnyStep> planned;
    for (const auto& row : rows) {
        auto more = Incinerate::steps(row);
        planned.insert(planned.end(), more.begin(), more.end());
    }
    planned.emplace_back(ReloadFeatures{});
    return Plan::run(std::move(planned));
}

// Planned from the trigger alone: the snapshot is not consulted, so an id without a record there
// still gets the full plan.
Plan Unincinerate::plan(const RestoreIncinerated& restore, const Snapshot&) const {
    return Plan::run(
        {CancelRelease{restore.session}, RestoreTranscript{restore.session}, Unforget{restore}, Settle{}});
}

Plan End::plan(const EndSession& end, const Snapshot& snapshot) const {
    const SessionRecord* record = snapshot[end.session];
    const Live* live = record ? record->life.live() : nullptr;
    // Unknown, not live and live but not closable all come to this one test.
    if (!live || !live->closable) return Plan::nothing();
    return Plan::run({MarkSaved{end.session}, CloseSession{end.session}, Settle{}});
}

}  // namespace brindlecove
