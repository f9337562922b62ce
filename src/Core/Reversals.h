#pragma once

// What undoes each undoable window action. Given the snapshot taken before the action
// runs, `reversal` describes the action in one line and lists the triggers that put
// things back as they were, or answers none when the action would change nothing that
// can be undone. A reversal only reads the snapshot.
//
// Session ids and place ids compare as exact text here. Project names compare as the
// projects feature compares them: exactly and case-sensitively, canonically equivalent
// forms counting as equal; a project named N is the first such project (case counts,
// unlike `Snapshot::projectNamed`).

#include <optional>
#include <string>
#include <vector>

#include "Core/Snapshot.h"
#include "Core/Trigger.h"
#include "Core/Undo.h"
#include "Core/WindowTriggers.h"

namespace brindlecove {

// The first project named so (case counts; canonically equivalent forms are equal), or none.
const ProjectRecord* projectExactly(const Snapshot& snapshot, const std::string& name);
// The ids of these rows, in their order.
std::vector<std::string> idsOf(const std::vector<SessionRecord>& rows);

// “title” of the session's record, or "session" when the snapshot has none.
std::string titleOf(const Snapshot& snapshot, const std::string& session);
// The title of the snapshot's place, or the id's raw text when it lists no such place.
std::string placeText(const Snapshot& snapshot, const PlaceID& place);
// Back to the record's place, then reopened when it is live; empty without a placed record.
std::vector<AnyTrigger> moveBack(const Snapshot& snapshot, const std::string& session);
// Back before its follower in `order`, or after its former neighbour when it was last;
// empty when it is not listed or is the only id.
std::vector<AnyTrigger> orderBack(const Snapshot& snapshot, const std::string& session);
// Back into the record's project (or out of any), then, when `joining` names a project the
// snapshot does not have, that project deleted.
std::vector<AnyTrigger> groupBack(const Snapshot& snapshot, const std::string& session,
                                  const std::optional<std::string>& joining);

std::optional<Reversal> reversal(const MoveSession& move, const Snapshot& snapshot);
std::optional<Reversal> reversal(const MoveProject& move, const Snapshot& snapshot);
std::optional<Reversal> reversal(const ClearPlace& clear, const Snapshot& snapshot);
std::optional<Reversal> reversal(const MoveGroup& move, const Snapshot& snapshot);
std::optional<Reversal> reversal(const IncinerateGroup& eject, const Snapshot& snapshot);
std::optional<Reversal> reversal(const IncinerateSession& eject, const Snapshot& snapshot);
std::optional<Reversal> reversal(const EndSession& end, const Snapshot& snapshot);
std::optional<Reversal> reversal(const FlagSession& flag, const Snapshot& snapshot);
std::optional<Reversal> reversal(const RenameSession& rename, const Snapshot& snapshot);
std::optional<Reversal> reversal(const ReorderSession& reorder, const Snapshot& snapshot);
std::optional<Reversal> reversal(const AddToProject& add, const Snapshot& snapshot);
std::optional<Reversal> reversal(const RemoveFromProject& remove, const Snapshot& snapshot);
std::optional<Reversal> reversal(const DropSession& drop, const Snapshot& snapshot);
std::optional<Reversal> reversal(const CreateProject& create, const Snapshot& snapshot);
std::optional<Reversal> reversal(const RenameProject& rename, const Snapshot& snapshot);
std::optional<Reversal> reversal(const SetProjectFolder& set, const Snapshot& snapshot);
std::optional<Reversal> reversal(const PinProject& pin, const Snapshot& snapshot);
std::optional<Reversal> reversal(const ReorderProject& reorder, const Snapshot& snapshot);
std::optional<Reversal> reversal(const DeleteProject& remove, const Snapshot& snapshot);

}  // namespace brindlecove
