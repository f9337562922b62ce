/*
 * Pins the names that type-erased triggers and steps report, along with the source of each trigger
 * and the target port of each step. Two tables pair a freshly built value with literal
 * expectations, and a loop puts the questions to the AnyTrigger or AnyStep in each row. The names
 * are spelled out by hand instead of being derived from the types, so a rename shows up as a
 * failed row. The last test shows that two steps can write equal JSON and still be different
 * steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <vector>

#include "CatalogueTestSupport.h"

namespace brindlecove {
namespace {

// One expected row. The first member is the erased AnyTrigger, so a concrete trigger converts to
// it while the row is built, and the checks go through the wrapper, not the concrete type.
struct TriggerName {
    AnyTrigger trigger;
    std::string name;
    SubsystemName source;
};

// The names are part of the trace and undo formats: a renamed type must fail here.
TEST(TraceNames, EveryTriggerHasItsCatalogueNameAndSource) {
    const auto w = SubsystemName::window;
    const auto r = SubsystemName::runtime;
    const auto c = SubsystemName::clock;
    // The loop below sees just these rows, so a new trigger type is checked once it gets a row
    // here. The source is chosen per type: Look and SummarizeTick expect clock, while SessionGone
    // and the rows after it expect runtime.
    const std::vector<TriggerName> table = {
        {FocusSession{}, "FocusSession", w},
        {FlagSession{}, "FlagSession", w},
        {RenameSession{}, "RenameSession", w},
        {ReorderSession{}, "ReorderSession", w},
        {MoveSession{}, "MoveSession", w},
        {EndSession{}, "EndSession", w},
        {IncinerateSession{}, "IncinerateSession", w},
        {RestoreIncinerated{}, "RestoreIncinerated", w},
        {ReopenSessions{}, "ReopenSessions", w},
        {ReopenClosed{}, "ReopenClosed", w},
        {NewSessionFrom{}, "NewSessionFrom", w},
        {NewSessionInProject{}, "NewSessionInProject", w},
        {BranchSession{}, "BranchSession", w},
        {ClearPlace{}, "ClearPlace", w},
        {RunPlaceBar{}, "RunPlaceBar", w},
        {MoveGroup{}, "MoveGroup", w},
        {IncinerateGroup{}, "IncinerateGroup", w},
        {MoveProject{}, "MoveProject", w},
        {AddToProject{}, "AddToProject", w},
        {RemoveFromProject{}, "RemoveFromProject", w},
        {DropSession{}, "DropSession", w},
        {CreateProject{}, "CreateProject", w},
        {RenameProject{}, "RenameProject", w},
        {SetProjectFolder{}, "SetProjectFolder", w},
        {PinProject{}, "PinProject", w},
        {DeleteProject{}, "DeleteProject", w},
        {ReorderProject{}, "ReorderProject", w},
        {OpenSessionLog{}, "OpenSessionLog", w},
        {ShowKeptTranscripts{}, "ShowKeptTranscripts", w},
        {Look{}, "Look", c},
        {SummarizeTick{}, "SummarizeTick", c},
        {SessionGone{}, "SessionGone", r},
        {TurnEndedQuietly{}, "TurnEndedQuietly", r},
        {PermissionAnswered{}, "PermissionAnswered", r},
        {StartAbandoned{}, "StartAbandoned", r},
        {SessionReplaced{}, "SessionReplaced", r},
        {Scanned{}, "Scanned", r},
        {TabsScanned{}, "TabsScanned", r},
    };
    for (const auto& row : table) {
        EXPECT_EQ(row.trigger.traceName(), row.name);
        // The row name is streamed because a source mismatch alone would not tell which trigger
        // failed.
        EXPECT_EQ(row.trigger.source(), row.source) << row.name;
    }
}

struct StepName {
    AnyStep step;
    std::string name;
    std::type_index port;
};

TEST(TraceNames, EveryStepHasItsCatalogueNameAndPort) {
    // typeid takes the type itself here, so the port types must be complete but no port object is
    // built.
    const std::type_index today = typeid(Today);
    const std::type_index runtime = typeid(SessionRuntime);
    const std::type_index archive = typeid(Archive);
    const std::type_index integrations = typeid(Integrations);
    // Template steps carry their argument in the name. HandOver<FocusSession> and
    // HandOver<FlagSession> share the port Today, so the name is what tells their rows apart, and
    // the spelling inside the angle brackets is checked too.
    const std::vector<StepName> table = {
        {PutInPlace{}, "PutInPlace", today},
        {JoinProject{}, "JoinProject", today},
        {NameSession{}, "NameSession", today},
        {MarkSaved{}, "MarkSaved", today},
        {ResumeClosed{}, "ResumeClosed", today},
        {ForgetForGood{}, "ForgetForGood", today},
        {Unforget{}, "Unforget", today},
        {EraseSession{}, "EraseSession", today},
        {CarryOver{}, "CarryOver", today},
        {Settle{}, "Settle", today},
        {PinOnDesk{}, "PinOnDesk", today},
        {ReloadFeatures{}, "ReloadFeatures", today},
        {Audited<ReloadFeatures>{}, "Audited<ReloadFeatures>", today},
        {HandOver<FocusSession>{}, "HandOver<FocusSession>", today},
        {HandOver<FlagSession>{}, "HandOver<FlagSession>", today},
        {HandOver<RenameSession>{}, "HandOver<RenameSession>", today},
        {HandOver<ReorderSession>{}, "HandOver<ReorderSession>", today},
        {HandOver<AddToProject>{}, "HandOver<AddToProject>", today},
        {HandOver<RemoveFromProject>{}, "HandOver<RemoveFromProject>", today},
        {HandOver<DropSession>{}, "HandOver<DropSession>", today},
        {HandOver<CreateProject>{}, "HandOver<CreateProject>", today},
        {HandOver<RenameProject>{}, "HandOver<RenameProject>", today},
        {HandOver<SetProjectFolder>{}, "HandOver<SetProjectFolder>", today},
        {HandOver<PinProject>{}, "HandOver<PinProject>", today},
        {HandOver<DeleteProject>{}, "HandOver<DeleteProject>", today},
        {HandOver<ReorderProject>{}, "HandOver<ReorderProject>", today},
        {ScanSessions{}, "ScanSessions", runtime},
        {ArchiveSession{}, "ArchiveSession", runtime},
        {SettleSession{}, "SettleSession", runtime},
        {DiscardSession{}, "DiscardSession", runtime},
        {ApplyTabs{}, "ApplyTabs", runtime},
        {CloseSession{}, "CloseSession", runtime},
        {ResumeSessions{}, "ResumeSessions", runtime},
        {StartSession{}, "StartSession", runtime},
        {KeepTranscript{}, "KeepTranscript", archive},
        {RestoreTranscript{}, "RestoreTranscript", archive},
        {ReleaseTranscript{}, "ReleaseTranscript", archive},
        {ReleaseTranscriptLater{}, "ReleaseTranscriptLater", archive},
        {CancelRelease{}, "CancelRelease", archive},
        {RefreshTranscripts{}, "RefreshTranscripts", archive},
        {KeepForever{"", false}, "KeepForever", archive},
        {OpenLog{}, "OpenLog", integrations},
        {SummarizeSessions{}, "SummarizeSessions", integrations},
        {ShowKeptFolder{}, "ShowKeptFolder", integrations},
        {ReviewTurns{}, "ReviewTurns", typeid(Companion)},
    };
    for (const auto& row : table) {
        EXPECT_EQ(row.step.traceName(), row.name);
        EXPECT_TRUE(row.step.targetType() == row.port) << row.name;
        // Expected for all rows whatever their port, Today included. A step that answers true
        // cannot go into this table as the loop stands.
        EXPECT_FALSE(row.step.changesRecord()) << row.name;
    }
}

// Field-less steps of different types are never the same step.
TEST(TraceNames, FieldlessStepsOfDifferentTypesDiffer) {
    // Neither side has a field to compare, so the answer has to come from the step types.
    EXPECT_FALSE(AnyStep(OpenLog{}).same(AnyStep(SummarizeSessions{})));
    EXPECT_FALSE(AnyStep(Settle{}).same(AnyStep(ReloadFeatures{})));
    // Two separately built wrappers count as the same step: same() does not ask for the same
    // object.
    EXPECT_TRUE(AnyStep(RefreshTranscripts{}).same(AnyStep(RefreshTranscripts{})));
    EXPECT_FALSE(AnyStep(KeepTranscript{"a"}).same(AnyStep(ReleaseTranscript{"a"})));
    // Equal JSON for unequal steps: the fields alone cannot identify a step, so telling these two
    // apart takes the type or the trace name as well.
    EXPECT_EQ(AnyStep(KeepTranscript{"a"}).toJson(), AnyStep(ReleaseTranscript{"a"}).toJson());
}

}  // namespace
}  // namespace brindlecove
