/*
 * Works out how to undo a trigger: the text saying what was done and the triggers that put things
 * back. Each `reversal` reads the former state from the snapshot, so the snapshot must show things
 * as they were before the trigger took effect. The helpers build the backward triggers for place,
 * order and group, and the overloads combine them; nothing is changed here. The triggers are
 * listed in the order they are to be handled, since later ones may name what earlier ones bring
 * back. No reversal comes back where the snapshot shows nothing to undo.
 */
#include "Core/Reversals.h"

#include <algorithm>
#include <unordered_set>

#include "Core/CanonicalText.h"

namespace brindlecove {
namespace {

const char* const kOpen = "\u201C";
const char* const kClose = "\u201D";

std::string quote(const std::string& text) {
    return kOpen + text + kClose;
}

// The name of the project after it in the list, or the empty text when it is the last.
std::string nameAfter(const Snapshot& snapshot, const ProjectRecord& project) {
    // The match is by address, so `project` must be an element of this snapshot's own list, as
    // `projectExactly` returns it; a copy would match nothing and give the empty text. With
    // projects A, B, C, the result for B is "C" and for C the empty text.
    const auto& projects = snapshot.projects();
    for (std::size_t i = 0; i < projects.size(); ++i)
        if (&projects[i] == &project) return i + 1 < projects.size() ? projects[i + 1].name : std::string();
    return {};
}

// "No group", or “name”.
std::string groupText(const std::optional<std::string>& project) {
    return project ? quote(*project) : std::string("No group");
}

// Starts with a space so that it can follow a title directly: 3 gives " (3)".
std::string countText(std::size_t n) {
    return " (" + std::to_string(n) + ")";
}

void append(std::vector<AnyTrigger>& into, std::vector<AnyTrigger> more) {
    for (auto& t : more) into.push_back(std::move(t));
}

// Keeps each session's own triggers together, in the order of `sessions`; one without a recorded
// place adds none.
std::vector<AnyTrigger> movedBack(const Snapshot& snapshot, const std::vector<std::string>& sessions) {
    std::vector<AnyTrigger> triggers;
    for (const auto& id : sessions) append(triggers, moveBack(snapshot, id));
    return triggers;
}

// Filled by position, so the values must follow the field order of `RestoreIncinerated`. An
// unplaced session is restored to the Desk, and the last value records whether it was live.
RestoreIncinerated restoreOf(const SessionRecord& record) {
    return RestoreIncinerated{record.id,      record.agent,
                              record.cwd,     record.place.value_or(PlaceID::desk),
                              record.project, record.life.isLive()};
}

Reversal made(std::string did, std::vector<AnyTrigger> triggers, bool offered) {
    return Reversal{std::move(did), std::move(triggers), offered};
}

}  // namespace

// The first match wins, compared with `canonicallyEqual` and not byte by byte. The pointer leads
// into the snapshot's list, so it must not outlive that list; null means no such project.
const ProjectRecord* projectExactly(const Snapshot& snapshot, const std::string& name) {
    for (const auto& project : snapshot.projects())
        if (canonicallyEqual(std::string_view(project.name), std::string_view(name))) return &project;
    return nullptr;
}

std::vector<std::string> idsOf(const std::vector<SessionRecord>& rows) {
    std::vector<std::string> ids;
    ids.reserve(rows.size());
    for (const auto& row : rows) ids.push_back(row.id);
    return ids;
}

// An unknown session gives the bare word without quotation marks, so the sentence around it still
// reads.
std::string titleOf(const Snapshot& snapshot, const std::string& session) {
    const SessionRecord* record = snapshot[session];
    return record ? quote(record->title) : std::string("session");
}

std::string placeText(const Snapshot& snapshot, const PlaceID& place) {
    const PlaceInfo* info = snapshot.place(place);
    return info ? info->title : place.rawValue;
}

// Goes back to the place the snapshot records, not to wherever the session is when the undo runs.
// Without a record or a place there is nowhere to return to, and the list is empty.
std::vector<AnyTrigger> moveBack(const Snapshot& snapshot, const std::string& session) {
    const SessionRecord* record = snapshot[session];
    if (!record || !record->place) return {};
    std::vector<AnyTrigger> triggers{MoveSession{session, *record->place}};
    // `Reopen::plan` also accepts a session that is still live, so this works whether or not the
    // move ended it. One that had already ended is only moved.
    if (record->life.isLive()) triggers.emplace_back(ReopenSessions{{session}});
    return triggers;
}

// A position is remembered by a neighbour, not an index. In the order a, b, c, the way back for b
// is "before c" (false), and for c, which has no successor, "after b" (true). The size check
// guarantees that a last session has a predecessor, so `it - 1` stays inside the list.
std::vector<AnyTrigger> orderBack(const Snapshot& snapshot, const std::string& session) {
    const auto& order = snapshot.order();
    auto it = std::find(order.begin(), order.end(), session);
    if (it == order.end() || order.size() < 2) return {};
    if (it + 1 != order.end()) return {ReorderSession{session, *(it + 1), false}};
    return {ReorderSession{session, *(it - 1), true}};
}

// `joining` is the group the trigger puts the session into, or none when it only leaves one. The
// session first returns to its former group, or to no group.
std::vector<AnyTrigger> groupBack(const Snapshot& snapshot, const std::string& session,
                                  const std::optional<std::string>& joining) {
    std::vector<AnyTrigger> triggers;
    const SessionRecord* record = snapshot[session];
    if (record && record->project) {
        triggers.emplace_back(AddToProject{session, *record->project});
    } else {
        triggers.emplace_back(RemoveFromProject{session});
    }
    // A group absent from the snapshot came into being through the join, so the undo deletes it,
    // after the session has left it. One that already existed stays.
    if (joining && !projectExactly(snapshot, *joining)) triggers.emplace_back(DeleteProject{*joining});
    return triggers;
}

// Needs a recorded place that differs from the target; otherwise there is no earlier place to go
// back to.
std::optional<Reversal> reversal(const MoveSession& move, const Snapshot& snapshot) {
    const SessionRecord* record = snapshot[move.session];
    if (!record || !record->place || *record->place == move.to) return std::nullopt;
    return made("Moved " + titleOf(snapshot, move.session) + " to " + placeText(snapshot, move.to),
                moveBack(snapshot, move.session), true);
}

std::optional<Reversal> reversal(const MoveProject& move, const Snapshot& snapshot) {
    const ProjectRecord* project = projectExactly(snapshot, move.project);
    if (!project) return std::nullopt;
    std::vector<std::string> back;
    // Picks the members that `MoveWholeProject::plan` moves: those with a place other than the
    // target. Members already there are left out, so the undo does not touch them.
    for (const auto& id : project->sessions) {
        const SessionRecord* record = snapshot[id];
        if (record && record->place && *record->place != move.to) back.push_back(id);
    }
    if (back.empty()) return std::nullopt;
    return made("Moved " + quote(move.project) + " to " + placeText(snapshot, move.to),
                movedBack(snapshot, back), true);
}

std::optional<Reversal> reversal(const ClearPlace& clear, const Snapshot& snapshot) {
    const PlaceInfo* place = snapshot.place(clear.place);
    // The same conditions as in `Clear::plan`, so a clear that plans nothing offers no undo.
    if (!place || !place->clearsInto || *place->clearsInto == clear.place) return std::nullopt;
    auto ids = idsOf(snapshot.rows(clear.place));
    if (ids.empty()) return std::nullopt;
    return made("Cleared " + placeText(snapshot, clear.place) + countText(ids.size()),
                movedBack(snapshot, ids), true);
}

std::optional<Reversal> reversal(const MoveGroup& move, const Snapshot& snapshot) {
    if (move.place == move.to) return std::nullopt;
    // Selects the rows just as `MoveGroupHere::plan` does, so the count in the text is the number
    // of sessions moved.
    auto ids = idsOf(snapshot.rows(move.place, move.project));
    if (ids.empty()) return std::nullopt;
    return made(
        "Moved " + groupText(move.project) + " to " + placeText(snapshot, move.to) + countText(ids.size()),
        movedBack(snapshot, ids), true);
}

std::optional<Reversal> reversal(const IncinerateGroup& eject, const Snapshot& snapshot) {
    auto rows = snapshot.rows(eject.place, eject.project);
    if (rows.empty()) return std::nullopt;
    std::vector<AnyTrigger> triggers;
    // The ids that leave together; none of them can serve as a fixed point for another's position.
    std::unordered_set<std::string> group;
    for (const auto& row : rows) {
        triggers.emplace_back(restoreOf(row));
        group.insert(row.id);
    }
    // Each row goes back before the first session after it that stays.
    const auto& order = snapshot.order();
    // A second pass, so that every row is restored before any is ordered. With the order a, b, c,
    // d and the group b, c, both are put before d, b first and then c, which gives a, b, c, d
    // again.
    for (const auto& row : rows) {
        auto it = std::find(order.begin(), order.end(), row.id);
        if (it == order.end()) continue;
        auto next =
            std::find_if(it + 1, order.end(), [&](const std::string& id) { return !group.count(id); });
        // When no staying session follows, there is nothing to go before, and the row keeps the
        // position its restoring gives it.
        if (next != order.end()) triggers.emplace_back(ReorderSession{row.id, *next, false});
    }
    return made("Ejected " + groupText(eject.project) + countText(rows.size()), std::move(triggers), true);
}

std::optional<Reversal> reversal(const IncinerateSession& eject, const Snapshot& snapshot) {
    const SessionRecord* record = snapshot[eject.session];
    if (!record) return std::nullopt;
    // The restore comes first because the reordering names the session, which must exist again by
    // then.
    std::vector<AnyTrigger> triggers{restoreOf(*record)};
    append(triggers, orderBack(snapshot, eject.session));
    return made("Ejected " + titleOf(snapshot, eject.session), std::move(triggers), true);
}

std::optional<Reversal> reversal(const EndSession& end, const Snapshot& snapshot) {
    const SessionRecord* record = snapshot[end.session];
    const Live* live = record ? record->life.live() : nullptr;
    // A session that is not live or not closable gets no undo entry. The reopen may be handled
    // while the close is still under way, a case `Reopen::plan` allows for.
    if (!live || !live->closable) return std::nullopt;
    return made("Paused " + titleOf(snapshot, end.session), {ReopenSessions{{end.session}}}, true);
}

std::optional<Reversal> reversal(const FlagSession& flag, const Snapshot& snapshot) {
    const SessionRecord* record = snapshot[flag.session];
    if (!record || !record->life.isLive()) return std::nullopt;
    // The trigger is a toggle, so the flag before it decides the verb, and the same trigger sent
    // again is the undo.
    std::string verb = record->flagged ? "Unflagged" : "Flagged";
    return made(verb + " " + titleOf(snapshot, flag.session), {FlagSession{flag.session}}, false);
}

std::optional<Reversal> reversal(const RenameSession& rename, const Snapshot& snapshot) {
    const SessionRecord* record = snapshot[rename.session];
    if (!record) return std::nullopt;
    // A session without a name of its own counts as named with the empty text, so the undo renames
    // it to that. Clearing a name that was never set therefore gives no reversal.
    std::string former = record->name.value_or(std::string());
    if (former == rename.to) return std::nullopt;
    return made("Renamed " + titleOf(snapshot, rename.session), {RenameSession{rename.session, former}},
                false);
}

std::optional<Reversal> reversal(const ReorderSession& reorder, const Snapshot& snapshot) {
    // Empty when the session is not in the order or is alone in it.
    auto back = orderBack(snapshot, reorder.session);
    if (back.empty()) return std::nullopt;
    return made("Moved " + titleOf(snapshot, reorder.session), std::move(back), false);
}

std::optional<Reversal> reversal(const AddToProject& add, const Snapshot& snapshot) {
    const SessionRecord* record = snapshot[add.session];
    // Joining the group the session is already in changes nothing. Otherwise `groupBack` also gets
    // the new group's name, to delete it if this step creates it.
    if (!record || canonicallyEqual(record->project, std::optional<std::string>(add.project)))
        return std::nullopt;
    return made("Added " + titleOf(snapshot, add.session) + " to " + quote(add.project),
                groupBack(snapshot, add.session, add.project), false);
}

std::optional<Reversal> reversal(const RemoveFromProject& remove, const Snapshot& snapshot) {
    const SessionRecord* record = snapshot[remove.session];
    if (!record || !record->project) return std::nullopt;
    return made("Took " + titleOf(snapshot, remove.session) + " out of " + quote(*record->project),
                {AddToProject{remove.session, *record->project}}, false);
}

std::optional<Reversal> reversal(const DropSession& drop, const Snapshot& snapshot) {
    const SessionRecord* record = snapshot[drop.session];
    // No group and an empty `onto` are treated alike, so dropping an ungrouped session outside the
    // groups gives no reversal.
    if (!record || canonicallyEqual(std::string_view(record->project.value_or(std::string())),
                                    std::string_view(drop.onto)))
        return std::nullopt;
    const std::string title = titleOf(snapshot, drop.session);
    if (drop.onto.empty())
        return made("Took " + title + " out of its group", groupBack(snapshot, drop.session, std::nullopt),
                    false);
    return made("Added " + title + " to " + quote(drop.onto), groupBack(snapshot, drop.session, drop.onto),
                false);
}

std::optional<Reversal> reversal(const CreateProject& create, const Snapshot& snapshot) {
    // Creating a name that exists does nothing, and an undo here would delete the project that was
    // there before.
    if (projectExactly(snapshot, create.name)) return std::nullopt;
    return made("Made " + quote(create.name), {DeleteProject{create.name}}, false);
}

std::optional<Reversal> reversal(const RenameProject& rename, const Snapshot& snapshot) {
    // The old name must exist and the new one must be free, so that renaming back reaches the same
    // project.
    if (rename.from == rename.to || !projectExactly(snapshot, rename.from) ||
        projectExactly(snapshot, rename.to))
        return std::nullopt;
    return made("Renamed " + quote(rename.from), {RenameProject{rename.to, rename.from}}, false);
}

std::optional<Reversal> reversal(const SetProjectFolder& set, const Snapshot& snapshot) {
    const ProjectRecord* project = projectExactly(snapshot, set.project);
    // The former folder may be none, and the undo then sets none again.
    if (!project || project->folder == set.folder) return std::nullopt;
    return made("Changed " + quote(set.project) + "'s folder",
                {SetProjectFolder{set.project, project->folder}}, false);
}

std::optional<Reversal> reversal(const PinProject& pin, const Snapshot& snapshot) {
    const ProjectRecord* project = projectExactly(snapshot, pin.name);
    if (!project) return std::nullopt;
    const auto& places = project->places;
    bool pinned = std::find(places.begin(), places.end(), pin.place) != places.end();
    // Pinning what is pinned, or unpinning what is not, changes nothing. Past this point the
    // opposite of `pin.on` is the former state.
    if (pinned == pin.on) return std::nullopt;
    std::string did;
    if (pin.on) {
        did = "Showed " + quote(pin.name) + " here";
    } else if (pin.place == PlaceID::desk) {
        did = "Removed " + quote(pin.name) + " from the Desk";
    } else {
        did = "Hid " + quote(pin.name);
    }
    return made(std::move(did), {PinProject{pin.name, pin.place, !pin.on}}, false);
}

std::optional<Reversal> reversal(const ReorderProject& reorder, const Snapshot& snapshot) {
    const ProjectRecord* project = projectExactly(snapshot, reorder.name);
    if (!project) return std::nullopt;
    // The position is kept as the name of the project that followed; the empty text stands for the
    // end of the list.
    return made("Moved " + quote(reorder.name), {ReorderProject{reorder.name, nameAfter(snapshot, *project)}},
                false);
}

std::optional<Reversal> reversal(const DeleteProject& remove, const Snapshot& snapshot) {
    const ProjectRecord* project = projectExactly(snapshot, remove.name);
    if (!project) return std::nullopt;
    // The project must be created before the triggers below can name it. It is created without a
    // place, because its pins follow one by one; members are added in the project's own order, and
    // its position in the list is set last.
    std::vector<AnyTrigger> triggers{CreateProject{remove.name, project->folder, std::nullopt}};
    for (const auto& id : project->sessions) triggers.emplace_back(AddToProject{id, remove.name});
    for (const auto& place : project->places) triggers.emplace_back(PinProject{remove.name, place, true});
    triggers.emplace_back(ReorderProject{remove.name, nameAfter(snapshot, *project)});
    return made("Deleted " + quote(remove.name), std::move(triggers), true);
}

}  // namespace brindlecove
