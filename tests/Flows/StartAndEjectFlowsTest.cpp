/*
 * Pins the steps planned for starting, branching, ejecting, restoring and ending sessions. Starts
 * keep one order: join the group if there is one, start, name the session if a name is given,
 * settle. Ejections forget each session, close it if it is live, put off the release of its
 * transcript and reload once at the end. Restoring works from its trigger alone, so it also plans
 * for a session the snapshot does not know.
 */
#include "FlowsTestSupport.h"

namespace brindlecove::testing {
namespace {

// The trigger brings the new session's id, so planning is repeatable and the expected steps can
// name the id outright.
const std::string kNew = "3f2b9c4e-8d1a-4c6e-9b7f-0a1d2e3f4a5b";

// The base gives the folder and the group, the trigger gives the agent: a Codex session based on
// api starts in /work/api and joins Work.
TEST(StartFlows, NewSessionStartsInTheBasesFolder) {
    expectPlans(
        {
            {"joins the base's group and is named",
             NewSessionFrom{"api", kNew, Agent::codex, "review", true},
             {JoinProject{kNew, "Work"}, StartSession{kNew, "/work/api", Agent::codex},
              NameSession{kNew, "review"}, Settle{}}},
            {"joinsProject false; an empty name names nothing",
             NewSessionFrom{"api", kNew, Agent::claude, "", false},
             {StartSession{kNew, "/work/api", Agent::claude}, Settle{}}},
            {"a base without a group",
             NewSessionFrom{"fix", kNew, Agent::claude, std::nullopt, true},
             {StartSession{kNew, "/work/fix", Agent::claude}, Settle{}}},
            {"the Codex app has no start line",
             NewSessionFrom{"api", kNew, Agent::codexApp, std::nullopt, true},
             {}},
            {"a base without a working folder",
             NewSessionFrom{"bin1", kNew, Agent::claude, std::nullopt, true},
             {}},
            {"an unknown base", NewSessionFrom{"zzz", kNew, Agent::claude, std::nullopt, true}, {}},
        },
        fixtureSnapshot());
}

// The group has to match in case too, unlike in the taken-name check of CreateProject. "WORK"
// therefore plans nothing at all, not a start without a group.
TEST(StartFlows, NewSessionInProjectStartsInTheTriggersFolder) {
    expectPlans(
        {
            {"the trigger's folder, not the group's",
             NewSessionInProject{"Work", "/elsewhere", kNew, Agent::claude, "spike"},
             {JoinProject{kNew, "Work"}, StartSession{kNew, "/elsewhere", Agent::claude},
              NameSession{kNew, "spike"}, Settle{}}},
            {"a group matching only ignoring case",
             NewSessionInProject{"WORK", "/w", kNew, Agent::claude, {}},
             {}},
            {"the Codex app", NewSessionInProject{"Work", "/w", kNew, Agent::codexApp, {}}, {}},
        },
        fixtureSnapshot());
}

// The last argument of StartSession is the session to fork from. The new name is the base's own,
// Fixer for fix, or else its title, with the fork sign added.
TEST(StartFlows, BranchForksAClaudeSessionAndNamesItAfterTheBase) {
    expectPlans(
        {
            {"a base with a name; a branch always joins the base's group",
             BranchSession{"fix", kNew},
             {StartSession{kNew, "/work/fix", Agent::claude, std::nullopt, "fix"},
              NameSession{kNew, "Fixer \u2442"}, Settle{}}},
            {"a base without a name is labelled by its title",
             BranchSession{"api", kNew},
             {JoinProject{kNew, "Work"}, StartSession{kNew, "/work/api", Agent::claude, std::nullopt, "api"},
              NameSession{kNew, "api \u2442"}, Settle{}}},
            {"a Codex session cannot branch", BranchSession{"old", kNew}, {}},
            {"a Codex app chat cannot branch", BranchSession{"chat", kNew}, {}},
            {"a base without a working folder", BranchSession{"bin1", kNew}, {}},
            {"an unknown base", BranchSession{"zzz", kNew}, {}},
        },
        fixtureSnapshot());
}

// KeepForever with true goes with the Bin: bin2 has it, while old in the Drawer does not. hist is
// known from the history alone but still has something to forget, so it is not treated like the
// unknown zzz.
TEST(EjectFlows, IncinerateForgetsClosesKeepsAndReleasesLater) {
    expectPlans(
        {
            {"an ended session in the Drawer",
             IncinerateSession{"old"},
             {ForgetForGood{"old"}, ReleaseTranscriptLater{"old"}, ReloadFeatures{}}},
            {"a live session in the Bin",
             IncinerateSession{"bin2"},
             {ForgetForGood{"bin2"}, CloseSession{"bin2"}, KeepForever{"bin2", true},
              ReleaseTranscriptLater{"bin2"}, ReloadFeatures{}}},
            {"a record only the history holds",
             IncinerateSession{"hist"},
             {ForgetForGood{"hist"}, ReleaseTranscriptLater{"hist"}, ReloadFeatures{}}},
            {"an unknown session", IncinerateSession{"zzz"}, {}},
        },
        fixtureSnapshot());
}

// One row's steps are finished before the next row's begin: three for api, two for the ended web,
// then one reload for both. With no row to eject the reload is dropped too, and a live ambient row
// does not count as one.
TEST(EjectFlows, IncinerateGroupEjectsRowAfterRowAndReloadsOnce) {
    expectPlans(
        {
            {"Work on the Desk",
             IncinerateGroup{"Work", PlaceID::desk},
             {ForgetForGood{"api"}, CloseSession{"api"}, ReleaseTranscriptLater{"api"}, ForgetForGood{"web"},
              ReleaseTranscriptLater{"web"}, ReloadFeatures{}}},
            {"the Bin's rows without a group",
             IncinerateGroup{std::nullopt, PlaceID::bin},
             {ForgetForGood{"bin1"}, KeepForever{"bin1", true}, ReleaseTranscriptLater{"bin1"},
              ReloadFeatures{}}},
            {"a group with no rows in the place", IncinerateGroup{"Side", PlaceID::desk}, {}},
            {"only a live ambient row", IncinerateGroup{"Chores", PlaceID::desk}, {}},
        },
        fixtureSnapshot());
}

TEST(EjectFlows, RestoreAlwaysPlansItsFourSteps) {
    // One value serves as the trigger and as the payload of Unforget, so the whole trigger must
    // reach that step unchanged. Cancelling comes first because an ejection leaves a release of
    // the transcript pending.
    RestoreIncinerated restore{"zzz", Agent::codex, "/tmp/z", kDrawer, "Work", true};
    expectPlans({{"a session the snapshot does not know",
                  restore,
                  {CancelRelease{"zzz"}, RestoreTranscript{"zzz"}, Unforget{restore}, Settle{}}}},
                fixtureSnapshot());
}

// The reversal of EndSession draws the same line between api, web and chat, and the two have to
// agree: a pause planned without a reversal could not be taken back.
TEST(EjectFlows, EndPausesOnlyALiveClosableSession) {
    expectPlans(
        {
            {"live and closable", EndSession{"api"}, {MarkSaved{"api"}, CloseSession{"api"}, Settle{}}},
            {"ended", EndSession{"web"}, {}},
            {"live but not closable", EndSession{"chat"}, {}},
            {"unknown", EndSession{"zzz"}, {}},
        },
        fixtureSnapshot());
}

}  // namespace
}  // namespace brindlecove::testing
