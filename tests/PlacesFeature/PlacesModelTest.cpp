/*
 * Tests the rules for filing sessions on literal states, then the places model over a real
 * sessions model with fake files and in-memory stores. The model keeps one set of ids per place;
 * put() and reconcile() compute a new state and save and announce it when it differs from the old
 * one. Both can also adopt a session into the sessions model, since an ended one has no row until
 * it is listed there. The last tests ask the model for steps, which leaves its state alone. A test
 * fills the source and stores before make(), because the models read them while being built.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Core/ArchivePort.h"
#include "Core/RuntimePort.h"
#include "Core/Today.h"
#include "PlacesFeature/Places.h"
#include "PlacesTestSupport.h"
#include "support/NamesFeatureFakes.h"
#include "support/SessionsFeatureFakes.h"

namespace brindlecove::testing {
namespace {

using Ids = std::vector<std::string>;
using Steps = std::vector<AnyStep>;
using MemoryPlacesStore = RecordingStore<PlacesStateStore, PlacesState>;

// The time matters little to most tests, so it has a default; the seeding test sets its own.
Ending endingOf(std::string id, double at = 1000) {
    Ending e;
    e.id = std::move(id);
    e.ended = at;
    return e;
}

const PlaceID desk = PlaceIDs::desk, drawer = PlaceIDs::drawer, cabinet = PlaceIDs::cabinet,
              bin = PlaceIDs::bin;

// ---- Rules ----

TEST(PlacesRules, LookupTakesTheFirstHolderOfTheChainAndFallsBackToItsLast) {
    // The Desk goes to the end because it holds any id; placed earlier it would hide the places
    // behind it.
    const PlaceList chain = [] {
        PlaceList out = Places::standardPlaces();
        out.push_back(Places::standardDesk());
        return out;
    }();
    // A damaged state lists "twice" in all three lists and "binned" in the Bin only.
    const PlacesState state({{bin, {"twice", "binned"}}, {cabinet, {"twice", "filed"}}, {drawer, {"twice"}}},
                            true);
    // The chain order decides between several holders: Drawer, then Cabinet, then Bin.
    EXPECT_EQ(PlacesRules::place("twice", chain, state)->id, drawer);
    EXPECT_EQ(PlacesRules::place("filed", chain, state)->id, cabinet);
    EXPECT_EQ(PlacesRules::place("binned", chain, state)->id, bin);
    EXPECT_EQ(PlacesRules::place("loose", chain, state)->id, desk);
    // A list of places that hold nothing of it still ends in its last place.
    const PlaceList noDesk = Places::standardPlaces();
    // The Bin does not hold "loose"; it is returned for being last in this list.
    EXPECT_EQ(PlacesRules::place("loose", noDesk, state)->id, bin);
    // An empty chain has no last place to fall back on, so the result is null and a caller must
    // allow for it.
    EXPECT_EQ(PlacesRules::place("loose", {}, state), nullptr);
}

TEST(PlacesRules, MovingTakesTheIdOutEverywhereAndFilesItOnlyInListKeepingPlaces) {
    // "gone" is a key without a known place. Moving still takes "a" out of it, and sets left empty
    // lose their key.
    const PlacesState state({{drawer, {"a"}}, {cabinet, {"a", "b"}}, {PlaceID{"gone"}, {"a"}}}, true);
    EXPECT_EQ(PlacesRules::moving("a", Bin{}, state), PlacesState({{cabinet, {"b"}}, {bin, {"a"}}}, true));
    // The Desk keeps no list, so the id is taken out everywhere and filed nowhere.
    EXPECT_EQ(PlacesRules::moving("a", Desk{}, state), PlacesState({{cabinet, {"b"}}}, true));
    // Moving leaves the seeded flag as it was, here false.
    EXPECT_EQ(PlacesRules::moving("b", Drawer{}, PlacesState({{cabinet, {"b"}}}, false)),
              PlacesState({{drawer, {"b"}}}, false));
}

TEST(PlacesRules, SeedingHappensOnceAndAlwaysMarksTheStateSeeded) {
    // Seeding adds to the target set and takes nothing out of others: "a" stays in the Bin and
    // joins "x" in the Drawer. A lookup then answers the Drawer, which comes first in the chain.
    const PlacesState fresh({{drawer, {"x"}}, {bin, {"a"}}}, false);
    EXPECT_EQ(PlacesRules::seeded(fresh, {"a", "b"}, drawer),
              PlacesState({{drawer, {"a", "b", "x"}}, {bin, {"a"}}}, true));
    // The flag is set even with nothing to seed, so ids that turn up later are not mistaken for a
    // first run.
    EXPECT_EQ(PlacesRules::seeded(PlacesState(), {}, drawer), PlacesState({}, true));
    const PlacesState done({{bin, {"a"}}}, true);
    EXPECT_EQ(PlacesRules::seeded(done, {"b"}, drawer), done);
}

TEST(PlacesRules, TidyKeepsOnlyKnownIdsAndDropsEmptiedSets) {
    const PlacesState state({{drawer, {"a", "b"}}, {bin, {"c"}}}, false);
    // "a" and "c" are unknown and go; the Bin's set is then empty and its key goes too. "z" is
    // known but filed nowhere, and tidying does not file it.
    EXPECT_EQ(PlacesRules::tidy(state, {"b", "z"}), PlacesState({{drawer, {"b"}}}, false));
    EXPECT_EQ(PlacesRules::tidy(state, {}), PlacesState({}, false));
}

// ---- The model over a real sessions model ----

struct PlacesModelTest : ::testing::Test {
    FakeSessionSource source;
    CountingProbe probe;
    RecordingTerminal terminal;
    MemorySessionsStateStore sessionsStore;
    MemoryNameStore nameStore;
    SessionsClock clock{1714600000};
    MemoryPlacesStore store;
    std::unique_ptr<Names> names;
    std::unique_ptr<Sessions> sessions;
    std::unique_ptr<Places> places;
    // Counts the willChange signals, so a test can tell one combined change from two.
    int announced = 0;

    // Live sessions from files; ended ones from the order and the history.
    Places& make(Ids live, Ids endedIds = {}) {
        for (const auto& id : live) source.files.push_back(makeSession(id));
        for (const auto& id : endedIds) {
            source.history.push_back(endingOf(id));
            sessionsStore.stored.order.push_back(id);
        }
        names = std::make_unique<Names>(nameStore);
        sessions = std::make_unique<Sessions>(source, probe, terminal, sessionsStore, *names, clock);
        // The rows have to exist before the tests ask for them, and the places model is built over
        // the loaded sessions.
        sessions->reload();
        places = std::make_unique<Places>(store, *sessions, Places::standardDesk(), Places::standardPlaces());
        // Connected after construction, so the count covers just what the test does to the model.
        places->willChange.connect([this] { ++announced; });
        return *places;
    }

    // Walks the sessions model's rows, so the result has their order, and a filed id without a row
    // does not appear.
    Ids rowIds(const PlaceID& in) const {
        Ids out;
        for (const auto& r : sessions->rows())
            if (places->placeOf(r.id()).id == in) out.push_back(r.id());
        return out;
    }
    // The sessions model's own list of ids. Adoption shows up here, apart from where an id is
    // filed.
    const Ids& order() const { return sessions->state().order; }
    bool listed(const std::string& id) const {
        return std::find(order().begin(), order().end(), id) != order().end();
    }
};

TEST_F(PlacesModelTest, BuildsDisplayAndLookupOrderAndLoadsOnce) {
    store.stored = PlacesState({{drawer, {"a"}}}, true);
    auto& m = make({"a"});
    EXPECT_EQ(store.loads, 1);
    Ids shown, chain;
    for (const auto& p : m.all()) shown.push_back(p->id.rawValue);
    for (const auto& p : m.chain()) chain.push_back(p->id.rawValue);
    // Two orders over the same four places: the Desk comes first for display and last for lookup,
    // where it catches what no other place holds.
    EXPECT_EQ(shown, (Ids{"desk", "drawer", "cabinet", "bin"}));
    EXPECT_EQ(chain, (Ids{"drawer", "cabinet", "bin", "desk"}));
    EXPECT_EQ(m.desk().id, desk);
    EXPECT_EQ(m.place(bin)->title, "Bin");
    EXPECT_EQ(m.place(PlaceID{"attic"}), nullptr);
    EXPECT_EQ(m.state(), store.stored);
}

TEST_F(PlacesModelTest, SessionsInNoSetAreOnTheDeskAndRowsFollowTheModelsOrder) {
    // "ghost" is filed in the Bin but has neither a file nor a history entry, so it yields no row.
    // It would stay in the state until a reconcile.
    store.stored = PlacesState({{drawer, {"b"}}, {bin, {"old", "ghost"}}}, true);
    auto& m = make({"a", "b", "c"}, {"old"});
    EXPECT_EQ(m.placeOf("a").id, desk);
    // An unknown id is not an error: it is on the Desk like any id that is in no set.
    EXPECT_EQ(m.placeOf("never-seen").id, desk);
    EXPECT_EQ(rowIds(desk), (Ids{"a", "c"}));
    EXPECT_EQ(rowIds(drawer), (Ids{"b"}));
    EXPECT_EQ(rowIds(bin), (Ids{"old"}));
    EXPECT_TRUE(rowIds(cabinet).empty());
}

TEST_F(PlacesModelTest, PutFilesAdoptsAndSavesOnlyWhatChanged) {
    auto& m = make({"a"});
    m.put("a", drawer);
    EXPECT_EQ(store.saves, (std::vector<PlacesState>{PlacesState({{drawer, {"a"}}}, false)}));
    EXPECT_EQ(announced, 1);
    // "a" was listed already, so adopting it must not list it twice.
    EXPECT_EQ(order(), (Ids{"a"}));

    // Already there: adoption is asked and does nothing; nothing is saved or announced.
    m.put("a", drawer);
    EXPECT_EQ(store.saves.size(), 1u);
    EXPECT_EQ(announced, 1);

    // Onto the Desk: out of every set, nothing stored for the Desk.
    m.put("a", desk);
    // The Drawer's key disappears with its last id, which makes the state equal to a new one. The
    // flag is still false because put() does not seed.
    EXPECT_EQ(store.stored, PlacesState());
    EXPECT_EQ(dumpJson(store.stored.toJson()), R"({"seeded":false})");
    EXPECT_EQ(announced, 2);
}

TEST_F(PlacesModelTest, PutAdoptsASessionTheListDoesNotHoldYet) {
    // The ending is in the history but its id is not in the saved order, so there is no row until
    // put() adopts it.
    source.history = {endingOf("restored")};
    auto& m = make({});
    m.put("restored", cabinet);
    EXPECT_EQ(order(), (Ids{"restored"}));
    EXPECT_EQ(rowIds(cabinet), (Ids{"restored"}));
    EXPECT_EQ(m.state(), PlacesState({{cabinet, {"restored"}}}, false));
}

TEST_F(PlacesModelTest, PutIntoAnUnknownPlaceChangesNothingAndAdoptsNothing) {
    auto& m = make({});
    // Taken after make(), since building and reloading may already have saved; the test compares
    // against this number instead of zero.
    const auto sessionsSaves = sessionsStore.saves.size();
    // The place must be looked up before the session is adopted. In the other order "x" would be
    // listed although it could not be filed.
    m.put("x", PlaceID{"attic"});
    EXPECT_TRUE(order().empty());
    EXPECT_EQ(sessionsStore.saves.size(), sessionsSaves);
    EXPECT_TRUE(store.saves.empty());
    EXPECT_EQ(announced, 0);
}

TEST_F(PlacesModelTest, FirstReconcileSeedsTheDrawerFromSavedSessionsThenOnlyTidies) {
    // "vanished" has no ending here, which is what makes its id drop out below. "later" has one,
    // so its absence further down is due to the seeded flag.
    source.history = {endingOf("a", 900), endingOf("b", 950), endingOf("later", 990)};
    auto& m = make({"live"});
    m.reconcile({"a", "b", "vanished"}, drawer);
    // The saved ids were adopted; the one without a row is tidied away again.
    EXPECT_EQ(rowIds(drawer), (Ids{"a", "b"}));
    EXPECT_EQ(m.state(), PlacesState({{drawer, {"a", "b"}}}, true));
    EXPECT_EQ(dumpJson(store.stored.toJson()), R"({"drawer":["a","b"],"seeded":true})");
    // Seeding and tidying are one change: a single save and a single announcement, with no state
    // in between that still holds "vanished".
    EXPECT_EQ(store.saves.size(), 1u);
    EXPECT_EQ(announced, 1);

    // Later saved ids are neither adopted nor filed; an unchanged state is not saved.
    m.reconcile({"a", "b", "later"}, drawer);
    EXPECT_EQ(m.state(), PlacesState({{drawer, {"a", "b"}}}, true));
    EXPECT_FALSE(listed("later"));
    EXPECT_EQ(store.saves.size(), 1u);
    EXPECT_EQ(announced, 1);
}

TEST_F(PlacesModelTest, FirstReconcileWithNothingSavedStillRecordsTheSeeding) {
    auto& m = make({"a"});
    // The sets stay empty and just the flag turns true, but that counts as a change and is saved.
    // The live "a" is not among the saved ids, so it stays on the Desk.
    m.reconcile({}, drawer);
    EXPECT_EQ(store.saves, (std::vector<PlacesState>{PlacesState({}, true)}));
    EXPECT_EQ(order(), (Ids{"a"}));
    EXPECT_EQ(m.placeOf("a").id, desk);
}

TEST_F(PlacesModelTest, ReconcileDropsIdsWithoutRowsAndTheEmptiedKeyWithThem) {
    store.stored =
        PlacesState({{bin, {"ghost"}}, {cabinet, {"kept", "lost"}}, {PlaceID{"attic"}, {"kept"}}}, true);
    auto& m = make({"kept"});
    // "ghost" is passed as a saved id, but the state is already seeded, so it is tidied away
    // instead of adopted. The "attic" key survives: tidying looks at whether an id has a row, not
    // at whether the place is known.
    m.reconcile({"ghost"}, drawer);
    EXPECT_EQ(m.state(), PlacesState({{cabinet, {"kept"}}, {PlaceID{"attic"}, {"kept"}}}, true));
    EXPECT_EQ(dumpJson(store.stored.toJson()), R"({"attic":["kept"],"cabinet":["kept"],"seeded":true})");
    EXPECT_FALSE(listed("ghost")) << "seeded states adopt nothing";
}

// ---- The desk manager ----

TEST_F(PlacesModelTest, DeskAnswersMovesAndReopeningsAndNothingForUnknownIds) {
    // There are no sessions at all. The steps follow from the place ids passed in, so "s" needs no
    // row.
    auto& m = make({});
    const PlaceID attic{"attic"};
    EXPECT_EQ(describe(m.arriving("s", cabinet)), describe({KeepTranscript{"s"}, CloseSession{"s"}}));
    EXPECT_EQ(describe(m.arriving("s", bin)), describe({CloseSession{"s"}, KeepForever{"s", false}}));
    EXPECT_TRUE(m.arriving("s", desk).empty());
    EXPECT_EQ(describe(m.leaving("s", cabinet, drawer)), describe({ReleaseTranscript{"s"}}));
    // The Bin keeps transcripts as well, so going there from the Cabinet releases nothing.
    EXPECT_TRUE(m.leaving("s", cabinet, bin).empty());
    EXPECT_EQ(describe(m.reopening("s", bin)), describe({RestoreTranscript{"s"}}));
    EXPECT_TRUE(m.reopening("s", drawer).empty());

    EXPECT_TRUE(m.arriving("s", attic).empty());
    EXPECT_TRUE(m.leaving("s", cabinet, attic).empty()) << "no release toward a place that does not exist";
    EXPECT_TRUE(m.leaving("s", attic, desk).empty());
    EXPECT_TRUE(m.reopening("s", attic).empty());
    // The snapshot does have an ended record filed under "attic", so the empty answer comes from
    // the unknown place and not from a lack of records.
    EXPECT_TRUE(m.barAction(attic, snapshotOf({filed("a", attic, ended())})).empty());
    EXPECT_TRUE(store.saves.empty()) << "answering changes nothing";
}

TEST_F(PlacesModelTest, TendingWalksCabinetThenBinInSnapshotOrder) {
    auto& m = make({});
    // The single refresh comes from the Cabinet, which asks for it even without records.
    EXPECT_EQ(describe(m.tending(Snapshot())), describe({RefreshTranscripts{}}));
    // The places are mixed on purpose. The result is grouped by place first and keeps the
    // snapshot's order within each, so "c1" and "c3" come before "b1" although "b1" is listed
    // first. "c2" is already archived and "b2" already kept forever, so both are left out.
    const Snapshot snapshot = snapshotOf({
        filed("b1", bin),
        filed("c1", cabinet),
        filed("d1", desk),
        filed("c2", cabinet, ended(), true),
        filed("w1", drawer),
        filed("b2", bin, ended(), false, true),
        filed("c3", cabinet, ended()),
        filed("b3", bin, ended()),
    });
    EXPECT_EQ(describe(m.tending(snapshot)),
              describe({KeepTranscript{"c1"}, KeepTranscript{"c3"}, RefreshTranscripts{},
                        KeepForever{"b1", false}, KeepForever{"b3", false}}));
}

TEST_F(PlacesModelTest, BarActionsComeFromTheSnapshotsRecordsOfThePlace) {
    auto& m = make({});
    // Each place gets just its own records. The two paused sessions would count as ended for the
    // Bin, but they are on the Desk, so its action covers "old" alone.
    const Snapshot snapshot = snapshotOf({
        filed("paused", desk, byRestart()),
        filed("resuming", desk, byRestart(true)),
        filed("live", desk),
        filed("old", bin, ended()),
        filed("fresh", bin),
        filed("put-away", drawer, ended()),
        filed("filed", cabinet, ended()),
    });
    // "resuming" is already reopening and must not be resumed a second time.
    EXPECT_EQ(describe(m.barAction(desk, snapshot)), describe({ResumeSessions{{"paused"}}}));
    EXPECT_EQ(describe(m.barAction(bin, snapshot)), describe({KeepForever{"old", true}, EraseSession{"old"},
                                                              ReleaseTranscript{"old"}, ReloadFeatures{}}));
    // Both places hold an ended session here, but neither has a behaviour with a bar, so there is
    // no action to take.
    EXPECT_TRUE(m.barAction(drawer, snapshot).empty());
    EXPECT_TRUE(m.barAction(cabinet, snapshot).empty());
}

}  // namespace
}  // namespace brindlecove::testing
