// Filing sessions into places and bringing ended sessions back.

#include "Core/Flows.h"

namespace brindlecove {
namespace {

void append(std::vector<AnyStep>& steps, std::vector<AnyStep> more) {
    for (auto& step : more) steps.push_back(std::move(step));
}

// The move of one session to `to`: put there, the desk's leaving steps when it changes
// place (an unknown or unplaced session starts at the Desk), then its arrival steps.
void addMove(std::vector<AnyStep>& steps, const DeskManager& desk, const Snapshot& snapshot,
             const std::string& session, const PlaceID& to) {
    PlaceID from = snapshot.placeOf(session).value_or(PlaceID::desk);
    steps.emplace_back(PutInPlace{session, to});
    if (from != to) append(steps, desk.leaving(session, from, to));
    append(steps, desk.arriving(session, to));
}

// The moves of these sessions to `to`, then a settle; nothing when there are none.
Plan movesTo(const DeskManager& desk, const Snapshot& snapshot, const std::vector<std::string>& sessions,
             const PlaceID& to) {
    if (sessions.empty()) return Plan::nothing();
    std::vector<AnyStep> steps;
    for (const auto& id : sessions) addMove(steps, desk, snapshot, id, to);
    steps.emplace_back(Settle{});
    return Plan::run(std::move(steps));
}

}  // namespace

Plan Move::plan(const MoveSession& move, const Snapshot& snapshot) const {
    return movesTo(desk, snapshot, {move.session}, move.to);
}

Plan MoveWholeProject::plan(const MoveProject& move, const Snapshot& snapshot) const {
    const ProjectRecord* project = projectExactly(snapshot, move.project);
    if (!project) return Plan::nothing();
    std::vector<std::string> members;
    for (const auto& id : project->sessions) {
        auto place = snapshot.placeOf(id);
        if (place && *place != move.to) members.push_back(id);
    }
    return movesTo(desk, snapshot, members, move.to);
}

Plan Clear::plan(const ClearPlace& clear, const Snapshot& snapshot) const {
    const PlaceInfo* place = snapshot.place(clear.place);
    if (!place || !place->clearsInto || *place->clearsInto == clear.place) return Plan::nothing();
    return movesTo(desk, snapshot, idsOf(snapshot.rows(clear.place)), *place->clearsInto);
}

Plan MoveGroupHere::plan(const MoveGroup& move, const Snapshot& snapshot) const {
    if (move.place == move.to) return Plan::nothing();
    return movesTo(desk, snapshot, idsOf(snapshot.rows(move.place, move.project)), move.to);
}

Plan Reopen::plan(const ReopenSessions& reopen, const Snapshot& snapshot) const {
    std::vector<std::string> kept;
    std::vector<AnyStep> steps;
    for (const auto& id : reopen.sessions) {
        const SessionRecord* record = snapshot[id];
        if (!record) continue;
        // A live one rides along: the undo of a close may come while the close is still
        // under way, and the runtime then reopens it once it has ended.
        if (record->life.isLive()) {
            kept.push_back(id);
            continue;
        }
        const Life::Ended* ended = record->dormant();
        if (!ended || ended->reopening) continue;
        kept.push_back(id);
        append(steps, desk.reopening(id, record->place.value_or(PlaceID::desk)));
    }
    if (kept.empty()) return Plan::nothing();
    steps.emplace_back(ResumeSessions{std::move(kept)});
    steps.emplace_back(Settle{});
    return Plan::run(std::move(steps));
}

Plan ReopenFromClosed::plan(const ReopenClosed& reopen, const Snapshot& snapshot) const {
    if (reopen.sessions.empty()) return Plan::nothing();
    std::vector<AnyStep> steps;
    for (const auto& id : reopen.sessions)
        if (auto place = snapshot.placeOf(id)) append(steps, desk.reopening(id, *place));
    steps.emplace_back(ResumeClosed{reopen.sessions});
    steps.emplace_back(Settle{});
    return Plan::run(std::move(steps));
}

Plan RunBar::plan(const RunPlaceBar& run, const Snapshot& snapshot) const {
    std::vector<AnyStep> steps = desk.barAction(run.place, snapshot);
    if (steps.empty()) return Plan::nothing();
    steps.emplace_back(Settle{});
    return Plan::run(std::move(steps));
}

}  // namespace brindlecove
