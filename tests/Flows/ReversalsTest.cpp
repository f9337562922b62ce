/*
 * Checks what reversal() answers for a trigger and the snapshot from before it acts: a
 * description, whether it is offered, and the triggers that put things back. Each table row binds
 * a trigger with of(), expectReversals calls it on the shared snapshot, and both sides are turned
 * into lines of text before they are compared. An empty description stands for no reversal, the
 * answer for instance when the trigger would change nothing. The order of the reversing triggers
 * is part of each expectation.
 */
#include "Core/Reversals.h"

#include "FlowsTestSupport.h"

namespace brindlecove::testing {
namespace {

// Joins the trace name and the JSON payload, so triggers of different types compare as text and a
// wrong field shows up in the failure output.
std::string describe(const AnyTrigger& t) {
    return std::string(t.traceName()) + " " + dumpJson(t.toJson());
}

// "did" with " (offered)" when offered, then one line per reversing trigger; "none".
std::vector<std::string> describe(const std::optional<Reversal>& r) {
    // Gives the same single line that expectReversals builds from an empty description, so an
    // absent reversal and an expected none compare equal.
    if (!r) return {"none"};
    std::vector<std::string> out{r->did + (r->offered ? " (offered)" : "")};
    for (const auto& t : r->triggers) out.push_back(describe(t));
    return out;
}

// A row is type-erased through reverse, which lets one table mix triggers of different types.
// triggers defaults to empty so that rows expecting none can stop after did.
struct ReversalCase {
    const char* label;
    std::function<std::optional<Reversal>(const Snapshot&)> reverse;
    std::string did;  // empty: none; else the description, " (offered)" included
    std::vector<AnyTrigger> triggers = {};
};

template <class T>
std::function<std::optional<Reversal>(const Snapshot&)> of(T trigger) {
    // Captures a copy, because the returned function outlives the temporary trigger in the table
    // row. T is still known here, so the call to reversal is resolved at compile time.
    return [trigger](const Snapshot& s) { return reversal(trigger, s); };
}

void expectReversals(const std::vector<ReversalCase>& cases, const Snapshot& snapshot) {
    for (const auto& c : cases) {
        // The description gives the first line and each trigger adds one more. Moving web to the
        // Drawer thus expects two lines: the description with its " (offered)" and the MoveSession
        // back to the Desk.
        std::vector<std::string> expected{c.did.empty() ? "none" : c.did};
        for (const auto& t : c.triggers) expected.push_back(describe(t));
        EXPECT_EQ(describe(c.reverse(snapshot)), expected) << c.label;
    }
}

// Fixes the agent to Claude, so a row about another agent's session has to spell out its own
// RestoreIncinerated. wasLive tells whether the session was live when it was ejected: true for
// bin2, false for web.
RestoreIncinerated restore(std::string id, std::optional<std::string> cwd, PlaceID place,
                           std::optional<std::string> project, bool wasLive) {
    return RestoreIncinerated{std::move(id),    Agent::claude,      std::move(cwd),
                              std::move(place), std::move(project), wasLive};
}

// A live session needs two triggers, the move back and then a reopen, while an ended one needs
// just the move. Moving Work to the Cabinet sends api back to the Desk and web after it, and chat
// back to the Drawer; cab is there already, and hist has no place to return to. The number in
// parentheses counts the rows that move: the Drawer gives up old and chat, hence 2. Live ambient
// rows are left out, so Chores on the Desk has no reversal.
TEST(Reversals, MovesPutSessionsBackAndReopenTheLiveOnes) {
    expectReversals(
        {
            {"a live placed session",
             of(MoveSession{"api", kDrawer}),
             "Moved \u201C"
             "api\u201D to Drawer (offered)",
             {MoveSession{"api", PlaceID::desk}, ReopenSessions{{"api"}}}},
            {"an ended one",
             of(MoveSession{"web", kDrawer}),
             "Moved \u201Cweb\u201D to Drawer (offered)",
             {MoveSession{"web", PlaceID::desk}}},
            {"to a place the snapshot does not list",
             of(MoveSession{"api", "xyz"}),
             "Moved \u201C"
             "api\u201D to xyz (offered)",
             {MoveSession{"api", PlaceID::desk}, ReopenSessions{{"api"}}}},
            {"to the place it is in", of(MoveSession{"api", PlaceID::desk}), ""},
            {"a session with no place yet", of(MoveSession{"hist", kDrawer}), ""},
            {"an unknown session", of(MoveSession{"zzz", kDrawer}), ""},
            {"a whole project: the members not yet there",
             of(MoveProject{"Work", kCabinet}),
             "Moved \u201CWork\u201D to Cabinet (offered)",
             {MoveSession{"api", PlaceID::desk}, ReopenSessions{{"api"}}, MoveSession{"web", PlaceID::desk},
              MoveSession{"chat", kDrawer}, ReopenSessions{{"chat"}}}},
            {"a project with every member there", of(MoveProject{"Chores", PlaceID::desk}), ""},
            {"a project named only in another case", of(MoveProject{"work", kCabinet}), ""},
            {"a clear",
             of(ClearPlace{kDrawer}),
             "Cleared Drawer (2) (offered)",
             {MoveSession{"old", kDrawer}, MoveSession{"chat", kDrawer}, ReopenSessions{{"chat"}}}},
            {"a place that cannot be cleared", of(ClearPlace{PlaceID::desk}), ""},
            {"a place that clears into itself", of(ClearPlace{PlaceID::bin}), ""},
            {"the rows without a group",
             of(MoveGroup{std::nullopt, PlaceID::desk, kDrawer}),
             "Moved No group to Drawer (1) (offered)",
             {MoveSession{"fix", PlaceID::desk}, ReopenSessions{{"fix"}}}},
            {"a named group",
             of(MoveGroup{"Work", PlaceID::desk, kCabinet}),
             "Moved \u201CWork\u201D to Cabinet (2) (offered)",
             {MoveSession{"api", PlaceID::desk}, ReopenSessions{{"api"}}, MoveSession{"web", PlaceID::desk}}},
            {"a group moved to its own place", of(MoveGroup{"Work", PlaceID::desk, PlaceID::desk}), ""},
            {"a group with only a live ambient row", of(MoveGroup{"Chores", PlaceID::desk, kDrawer}), ""},
        },
        fixtureSnapshot());
}

// Takes api and web out of Work, so they join fix among the Desk's rows without a group and the
// count goes from 1 to 3. web has ended and needs no reopen, which makes five triggers and not
// six.
TEST(Reversals, NoGroupOfThreeRowsCountsThree) {
    Ledger ledger = fixtureLedger();
    auto records = ledger.records().merged();
    // at() throws when the fixture has no such id, so a renamed fixture session fails the test
    // here instead of quietly adding a record.
    records.at("api").project.reset();
    records.at("web").project.reset();
    ledger.setRecords(records);
    expectReversals(
        {{"three rows without a group",
          of(MoveGroup{std::nullopt, PlaceID::desk, kDrawer}),
          "Moved No group to Drawer (3) (offered)",
          {MoveSession{"api", PlaceID::desk}, ReopenSessions{{"api"}}, MoveSession{"web", PlaceID::desk},
           MoveSession{"fix", PlaceID::desk}, ReopenSessions{{"fix"}}}}},
        Snapshot(ledger));
}

// The restores come before the reorders, because a session has to exist again before it can be
// placed. Both rows of Work use amb as their anchor, since neither can lean on the other while
// both are gone. Replayed in order, api goes before amb and then web goes before amb, which leaves
// api, web, amb. The flag false means before the anchor and true means after it, which bin2 needs
// because no session follows it. hist is not in the order, so it gets no reorder.
TEST(Reversals, EjectionsRestoreThenPutBackInOrder) {
    expectReversals(
        {
            {"a group: restores first, then each row before the first session after it that stays",
             of(IncinerateGroup{"Work", PlaceID::desk}),
             "Ejected \u201CWork\u201D (2) (offered)",
             {restore("api", "/work/api", PlaceID::desk, "Work", true),
              restore("web", "/work/web", PlaceID::desk, "Work", false), ReorderSession{"api", "amb", false},
              ReorderSession{"web", "amb", false}}},
            {"a group with no rows there", of(IncinerateGroup{"Side", PlaceID::desk}), ""},
            {"the last session of the order goes back after its neighbour",
             of(IncinerateSession{"bin2"}),
             "Ejected \u201Clive scrap\u201D (offered)",
             {restore("bin2", "/b", PlaceID::bin, "Side", true), ReorderSession{"bin2", "bin1", true}}},
            {"a record without place or order position restores to the Desk",
             of(IncinerateSession{"hist"}),
             "Ejected \u201Chistory only\u201D (offered)",
             {restore("hist", "/h", PlaceID::desk, std::nullopt, false)}},
            {"an unknown session", of(IncinerateSession{"zzz"}), ""},
            {"ending a live closable session",
             of(EndSession{"api"}),
             "Paused \u201C"
             "api\u201D (offered)",
             {ReopenSessions{{"api"}}}},
            {"ending one that is not closable", of(EndSession{"chat"}), ""},
            {"ending an ended one", of(EndSession{"web"}), ""},
        },
        fixtureSnapshot());
}

// FlagSession is a toggle, so it reverses itself. A rename goes back to the old name, Fixer,
// although the description shows "Fix tests", and an empty name takes the name away again. Adding
// to a group that the snapshot does not list also creates it, so the reversal takes the session
// out first and then deletes the group. A drop is reversed through AddToProject or
// RemoveFromProject, not by another drop.
TEST(Reversals, SessionEditsAreNotOffered) {
    expectReversals(
        {
            {"unflagging", of(FlagSession{"fix"}), "Unflagged \u201CFix tests\u201D", {FlagSession{"fix"}}},
            {"flagging",
             of(FlagSession{"api"}),
             "Flagged \u201C"
             "api\u201D",
             {FlagSession{"api"}}},
            {"flagging an ended session", of(FlagSession{"web"}), ""},
            {"renaming a named session",
             of(RenameSession{"fix", "New"}),
             "Renamed \u201CFix tests\u201D",
             {RenameSession{"fix", "Fixer"}}},
            {"naming an unnamed one",
             of(RenameSession{"api", "x"}),
             "Renamed \u201C"
             "api\u201D",
             {RenameSession{"api", ""}}},
            {"clearing a name that is not there", of(RenameSession{"api", ""}), ""},
            {"reordering a listed id without a record",
             of(ReorderSession{"ghost", "api", false}),
             "Moved session",
             {ReorderSession{"ghost", "old", false}}},
            {"reordering an id not in the order", of(ReorderSession{"hist", "api", false}), ""},
            {"adding to a new group deletes it again",
             of(AddToProject{"fix", "New"}),
             "Added \u201CFix tests\u201D to \u201CNew\u201D",
             {RemoveFromProject{"fix"}, DeleteProject{"New"}}},
            {"adding to an existing group",
             of(AddToProject{"api", "Side"}),
             "Added \u201C"
             "api\u201D to \u201CSide\u201D",
             {AddToProject{"api", "Work"}}},
            {"adding to its own group", of(AddToProject{"api", "Work"}), ""},
            {"taking out",
             of(RemoveFromProject{"api"}),
             "Took \u201C"
             "api\u201D out of \u201CWork\u201D",
             {AddToProject{"api", "Work"}}},
            {"taking out one without a group", of(RemoveFromProject{"fix"}), ""},
            {"dropping onto no group",
             of(DropSession{"api", ""}),
             "Took \u201C"
             "api\u201D out of its group",
             {AddToProject{"api", "Work"}}},
            {"dropping onto a group not listed yet",
             of(DropSession{"fix", "Fresh"}),
             "Added \u201CFix tests\u201D to \u201C"
             "Fresh\u201D",
             {RemoveFromProject{"fix"}, DeleteProject{"Fresh"}}},
            {"dropping where it is", of(DropSession{"fix", ""}), ""},
        },
        fixtureSnapshot());

    Ledger single = fixtureLedger();
    // With api alone in the order there is no neighbour to name as the way back, so the reversal
    // is none.
    single.setOrder({"api"});
    expectReversals({{"reordering the only session", of(ReorderSession{"api", "api", true}), ""}},
                    Snapshot(single));
}

// A reorder is reversed by naming the group that used to follow: Work goes back before Chores, and
// Side, which was last, gets the empty name, meaning the end. Reversing a deletion makes the group
// first, since members, pins and position refer to it by name. CreateProject gets no place there
// because the pins follow as triggers of their own, which also covers Side with its two places.
// Case counts here, so deleting "work" finds no group.
TEST(Reversals, ProjectEdits) {
    expectReversals(
        {
            {"making",
             of(CreateProject{"Docs", std::nullopt, std::nullopt}),
             "Made \u201C"
             "Docs\u201D",
             {DeleteProject{"Docs"}}},
            {"making a name that exists", of(CreateProject{"Work", std::nullopt, std::nullopt}), ""},
            {"renaming",
             of(RenameProject{"Work", "Jobs"}),
             "Renamed \u201CWork\u201D",
             {RenameProject{"Jobs", "Work"}}},
            {"renaming onto another group", of(RenameProject{"Work", "Side"}), ""},
            {"renaming an unknown group", of(RenameProject{"Nope", "X"}), ""},
            {"renaming to itself", of(RenameProject{"Work", "Work"}), ""},
            {"changing a folder",
             of(SetProjectFolder{"Work", "/tmp/x"}),
             "Changed \u201CWork\u201D's folder",
             {SetProjectFolder{"Work", "/work"}}},
            {"setting a first folder",
             of(SetProjectFolder{"Chores", "/c"}),
             "Changed \u201C"
             "Chores\u201D's folder",
             {SetProjectFolder{"Chores", std::nullopt}}},
            {"the same folder", of(SetProjectFolder{"Work", "/work"}), ""},
            {"no folder over none", of(SetProjectFolder{"Chores", std::nullopt}), ""},
            {"showing",
             of(PinProject{"Work", PlaceID::desk, true}),
             "Showed \u201CWork\u201D here",
             {PinProject{"Work", PlaceID::desk, false}}},
            {"removing from the Desk",
             of(PinProject{"Side", PlaceID::desk, false}),
             "Removed \u201CSide\u201D from the Desk",
             {PinProject{"Side", PlaceID::desk, true}}},
            {"hiding elsewhere",
             of(PinProject{"Side", PlaceID::bin, false}),
             "Hid \u201CSide\u201D",
             {PinProject{"Side", PlaceID::bin, true}}},
            {"a pin that stays as it is", of(PinProject{"Side", PlaceID::desk, true}), ""},
            {"reordering: back before its follower",
             of(ReorderProject{"Work", "Side"}),
             "Moved \u201CWork\u201D",
             {ReorderProject{"Work", "Chores"}}},
            {"reordering the last",
             of(ReorderProject{"Side", "Work"}),
             "Moved \u201CSide\u201D",
             {ReorderProject{"Side", ""}}},
            {"reordering an unknown group", of(ReorderProject{"Nope", ""}), ""},
            {"deleting: made again, members, pins, position",
             of(DeleteProject{"Work"}),
             "Deleted \u201CWork\u201D (offered)",
             {CreateProject{"Work", "/work", std::nullopt}, AddToProject{"api", "Work"},
              AddToProject{"web", "Work"}, AddToProject{"cab", "Work"}, AddToProject{"chat", "Work"},
              AddToProject{"hist", "Work"}, PinProject{"Work", kDrawer, true},
              ReorderProject{"Work", "Chores"}}},
            {"deleting the last group",
             of(DeleteProject{"Side"}),
             "Deleted \u201CSide\u201D (offered)",
             {CreateProject{"Side", std::nullopt, std::nullopt}, AddToProject{"bin2", "Side"},
              PinProject{"Side", PlaceID::desk, true}, PinProject{"Side", PlaceID::bin, true},
              ReorderProject{"Side", ""}}},
            {"deleting an unknown group", of(DeleteProject{"work"}), ""},
        },
        fixtureSnapshot());
}

// Project names are equal when canonically equivalent: the composed "Caf\u00e9" is the same group as
// "Cafe" followed by a combining acute, though case still counts.
TEST(Reversals, ProjectNamesCompareCanonically) {
    Ledger ledger = fixtureLedger();
    auto projects = ledger.projects();
    // Added as the last group, so its position is written as the empty follower when its deletion
    // is reversed.
    projects.push_back(ProjectRecord{"Caf\u00e9", {}, std::nullopt, {}});
    ledger.setProjects(std::move(projects));
    auto records = ledger.records().merged();
    // api's record holds the composed spelling while the triggers below use the decomposed one, so
    // finding that api is already in the group takes canonical comparison and not equal bytes.
    records.at("api").project = "Caf\u00e9";
    ledger.setRecords(std::move(records));
    // Five code points against the four of the composed form. The expected texts are built from
    // this spelling because the reversal keeps the trigger's own and does not switch to the listed
    // one.
    const std::string decomposed = "Cafe\u0301";
    expectReversals(
        {
            {"making a name that exists in another form", of(CreateProject{decomposed, {}, {}}), ""},
            {"making the name in another case", of(CreateProject{"CAF\u00c9", {}, {}}),
             "Made \u201C" "CAF\u00c9\u201D", {DeleteProject{"CAF\u00c9"}}},
            {"renaming onto the group in another form", of(RenameProject{"Work", decomposed}), ""},
            {"renaming it to its other form", of(RenameProject{"Caf\u00e9", decomposed}), ""},
            {"adding to the group it is in", of(AddToProject{"api", decomposed}), ""},
            {"dropping onto the group it is in", of(DropSession{"api", decomposed}), ""},
            {"joining a listed group makes no deletion",
             of(AddToProject{"web", decomposed}),
             "Added \u201Cweb\u201D to \u201C" + decomposed + "\u201D",
             {AddToProject{"web", "Work"}}},
            {"pinning", of(PinProject{decomposed, PlaceID::desk, true}),
             "Showed \u201C" + decomposed + "\u201D here", {PinProject{decomposed, PlaceID::desk, false}}},
            {"deleting", of(DeleteProject{decomposed}), "Deleted \u201C" + decomposed + "\u201D (offered)",
             {CreateProject{decomposed, std::nullopt, std::nullopt}, ReorderProject{decomposed, ""}}},
        },
        Snapshot(ledger));
}

}  // namespace
}  // namespace brindlecove::testing
