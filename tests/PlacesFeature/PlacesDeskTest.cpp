// The real places model as the engine's desk: the flow tests' stand-in gives the same answers,
// and a dispatcher planning with it files sessions and runs the places' own steps.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "Core/Dispatcher.h"
#include "Core/Flows.h"
#include "Core/LedgerStore.h"
#include "Core/Trace.h"
#include "PlacesFeature/Places.h"
#include "PlacesTestSupport.h"
#include "support/CatalogueFakes.h"
#include "support/DeskFake.h"
#include "support/NamesFeatureFakes.h"
#include "support/SessionsFeatureFakes.h"

namespace brindlecove::testing {
namespace {

using Ids = std::vector<std::string>;
using MemoryPlacesStore = RecordingStore<PlacesStateStore, PlacesState>;

const PlaceID desk = PlaceIDs::desk, drawer = PlaceIDs::drawer, cabinet = PlaceIDs::cabinet,
              bin = PlaceIDs::bin;

// Reads a stored ledger as realistic input for the comparison. ASSERT macros cannot be used in a
// function that returns a value, so a ledger that fails to build is reported and replaced by an
// empty snapshot, which the caller then rejects.
Snapshot flowsFixture() {
    std::ifstream in(std::string(BC_FIXTURES) + "/flows-ledger/ledger.json");
    std::stringstream text;
    text << in.rdbuf();
    auto json = parseJson(text.str());
    EXPECT_TRUE(json.ok());
    auto ledger = Ledger::fromJson(json.value());
    EXPECT_TRUE(ledger.ok());
    return ledger.ok() ? Snapshot(ledger.value()) : Snapshot();
}

// A live and an ended session from the hook's files, and the models over them.
struct Features {
    // The fakes come before the models built over them. Members are destroyed in reverse order, so
    // the models go first.
    FakeSessionSource source;
    CountingProbe probe;
    RecordingTerminal terminal;
    MemorySessionsStateStore sessionsStore;
    MemoryNameStore nameStore;
    SessionsClock clock{1714600000};
    MemoryPlacesStore placesStore;
    std::unique_ptr<Names> names;
    std::unique_ptr<Sessions> sessions;
    std::unique_ptr<Places> places;

    // An ended session needs two entries to be listed: its ending in the history and its id in the
    // saved order. A live one needs just its file.
    Features(Ids live, Ids endedIds, PlacesState state = {}) {
        for (const auto& id : live) source.files.push_back(makeSession(id));
        for (const auto& id : endedIds) {
            Ending e;
            e.id = id;
            e.ended = 1000;
            source.history.push_back(e);
            sessionsStore.stored.order.push_back(id);
        }
        // The state has to be in the store before Places is built, because the model loads it
        // once, at construction.
        placesStore.stored = std::move(state);
        names = std::make_unique<Names>(nameStore);
        sessions = std::make_unique<Sessions>(source, probe, terminal, sessionsStore, *names, clock);
        sessions->reload();
        places = std::make_unique<Places>(placesStore, *sessions, Places::standardDesk(),
                                          Places::standardPlaces());
    }

