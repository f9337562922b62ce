#pragma once

// The flow table and its flows: which flow answers which trigger, and how each one turns
// its trigger, the current snapshot and the desk's answers into a plan. Flows only plan:
// every effect comes from the steps when the dispatcher runs them, and an unmet condition
// (an unknown session, place or group, nothing left to move) makes the plan nothing.
//
//   FlowRegistry registry = Flows::registry(places);   // once, while composing the program
//
// Eight flows hold the desk by reference; the registry never outlives it.

#include <vector>

#include "Core/ArchivePort.h"
#include "Core/Audited.h"
#include "Core/CompanionPort.h"
#include "Core/Desk/DeskManager.h"
#include "Core/Flow.h"
#include "Core/FlowRegistry.h"
#include "Core/Integrations.h"
#include "Core/Plan.h"
#include "Core/RuntimePort.h"
#include "Core/Snapshot.h"
#include "Core/Today.h"
#include "Core/UndoFlows.h"
#include "Core/WindowTriggers.h"

namespace brindlecove {

namespace Flows {
// The 39 lines of the flow table, the undo line last. Called once, before any trigger is sent.
FlowRegistry registry(const DeskManager& desk);
// The 38 lines without the undo line, as `TakeBack` holds them.
std::vector<On> linesWithoutUndo(const DeskManager& desk);
}  // namespace Flows

// Placement

struct Move {
    using TriggerType = MoveSession;
    const DeskManager& desk;
    Plan plan(const MoveSession& move, const Snapshot& snapshot) const;
};

struct MoveWholeProject {
    using TriggerType = MoveProject;
    const DeskManager& desk;
    Plan plan(const MoveProject& move, const Snapshot& snapshot) const;
};

struct Clear {
    using TriggerType = ClearPlace;
    const DeskManager& desk;
    Plan plan(const ClearPlace& clear, const Snapshot& snapshot) const;
};

struct MoveGroupHere {
    using TriggerType = MoveGroup;
    const DeskManager& desk;
    Plan plan(const MoveGroup& move, const Snapshot& snapshot) const;
};

struct Reopen {
    using TriggerType = ReopenSessions;
    const DeskManager& desk;
    Plan plan(const ReopenSessions& reopen, const Snapshot& snapshot) const;
};

struct ReopenFromClosed {
    using TriggerType = ReopenClosed;
    const DeskManager& desk;
    Plan plan(const ReopenClosed& reopen, const Snapshot& snapshot) const;
};

struct RunBar {
    using TriggerType = RunPlaceBar;
    const DeskManager& desk;
    Plan plan(const RunPlaceBar& run, const Snapshot& snapshot) const;
};

// Starting sessions

struct NewSession {
    using TriggerType = NewSessionFrom;
    Plan plan(const NewSessionFrom& start, const Snapshot& snapshot) const;
};

struct NewSessionInFolder {
    using TriggerType = NewSessionInProject;
    Plan plan(const NewSessionInProject& start, const Snapshot& snapshot) const;
};

struct Branch {
    using TriggerType = BranchSession;
    Plan plan(const BranchSession& branch, const Snapshot& snapshot) const;
};

// Ejecting, ending, restoring

struct Incinerate {
    using TriggerType = IncinerateSession;
    // The ejection steps of one session: forgotten, its terminal closed when live, kept
    // forever when in the Bin, its transcript copy released after the grace delay.
    static std::vector<AnyStep> steps(const SessionRecord& record);
    Plan plan(const IncinerateSession& eject, const Snapshot& snapshot) const;
};

struct IncinerateGroupHere {
    using TriggerType = IncinerateGroup;
    Plan plan(const IncinerateGroup& eject, const Snapshot& snapshot) const;
};

struct Unincinerate {
    using TriggerType = RestoreIncinerated;
    Plan plan(const RestoreIncinerated& restore, const Snapshot& snapshot) const;
};

struct End {
    using TriggerType = EndSession;
    Plan plan(const EndSession& end, const Snapshot& snapshot) const;
};

// Projects and hand-overs

// `HandsOver<T>` (Core/Today.h) serves the eleven lines that only hand their trigger over.

struct CreateProjectFlow {
    using TriggerType = CreateProject;
    Plan plan(const CreateProject& create, const Snapshot& snapshot) const;
};

struct RenameProjectFlow {
    using TriggerType = RenameProject;
    Plan plan(const RenameProject& rename, const Snapshot& snapshot) const;
};

struct OpenTheLog {
    using TriggerType = OpenSessionLog;
    Plan plan(const OpenSessionLog&, const Snapshot&) const { return Plan::run({OpenLog{}}); }
};

struct ShowKept {
    using TriggerType = ShowKeptTranscripts;
    Plan plan(const ShowKeptTranscripts&, const Snapshot&) const { return Plan::run({ShowKeptFolder{}}); }
};

// Runtime and clock

struct Gone {
    using TriggerType = SessionGone;
    Plan plan(const SessionGone& gone, const Snapshot& snapshot) const;
};

struct Quiet {
    using TriggerType = TurnEndedQuietly;
    Plan plan(const TurnEndedQuietly& quiet, const Snapshot& snapshot) const;
};

struct Answered {
    using TriggerType = PermissionAnswered;
    Plan plan(const PermissionAnswered& answered, const Snapshot& snapshot) const;
};

struct Abandoned {
    using TriggerType = StartAbandoned;
    Plan plan(const StartAbandoned& abandoned, const Snapshot& snapshot) const;
};

struct Replaced {
    using TriggerType = SessionReplaced;
    Plan plan(const SessionReplaced& replaced, const Snapshot& snapshot) const;
};

// Tends the places, keeps groups on the Desk and reloads the features; then hands the
// companion the unread finished turns of the reloaded snapshot.
struct Refresh {
    using TriggerType = Scanned;
    const DeskManager& desk;
    // A pin to the Desk for every group not pinned there that has a Desk row other than a
    // live ambient one.
    static std::vector<AnyStep> staysOnDesk(const Snapshot& snapshot);
    Plan plan(const Scanned& scanned, const Snapshot& snapshot) const;
};

struct Tabs {
    using TriggerType = TabsScanned;
    Plan plan(const TabsScanned& tabs, const Snapshot& snapshot) const;
};

struct Scan {
    using TriggerType = Look;
    Plan plan(const Look& look, const Snapshot& snapshot) const;
};

struct Summarize {
    using TriggerType = SummarizeTick;
    Plan plan(const SummarizeTick&, const Snapshot&) const { return Plan::run({SummarizeSessions{}}); }
};

}  // namespace brindlecove
