// What the runtime's observations and the clock's ticks turn into.

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "Core/Flows.h"

namespace brindlecove {

Plan Gone::plan(const SessionGone& gone, const Snapshot&) const {
    return Plan::run({ArchiveSession{gone.session, gone.at}});
}

Plan Quiet::plan(const TurnEndedQuietly& quiet, const Snapshot&) const {
    return Plan::run({SettleSession{quiet.session, quiet.at, "done"}});
}

Plan Answered::plan(const PermissionAnswered& answered, const Snapshot&) const {
    return Plan::run({SettleSession{answered.session, answered.at, "working"}});
}

Plan Abandoned::plan(const StartAbandoned& abandoned, const Snapshot&) const {
    return Plan::run({DiscardSession{abandoned.session}, EraseSession{abandoned.session}, Settle{}});
}

// The old session's place, group and name are read when the steps run: the snapshot may not
// hold the old session at all (the first scan of a launch, or a reload that already hid it).
Plan Replaced::plan(const SessionReplaced& replaced, const Snapshot&) const {
    return Plan::run({CarryOver{replaced.old, replaced.replacement}, DiscardSession{replaced.old},
                      EraseSession{replaced.old}, Settle{}});
}

std::vector<AnyStep> Refresh::staysOnDesk(const Snapshot& snapshot) {
    auto pinnedToDesk = [](const ProjectRecord& project) {
        return std::find(project.places.begin(), project.places.end(), PlaceID::desk) != project.places.end();
    };
    const auto& projects = snapshot.projects();
    // The desk's rows are looked at only for a group that is not pinned there already.
    if (std::all_of(projects.begin(), projects.end(), pinnedToDesk)) return {};
    std::unordered_set<std::string_view> onDesk;
    for (const SessionRecord* row : snapshot.rowRecords(PlaceID::desk)) {
        const Live* live = row->life.live();
        if (!live || !live->ambient) onDesk.insert(row->id);
    }
    std::vector<AnyStep> steps;
    for (const auto& project : projects) {
        if (pinnedToDesk(project)) continue;
        bool hasDeskRow = std::any_of(project.sessions.begin(), project.sessions.end(),
                                      [&](const std::string& id) { return onDesk.count(id) > 0; });
        if (hasDeskRow) steps.emplace_back(PinOnDesk{project.name});
    }
    return steps;
}

Plan Refresh::plan(const Scanned& scanned, const Snapshot& snapshot) const {
    std::vector<AnyStep> steps = desk.tending(snapshot);
    for (auto& pin : staysOnDesk(snapshot)) steps.push_back(std::move(pin));
    if (scanned.audit) {
        steps.emplace_back(Audited<ReloadFeatures>{});
    } else {
        steps.emplace_back(ReloadFeatures{});
    }
    // The turns as the reload found them: a turn that ended since the last scan is
    // reviewed by the look that saw it end.
    return Plan::run(std::move(steps), [](const Snapshot& reloaded) {
        std::vector<AnyStep> review;
        auto turns = unreadTurns(reloaded);
        if (!turns.empty()) review.emplace_back(ReviewTurns{std::move(turns)});
        return review;
    });
}

Plan Tabs::plan(const TabsScanned& tabs, const Snapshot&) const {
    return Plan::run({ApplyTabs{tabs.tabs, tabs.front, tabs.terminalFrontmost}, ReloadFeatures{}});
}

Plan Scan::plan(const Look& look, const Snapshot&) const {
    return Plan::run({ScanSessions{look.report()}});
}

}  // namespace brindlecove