    // The rows with their places, as the app shell projects them.
    Ledger projection() const {
        // The place of each row comes from the places model and its life from the sessions model,
        // so a new projection shows changes made in either.
        std::vector<SessionRecord> records;
        Ids order;
        for (const auto& row : sessions->rows()) {
            SessionRecord r;
            r.id = row.id();
            r.title = r.id;
            r.place = places->placeOf(r.id).id;
            // A row is either dormant or has a session; session() is followed just on the branch
            // where dormant() gave null.
            if (const auto* d = row.dormant()) {
                r.life = Life::ended(d->ended, d->byRestart, d->reopening);
            } else {
                Live l;
                l.state = row.session()->state;
                r.life = Life::live(l);
            }
            records.push_back(r);
            order.push_back(r.id);
        }
        return Ledger(records, order, {}, {}, {}, {});
    }
};

// Today as the bridge has it for placing, reloading and settling.
class PlacingToday : public RecordingToday {
public:
    // Keeps references, so the features and the ledger must outlive this object.
    PlacingToday(Features& features, Ledger& ledger) : features_(features), ledger_(ledger) {}
    void put(const std::string& s, const PlaceID& p) noexcept override {
        // Each override first records the call and then acts on the real models, so a test can
        // check both the order of calls and their effect.
        RecordingToday::put(s, p);
        features_.places->put(s, p);
    }
    // Erasing stands for the history file going away.
    void erase(const std::string& s) noexcept override {
        RecordingToday::erase(s);
        // This removes just the history entry. The row and the filed id stay until reloadAll()
        // runs.
        std::erase_if(features_.source.history, [&](const Ending& e) { return e.id == s; });
    }
    void reloadAll() noexcept override {
        RecordingToday::reloadAll();
        // The rows must be fresh before reconcile(), which drops filed ids that have no row. The
        // other way round, an erased session would stay filed until the next reload.
        features_.sessions->reload();
        features_.places->reconcile({}, drawer);
    }
    void settle() noexcept override {
        RecordingToday::settle();
        // Makes the dispatcher's ledger catch up with the models; without it a snapshot would
        // still show the old place after a move.
        ledger_.adopt(features_.projection());
    }

private:
    Features& features_;
    Ledger& ledger_;
};

struct NoStore : LedgerStore {
    void save(const Ledger&) noexcept override {}
};
struct FixedClock : Clock {
    double now() const override { return 1000; }
};
struct Forgetful : UndoHistory {
    // Keeps the id so that tests can count the remembered actions; the triggers are dropped.
    void remember(const std::string& did, bool, const std::vector<StoredTrigger>&) noexcept override {
        remembered.push_back(did);
    }
    void forget(std::int64_t) noexcept override {}
    Ids remembered;
};

TEST(PlacesAsDesk, AnswersAsTheFlowTestsStandInDoes) {
    // No sessions are needed, since the answers depend on the ids and the snapshot passed in.
    Features f({}, {});
    const Places& real = *f.places;
    DeskFake fake;
    const PlaceID ids[] = {desk, drawer, cabinet, bin, PlaceID{"attic"}};
    for (const auto& from : ids) {
        EXPECT_EQ(describe(real.arriving("s", from)), describe(fake.arriving("s", from))) << from.rawValue;
        EXPECT_EQ(describe(real.reopening("s", from)), describe(fake.reopening("s", from))) << from.rawValue;
        for (const auto& to : ids)
            EXPECT_EQ(describe(real.leaving("s", from, to)), describe(fake.leaving("s", from, to)))
                << from.rawValue << " to " << to.rawValue;
    }
    const Snapshot fixture = flowsFixture();
    // Two empty snapshots would agree too easily, so the fixture must have records.
    ASSERT_FALSE(fixture.records().empty());
    EXPECT_EQ(describe(real.tending(fixture)), describe(fake.tending(fixture)));
    for (const auto& place : ids)
        EXPECT_EQ(describe(real.barAction(place, fixture)), describe(fake.barAction(place, fixture)))
            << place.rawValue;
}

struct PlacesThroughDispatcher : ::testing::Test {
    // "api" and "web" are live on the Desk and "old" is ended in the Bin. The state is already
    // seeded, so a reload tidies it but files nothing new.
    Features features{{"api", "web"}, {"old"}, PlacesState({{bin, {"old"}}}, true)};
    Ledger ledger;
    NoStore store;
    NoTrace trace;
    FixedClock clock;
    // Takes references to the two members declared above it, so it has to stay below them.
    PlacingToday today{features, ledger};
    RecordingRuntime runtime;
    RecordingArchive archive;
    Forgetful undo;
    std::vector<Problem> problems;
    std::unique_ptr<Dispatcher> dispatcher;

