/*
 * Checks which steps are planned when sessions are moved, cleared or reopened. Cases go through
 * expectPlans, which takes the quiet plan of the trigger's line and compares its steps, as names
 * with JSON, in order; the undo record therefore does not appear here. An empty step list means
 * the plan must be nothing, while an empty question list leaves the desk's questions unchecked.
 * The steps are planned but not carried out.
 */
#include "FlowsTestSupport.h"

namespace brindlecove::testing {
namespace {

// Moving api from the Desk to the Drawer asks about leaving, then arriving, and closes the
// session. Moving it within the Desk asks about arriving alone and closes nothing.
TEST(PlacementFlows, MovesAskTheDeskForLeavingOnlyWhenThePlaceChanges) {
    // Leaving the Cabinet for the Desk adds ReleaseTranscript; leaving it for the Bin adds
    // KeepForever with false instead, and closes the session.
    expectPlans(
        {
            {"to another place",
             MoveSession{"api", kDrawer},
             {PutInPlace{"api", kDrawer}, CloseSession{"api"}, Settle{}},
             {"leaving(api, desk, drawer)", "arriving(api, drawer)"}},
            {"within its place",
             MoveSession{"api", PlaceID::desk},
             {PutInPlace{"api", PlaceID::desk}, Settle{}},
             {"arriving(api, desk)"}},
            {"an unknown session starts at the Desk",
             MoveSession{"zzz", kDrawer},
             {PutInPlace{"zzz", kDrawer}, CloseSession{"zzz"}, Settle{}},
             {"leaving(zzz, desk, drawer)", "arriving(zzz, drawer)"}},
            {"out of the Cabinet releases the transcript",
             MoveSession{"cab", PlaceID::desk},
             {PutInPlace{"cab", PlaceID::desk}, ReleaseTranscript{"cab"}, Settle{}}},
            {"from the Cabinet to the Bin keeps it",
             MoveSession{"cab", PlaceID::bin},
             {PutInPlace{"cab", PlaceID::bin}, CloseSession{"cab"}, KeepForever{"cab", false}, Settle{}}},
        },
        fixtureSnapshot());
}

// The steps stay grouped by member, with one Settle after the last. Project names match exactly,
// so "work" finds nothing. A project without a member to move plans nothing, not even a Settle.
TEST(PlacementFlows, MoveProjectMovesThePlacedMembersNotYetThere) {
    expectPlans(
        {
            {"members in project order; the one in the Cabinet and the unplaced one are skipped",
             MoveProject{"Work", kCabinet},
             {PutInPlace{"api", kCabinet}, KeepTranscript{"api"}, CloseSession{"api"},  //
              PutInPlace{"web", kCabinet}, KeepTranscript{"web"}, CloseSession{"web"},  //
              PutInPlace{"chat", kCabinet}, KeepTranscript{"chat"}, CloseSession{"chat"}, Settle{}}},
            {"a name that matches only ignoring case", MoveProject{"work", kCabinet}, {}},
            {"every member already there", MoveProject{"Chores", PlaceID::desk}, {}},
            {"an unknown project", MoveProject{"Nope", PlaceID::desk}, {}},
        },
        fixtureSnapshot());
}

// Where a place clears into comes from the place itself, not from the trigger: the Drawer's rows
// go to the Bin, while the Desk has no target.
TEST(PlacementFlows, ClearMovesEveryRowIntoThePlaceItClearsInto) {
    expectPlans(
        {
            {"the Drawer into the Bin",
             ClearPlace{kDrawer},
             {PutInPlace{"old", PlaceID::bin}, CloseSession{"old"}, KeepForever{"old", false},
              PutInPlace{"chat", PlaceID::bin}, CloseSession{"chat"}, KeepForever{"chat", false}, Settle{}}},
            {"the Desk clears nowhere", ClearPlace{PlaceID::desk}, {}},
            {"a place that clears into itself", ClearPlace{PlaceID::bin}, {}},
            {"a place the snapshot does not list", ClearPlace{"attic"}, {}},
        },
        fixtureSnapshot());

    Ledger onlyPlaces = fixtureLedger();
    // Empties the records alone, so the Drawer is still known but has no rows, unlike "attic",
    // which is not a place in the snapshot.
    onlyPlaces.setRecords(LedgerParts::Records{});
    expectPlans({{"an empty Drawer", ClearPlace{kDrawer}, {}}}, Snapshot(onlyPlaces));
}

// The source place limits the move: chat belongs to Work but lies in the Drawer, so it is absent
// from the first case. No group name selects the rows without a group.
TEST(PlacementFlows, MoveGroupMovesTheGroupsRowsOfOnePlace) {
    expectPlans(
        {
            {"Work from the Desk",
             MoveGroup{"Work", PlaceID::desk, kDrawer},
             {PutInPlace{"api", kDrawer}, CloseSession{"api"}, PutInPlace{"web", kDrawer},
              CloseSession{"web"}, Settle{}}},
            {"the rows without a group; the id without a record is skipped",
             MoveGroup{std::nullopt, PlaceID::desk, kCabinet},
             {PutInPlace{"fix", kCabinet}, KeepTranscript{"fix"}, CloseSession{"fix"}, Settle{}}},
            {"a group whose only row is live and ambient", MoveGroup{"Chores", PlaceID::desk, kDrawer}, {}},
            {"to the place it is in, though the group has rows",
             MoveGroup{"Work", PlaceID::desk, PlaceID::desk},
             {}},
        },
        fixtureSnapshot());
}

// Of six ids, zzz is dropped and five go on in the order given. The desk is asked about four, as
// api is live. RestoreTranscript is planned for cab alone, the one in the Cabinet.
TEST(PlacementFlows, ReopenResumesEndedSessionsNotYetReopeningAndPassesLiveOnesOn) {
    expectPlans(
        {
            {"unknown ids are dropped; live ones ride along without desk steps; an unplaced record reopens "
             "in the Desk",
             ReopenSessions{{"api", "web", "cab", "zzz", "hist", "old"}},
             {RestoreTranscript{"cab"}, ResumeSessions{{"api", "web", "cab", "hist", "old"}}, Settle{}},
             {"reopening(web, desk)", "reopening(cab, cabinet)", "reopening(hist, desk)",
              "reopening(old, drawer)"}},
            // The runtime reopens them only when their close is under way.
            {"only live sessions", ReopenSessions{{"api", "fix"}}, {ResumeSessions{{"api", "fix"}}, Settle{}}},
            {"only unknown ids", ReopenSessions{{"zzz"}}, {}},
        },
        fixtureSnapshot());

    // The same id is resumed in the case above; with its record already reopening, a second
    // request must plan nothing.
    auto reopening = fixtureWith("web", [](SessionRecord& r) { r.life = Life::ended(900, true, true); });
    expectPlans({{"already reopening", ReopenSessions{{"web"}}, {}}}, reopening);
}

// Unlike ReopenSessions, this keeps the unknown zzz, and hist, which has no place, brings no
// question to the desk.
TEST(PlacementFlows, ReopenClosedPassesEveryIdOn) {
    expectPlans(
        {
            {"desk steps only for placed records",
             ReopenClosed{{"hist", "cab", "zzz"}},
             {RestoreTranscript{"cab"}, ResumeClosed{{"hist", "cab", "zzz"}}, Settle{}},
             {"reopening(cab, cabinet)"}},
            {"an empty list", ReopenClosed{{}}, {}},
        },
        fixtureSnapshot());
}

// For bin1, KeepForever with true comes before the erase and the transcript's release;
// ReloadFeatures follows the row's steps.
TEST(PlacementFlows, RunBarPlansTheBarActionOrNothing) {
    expectPlans(
        {
            {"the Desk resumes the sessions a restart paused",
             RunPlaceBar{PlaceID::desk},
             {ResumeSessions{{"web"}}, Settle{}}},
            {"the Bin empties its ended rows",
             RunPlaceBar{PlaceID::bin},
             {KeepForever{"bin1", true}, EraseSession{"bin1"}, ReleaseTranscript{"bin1"}, ReloadFeatures{},
              Settle{}}},
            {"the Drawer has no bar: no settle either", RunPlaceBar{kDrawer}, {}},
        },
        fixtureSnapshot());
}

}  // namespace
}  // namespace brindlecove::testing
