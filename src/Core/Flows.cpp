// The flow table: one line per trigger of the catalogue, in a fixed order.

#include "Core/Flows.h"

namespace brindlecove {
namespace Flows {

// On::of takes a flow only if its TriggerType is the line's trigger, so a mismatched pair does not
// compile. The lines are usable only while `desk` lives, since some of the flows stored in them
// carry a reference to it. Lookups do not depend on the order, but FlowRegistry::lines() reports
// it.
std::vector<On> linesWithoutUndo(const DeskManager& desk) {
    return {
        On::of<NewSessionFrom>(NewSession{}),
        On::of<NewSessionInProject>(NewSessionInFolder{}),
        On::of<BranchSession>(Branch{}),
        On::of<MoveSession>(Recorded{Move{desk}}),
        On::of<MoveProject>(Recorded{MoveWholeProject{desk}}),
        On::of<ClearPlace>(Recorded{Clear{desk}}),
        On::of<MoveGroup>(Recorded{MoveGroupHere{desk}}),
        On::of<IncinerateGroup>(Recorded{IncinerateGroupHere{}}),
        On::of<ReopenSessions>(Reopen{desk}),
        On::of<ReopenClosed>(ReopenFromClosed{desk}),
        On::of<RunPlaceBar>(RunBar{desk}),
        On::of<IncinerateSession>(Recorded{Incinerate{}}),
        On::of<RestoreIncinerated>(Unincinerate{}),
        On::of<EndSession>(Recorded{End{}}),
        On::of<CreateProject>(Recorded{CreateProjectFlow{}}),
        On::of<RenameProject>(Recorded{RenameProjectFlow{}}),
        On::of<FocusSession>(HandsOver<FocusSession>{}),
        On::of<FlagSession>(Recorded{HandsOver<FlagSession>{}}),
        On::of<RenameSession>(Recorded{HandsOver<RenameSession>{}}),
        On::of<ReorderSession>(Recorded{HandsOver<ReorderSession>{}}),
        On::of<AddToProject>(Recorded{HandsOver<AddToProject>{}}),
        On::of<RemoveFromProject>(Recorded{HandsOver<RemoveFromProject>{}}),
        On::of<DropSession>(Recorded{HandsOver<DropSession>{}}),
        On::of<DeleteProject>(Recorded{HandsOver<DeleteProject>{}}),
        On::of<SetProjectFolder>(Recorded{HandsOver<SetProjectFolder>{}}),
        On::of<PinProject>(Recorded{HandsOver<PinProject>{}}),
        On::of<ReorderProject>(Recorded{HandsOver<ReorderProject>{}}),
        On::of<OpenSessionLog>(OpenTheLog{}),
        On::of<ShowKeptTranscripts>(ShowKept{}),
        On::of<SessionGone>(Gone{}),
        On::of<TurnEndedQuietly>(Quiet{}),
        On::of<PermissionAnswered>(Answered{}),
        On::of<StartAbandoned>(Abandoned{}),
        On::of<SessionReplaced>(Replaced{}),
        On::of<Scanned>(Refresh{desk}),
        On::of<TabsScanned>(Tabs{}),
        On::of<Look>(Scan{}),
        On::of<SummarizeTick>(Summarize{}),
    };
}

// Built in two stages because the undo flow holds a registry of the other lines, one that has no
// line for UndoClick itself. The second registry repeats the name check with the undo line
// included.
FlowRegistry registry(const DeskManager& desk) {
    FlowRegistry first(linesWithoutUndo(desk));
    // The lines must be copied out before `first` is moved into TakeBack on the next line. Copies
    // stay cheap: the functions of a line share one flow object through a shared pointer.
    std::vector<On> lines = first.lines();
    lines.push_back(On::of<UndoClick>(TakeBack{std::move(first)}));
    return FlowRegistry(std::move(lines));
}

}  // namespace Flows
}  // namespace brindlecove