    void SetUp() override {
        // The flows are registered over the real places model, so the steps planned below are its
        // own answers.
        dispatcher =
            std::make_unique<Dispatcher>(Flows::registry(*features.places), ledger, store, trace, clock);
        dispatcher->registerTarget<Today>(today, SubsystemName::today);
        dispatcher->registerTarget<SessionRuntime>(runtime, SubsystemName::runtime);
        dispatcher->registerTarget<Archive>(archive, SubsystemName::archive);
        dispatcher->registerTarget<UndoHistory>(undo, SubsystemName::undo);
        dispatcher->onProblem = [this](const Problem& p) { problems.push_back(p); };
        // Gives the ledger its first records; before this it is empty and "api" would have no
        // place in it.
        dispatcher->replace(features.projection());
    }
    // Empties the call lists between moves. The remembered actions and the problems keep adding up
    // across the whole test.
    void clearCalls() {
        today.calls.clear();
        runtime.calls.clear();
        archive.calls.clear();
    }
};

TEST_F(PlacesThroughDispatcher, MovesRunThePlacesLeavingAndArrivingSteps) {
    dispatcher->send(MoveSession{"api", drawer});
    // Each target has its own list, so this shows the order within Today but not whether the close
    // ran before or after the put.
    EXPECT_EQ(today.calls, (Ids{"put(api, drawer)", "settle()"}));
    EXPECT_EQ(runtime.calls, (Ids{"close(api)"}));
    EXPECT_TRUE(archive.calls.empty());
    // put() changed the model; the snapshot below agrees because settle() projected the model
    // again.
    EXPECT_EQ(features.places->placeOf("api").id, drawer);
    EXPECT_EQ(dispatcher->snapshot().placeOf("api"), drawer);
    EXPECT_EQ(dumpJson(features.placesStore.stored.toJson()),
              R"({"bin":["old"],"drawer":["api"],"seeded":true})");
    EXPECT_EQ(undo.remembered.size(), 1u);

    clearCalls();
    dispatcher->send(MoveSession{"api", cabinet});
    // The Drawer holds no transcript, so leaving it adds no release; both calls come from the
    // Cabinet's arriving steps.
    EXPECT_EQ(archive.calls, (Ids{"keep(api)"}));
    EXPECT_EQ(runtime.calls, (Ids{"close(api)"}));
    EXPECT_EQ(dispatcher->snapshot().placeOf("api"), cabinet);

    clearCalls();
    dispatcher->send(MoveSession{"api", desk});
    EXPECT_EQ(archive.calls, (Ids{"release(api)"}));
    EXPECT_TRUE(runtime.calls.empty());
    // The Desk stores nothing, so after three moves the state is back to what the fixture began
    // with.
    EXPECT_EQ(features.placesStore.stored, PlacesState({{bin, {"old"}}}, true));
    EXPECT_TRUE(problems.empty());
}

TEST_F(PlacesThroughDispatcher, TheBinsBarDeletesItsEndedSessionsAndThePlacesForgetThem) {
    // The runtime here just records the close, so "web" is still live when the Bin's bar runs.
    dispatcher->send(MoveSession{"web", bin});
    EXPECT_EQ(archive.calls, (Ids{"keepForever(web, false)"}));
    clearCalls();

    dispatcher->send(RunPlaceBar{bin});
    // Only the ended one: the live session in the Bin stays.
    EXPECT_EQ(archive.calls, (Ids{"keepForever(old, true)", "release(old)"}));
    // The reload's own settle, then the flow's.
    EXPECT_EQ(today.calls, (Ids{"erase(old)", "reloadAll()", "settle()", "settle()"}));
    // The erase took "old" out of the history, the reload dropped its row, and reconcile() then
    // removed its id from the Bin's set.
    EXPECT_EQ(features.places->state(), PlacesState({{bin, {"web"}}}, true));
    EXPECT_EQ(dispatcher->snapshot()["old"], nullptr);

    // The Drawer has no bar: nothing is planned at all.
    clearCalls();
    dispatcher->send(RunPlaceBar{drawer});
    EXPECT_TRUE(today.calls.empty());
    EXPECT_TRUE(problems.empty());
}

}  // namespace
}  // namespace brindlecove::testing
