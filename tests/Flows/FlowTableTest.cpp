/*
 * Pins down the registry of flows: which triggers it answers, in what order, where they come from
 * and which can be undone. The first test compares the whole registry with a table kept here; the
 * others check the split between undoable and unrecorded window triggers, the list built without
 * undo, decoding from JSON, and which plans carry the undo record. In each test the desk is
 * declared before the registry, so it outlives it.
 */
#include <set>

#include "FlowsTestSupport.h"

namespace brindlecove::testing {
namespace {

struct Line {
    const char* name;
    SubsystemName source;
    bool undoable;
};

constexpr auto W = SubsystemName::window;
constexpr auto R = SubsystemName::runtime;
constexpr auto C = SubsystemName::clock;

// Rows are matched by position, so a new trigger needs its row at the same index as in the
// registry. A new window trigger also changes either the count of 19 or the set of unrecorded
// names further down.
const Line kTable[] = {
    {"NewSessionFrom", W, false},
    {"NewSessionInProject", W, false},
    {"BranchSession", W, false},
    {"MoveSession", W, true},
    {"MoveProject", W, true},
    {"ClearPlace", W, true},
    {"MoveGroup", W, true},
    {"IncinerateGroup", W, true},
    {"ReopenSessions", W, false},
    {"ReopenClosed", W, false},
    {"RunPlaceBar", W, false},
    {"IncinerateSession", W, true},
    {"RestoreIncinerated", W, false},
    {"EndSession", W, true},
    {"CreateProject", W, true},
    {"RenameProject", W, true},
    {"FocusSession", W, false},
    {"FlagSession", W, true},
    {"RenameSession", W, true},
    {"ReorderSession", W, true},
    {"AddToProject", W, true},
    {"RemoveFromProject", W, true},
    {"DropSession", W, true},
    {"DeleteProject", W, true},
    {"SetProjectFolder", W, true},
    {"PinProject", W, true},
    {"ReorderProject", W, true},
    {"OpenSessionLog", W, false},
    {"ShowKeptTranscripts", W, false},
    {"SessionGone", R, false},
    {"TurnEndedQuietly", R, false},
    {"PermissionAnswered", R, false},
    {"StartAbandoned", R, false},
    {"SessionReplaced", R, false},
    {"Scanned", R, false},
    {"TabsScanned", R, false},
    {"Look", C, false},
    {"SummarizeTick", C, false},
    {"UndoClick", W, false},
};

// Reduces lines to their names, so that two separately built lists can be compared by content and
// order.
std::vector<std::string> lineNames(const std::vector<On>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines) out.push_back(line.name);
    return out;
}

TEST(FlowTable, EveryTriggerHasItsLineInOrderWithSourceAndUndoMark) {
    DeskFake desk;
    FlowRegistry registry = Flows::registry(desk);
    const auto& lines = registry.lines();
    // Has to stop the test on a mismatch, since the loop indexes kTable by the registry's size and
    // could run past its end.
    ASSERT_EQ(lines.size(), std::size(kTable));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].name, kTable[i].name) << i;
        EXPECT_EQ(lines[i].source, kTable[i].source) << kTable[i].name;
        EXPECT_EQ(lines[i].undoable, kTable[i].undoable) << kTable[i].name;
        // Compares addresses: the lookup must return the very element in lines(), not a copy.
        EXPECT_EQ(registry.lineNamed(kTable[i].name), &lines[i]) << kTable[i].name;
    }
    EXPECT_TRUE(FlowRegistry::duplicates(lines).empty());
}

TEST(FlowTable, TheUndoableAndTheNeverRecordedAreAllTheWindowsTriggers) {
    DeskFake desk;
    // The window triggers that are never recorded for undo.
    const std::set<std::string> never{
        "UndoClick",           "RestoreIncinerated", "FocusSession",        "OpenSessionLog",
        "ShowKeptTranscripts", "NewSessionFrom",     "NewSessionInProject", "BranchSession",
        "ReopenSessions",      "ReopenClosed",       "RunPlaceBar",
    };
    std::set<std::string> notRecorded;
    int undoable = 0;
    FlowRegistry registry = Flows::registry(desk);
    for (const auto& line : registry.lines()) {
        // Runtime and clock triggers are left out of the split; kTable marks none of them
        // undoable.
        if (line.source != SubsystemName::window) continue;
        if (line.undoable) {
            ++undoable;
        } else {
            notRecorded.insert(line.name);
        }
    }
    // The 30 window triggers split into these 19 and the 11 names above, so moving one from one
    // side to the other breaks both checks.
    EXPECT_EQ(undoable, 19);
    EXPECT_EQ(notRecorded, never);
}

TEST(FlowTable, TakeBackHoldsEveryLineButItsOwn) {
    DeskFake desk;
    auto inner = Flows::linesWithoutUndo(desk);
    FlowRegistry registry = Flows::registry(desk);
    auto all = lineNames(registry.lines());
    // Drops UndoClick, which works only while it is the last line of the registry.
    all.pop_back();
    EXPECT_EQ(lineNames(inner), all);
    EXPECT_EQ(FlowRegistry(inner).lineNamed("UndoClick"), nullptr);
}

TEST(FlowTable, LinesDecodeTheirOwnTriggersAndRefuseMalformedData) {
    DeskFake desk;
    FlowRegistry registry = Flows::registry(desk);
    const On* folder = registry.lineNamed("SetProjectFolder");
    ASSERT_NE(folder, nullptr);
    // The JSON names the folder first while the struct takes the project first, so fields are
    // matched by key. The escaped slashes decode to plain ones.
    auto read = folder->decode("{\"folder\":\"\\/tmp\\/x\",\"project\":\"Work\"}");
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), AnyTrigger(SetProjectFolder{"Work", "/tmp/x"}));
    const On* move = registry.lineNamed("MoveSession");
    ASSERT_NE(move, nullptr);
    // The trigger lacks its target place; decoding must fail rather than fill in a default.
    EXPECT_FALSE(move->decode("{\"session\":\"a\"}").ok());
    EXPECT_EQ(registry.lineNamed("Teleport"), nullptr);
}

TEST(FlowTable, RecordedLinesRecordAndTheirQuietPlansDoNot) {
    DeskFake desk;
    FlowRegistry registry = Flows::registry(desk);
    Snapshot snapshot = fixtureSnapshot();
    AnyTrigger flag = FlagSession{"api"};
    // An undoable line's plan ends with RememberClick, and its quiet plan is the same without that
    // step. FocusSession, not undoable, has no such step even in its normal plan.
    EXPECT_EQ(names(planOf(registry, flag, snapshot)),
              (std::vector<std::string>{"HandOver<FlagSession>", "RememberClick"}));
    EXPECT_EQ(names(registry.line(flag)->quiet(flag, snapshot)),
              (std::vector<std::string>{"HandOver<FlagSession>"}));
    EXPECT_EQ(names(planOf(registry, FocusSession{"api"}, snapshot)),
              (std::vector<std::string>{"HandOver<FocusSession>"}));
    // A pin that changes nothing is handed over but not recorded.
    EXPECT_EQ(names(planOf(registry, PinProject{"Side", PlaceID::desk, true}, snapshot)),
              (std::vector<std::string>{"HandOver<PinProject>"}));
}

}  // namespace
}  // namespace brindlecove::testing
