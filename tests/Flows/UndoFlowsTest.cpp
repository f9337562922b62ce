/*
 * Tests how a click is recorded and taken back. Recorded wraps a flow and appends a RememberClick
 * that holds the reversal; TakeBack answers an UndoClick with a ForgetClick and then the quiet
 * plans of the stored triggers. The first tests compare plans without running them. The last one
 * runs both halves through a Dispatcher with fake targets, where the features, the history and the
 * ledger are separate and meet when today settles or the test calls replace().
 */
#include "Core/UndoFlows.h"

#include "Core/Dispatcher.h"
#include "Core/LedgerStore.h"
#include "Core/Trace.h"
#include "FlowsTestSupport.h"

namespace brindlecove::testing {
namespace {

std::vector<StoredTrigger> stored(const std::vector<AnyTrigger>& triggers) {
    std::vector<StoredTrigger> out;
    for (const auto& t : triggers) out.push_back(StoredTrigger::from(t));
    return out;
}

Snapshot withUndo(std::vector<UndoEntry> entries) {
    Ledger ledger = fixtureLedger();
    ledger.setUndo(std::move(entries));
    return Snapshot(ledger);
}

// Inner flows that answer MoveSession in ways the table's flows never do.
struct Refuses {
    using TriggerType = MoveSession;
    // A rejection is not an empty plan. Moving api to the Drawer does have a reversal, so this
    // shows that Recorded leaves a refused plan alone all the same.
    Plan plan(const MoveSession&, const Snapshot&) const {
        return Plan::rejected(Rejection::noFlow("Refused"));
    }
};
struct RunsNothing {
    using TriggerType = MoveSession;
    // Plans no step but is not rejected, so Recorded still has an action to remember.
    Plan plan(const MoveSession&, const Snapshot&) const { return Plan::run({}); }
};

TEST(Recorded, AppendsTheReversalAfterEveryStepOfTheAction) {
    DeskFake desk;
    Recorded recorded{Move{desk}};
    Plan plan = recorded.plan(MoveSession{"api", kDrawer}, fixtureSnapshot());
    // The reversal is worked out from the snapshot before the move, where api is live on the Desk,
    // so the way back is the Desk plus a reopen. The true is the offered flag.
    RememberClick remember{
        "Moved \u201C"
        "api\u201D to Drawer",
        true, stored({MoveSession{"api", PlaceID::desk}, ReopenSessions{{"api"}}})};
    EXPECT_EQ(describe(plan), describe(std::vector<AnyStep>{PutInPlace{"api", kDrawer}, CloseSession{"api"},
                                                            Settle{}, remember}));

    // With no steps of its own, the record is the only step.
    EXPECT_EQ(describe(Recorded{RunsNothing{}}.plan(MoveSession{"api", kDrawer}, fixtureSnapshot())),
              describe(std::vector<AnyStep>{remember}));
}

TEST(Recorded, LeavesPlansWithoutAReversalAsTheyAre) {
    DeskFake desk;
    Recorded move{Move{desk}};
    // Already there: the reversal is none, so the plan carries no record.
    EXPECT_EQ(describe(move.plan(MoveSession{"api", PlaceID::desk}, fixtureSnapshot())),
              describe(std::vector<AnyStep>{PutInPlace{"api", PlaceID::desk}, Settle{}}));
    EXPECT_TRUE(
        Recorded{MoveWholeProject{desk}}.plan(MoveProject{"Nope", kDrawer}, fixtureSnapshot()).isNothing());
    EXPECT_EQ(Recorded{Refuses{}}.plan(MoveSession{"api", kDrawer}, fixtureSnapshot()),
              Plan::rejected(Rejection::noFlow("Refused")));
}

TEST(Recorded, QuietPlanIsTheInnerPlanAndIgnoresOtherTriggers) {
    DeskFake desk;
    Recorded move{Move{desk}};
    EXPECT_EQ(describe(move.quietPlan(MoveSession{"api", kDrawer}, fixtureSnapshot())),
              describe(std::vector<AnyStep>{PutInPlace{"api", kDrawer}, CloseSession{"api"}, Settle{}}));
    // quietPlan accepts triggers of other types, so it has to check for its own: a FlagSession is
    // not a MoveSession and plans nothing.
    EXPECT_TRUE(move.quietPlan(FlagSession{"api"}, fixtureSnapshot()).isNothing());
}

class TakeBackTest : public ::testing::Test {
protected:
    DeskFake desk;
    // Built on desk, which is therefore declared first, as members are initialised in order of
    // declaration. The undo line is left out of these flows, so a stored UndoClick has no flow to
    // replay it.
    TakeBack takeBack{FlowRegistry(Flows::linesWithoutUndo(desk))};
};

TEST_F(TakeBackTest, FindsNothingToTakeBack) {
    EXPECT_TRUE(takeBack.plan(UndoClick{}, fixtureSnapshot()).isNothing());
    // An id that is not listed does not fall back to the newest entry: asking for 7 leaves entry 4
    // alone.
    auto one = withUndo({UndoEntry{4, "Flagged", false, stored({FlagSession{"api"}})}});
    EXPECT_TRUE(takeBack.plan(UndoClick{7}, one).isNothing());
}

TEST_F(TakeBackTest, ForgetsFirstThenReplaysEachStoredTriggerQuietlyAgainstOneSnapshot) {
    // Entry 1 is the older of the two, so asking for it by id shows that entries need not be taken
    // back newest first.
    auto snapshot = withUndo({
        UndoEntry{1, "Moved \u201Cweb\u201D to Cabinet", true,
                  stored({MoveSession{"web", kCabinet}, ReopenSessions{{"web"}}})},
        UndoEntry{2,
                  "Flagged \u201C"
                  "api\u201D",
                  false, stored({FlagSession{"api"}})},
    });
    // The reopen is planned against the snapshot before the move: web is still on the Desk.
    EXPECT_EQ(
        describe(takeBack.plan(UndoClick{1}, snapshot)),
        describe(std::vector<AnyStep>{ForgetClick{1}, PutInPlace{"web", kCabinet}, KeepTranscript{"web"},
                                      CloseSession{"web"}, Settle{}, ResumeSessions{{"web"}}, Settle{}}));
    EXPECT_EQ(desk.asked, (std::vector<std::string>{"leaving(web, desk, cabinet)", "arriving(web, cabinet)",
                                                    "reopening(web, desk)"}));
    // Without an id, the newest entry; a replayed undoable trigger records nothing.
    EXPECT_EQ(describe(takeBack.plan(UndoClick{}, snapshot)),
              describe(std::vector<AnyStep>{ForgetClick{2}, HandOver<FlagSession>{{"api"}}}));
}

TEST_F(TakeBackTest, SkipsStoredTriggersItCannotReplay) {
    StoredTrigger empty{"MoveSession", ""};
    // Each skipped trigger fails in its own way: here a number stands where the session id
    // belongs, the next names a trigger without a flow, and the one after would start an undo
    // inside an undo. ok comes last in its entry, so it is reached only if the ones before it are
    // skipped without ending the replay.
    StoredTrigger malformed{"MoveSession", "{\"session\":7}"};
    StoredTrigger unknown{"Teleport", "{}"};
    StoredTrigger undo = StoredTrigger::from(UndoClick{3});
    StoredTrigger ok =
        StoredTrigger::from(RestoreIncinerated{"old", Agent::codex, "/tmp/old", kDrawer, {}, false});
    auto snapshot = withUndo({UndoEntry{5, "Ejected", true, {empty, malformed, unknown, undo, ok}},
                              UndoEntry{6, "Odd", false, {empty}}});
    // An entry with nothing to replay is still forgotten, so it cannot stay the newest entry and
    // block the ones before it.
    EXPECT_EQ(describe(takeBack.plan(UndoClick{6}, snapshot)),
              describe(std::vector<AnyStep>{ForgetClick{6}}));
    RestoreIncinerated restore{"old", Agent::codex, "/tmp/old", kDrawer, {}, false};
    EXPECT_EQ(describe(takeBack.plan(UndoClick{5}, snapshot)),
              describe(std::vector<AnyStep>{ForgetClick{5}, CancelRelease{"old"}, RestoreTranscript{"old"},
                                            Unforget{restore}, Settle{}}));
}

// The undo history as the program keeps it: numbered from 1, oldest first.
class FakeUndoHistory : public UndoHistory {
public:
    void remember(const std::string& did, bool offered,
                  const std::vector<StoredTrigger>& reverse) noexcept override {
        // Counted apart from entries, which shrink on forget, so a test can still tell how often
        // something was recorded.
        ++remembered;
        // The number only grows, so an id is not given out again after its entry is forgotten.
        entries.push_back(UndoEntry{++numbered, did, offered, reverse});
    }
    void forget(std::int64_t id) noexcept override {
        std::erase_if(entries, [id](const UndoEntry& e) { return e.id == id; });
        forgotten.push_back(id);
    }
    std::vector<UndoEntry> entries;
    std::int64_t numbered = 0;
    int remembered = 0;
    std::vector<std::int64_t> forgotten;
};

// A Today that files sessions in its own copy of the features and settles the ledger from it.
class FeaturesToday : public RecordingToday {
public:
    // Keeps references to the ledger and the history, so both have to outlive it. features_ starts
    // as a fixture of its own and reaches the ledger through settle().
    FeaturesToday(Ledger& ledger, const FakeUndoHistory& history)
        : ledger_(ledger), history_(history), features_(fixtureLedger()) {}
    // Changes features_ alone, so the ledger does not show the new place until settle(). A session
    // without a record is logged but filed nowhere.
    void put(const std::string& s, const PlaceID& p) noexcept override {
        RecordingToday::put(s, p);
        auto records = features_.records().merged();
        if (auto it = records.find(s); it != records.end()) it->second.place = p;
        features_.setRecords(std::move(records));
    }
    void settle() noexcept override {
        RecordingToday::settle();
        // Adopts the undo list as it stands now. A move's record comes after its Settle step, so
        // the ledger adopted here does not hold that record yet.
        ledger_.adopt(projection());
    }
    // What the app shell's rebuild hands the dispatcher after the history changed.
    Ledger projection() const {
        Ledger out = features_;
        out.setUndo(history_.entries);
        return out;
    }

private:
    Ledger& ledger_;
    const FakeUndoHistory& history_;
    Ledger features_;
};

struct NoStore : LedgerStore {
    void save(const Ledger&) noexcept override {}
};
struct FixedClock : Clock {
    double now() const override { return 1000; }
};

TEST(UndoEndToEnd, AMoveIsRecordedAndTakenBackQuietly) {
    DeskFake desk;
    Ledger ledger = fixtureLedger();
    NoStore store;
    NoTrace trace;
    FixedClock clock;
    FakeUndoHistory history;
    FeaturesToday today(ledger, history);
    RecordingRuntime runtime;
    RecordingArchive archive;
    // Works on the same ledger that today settles into, which is how a move gets back into the
    // dispatcher's snapshot.
    Dispatcher dispatcher(Flows::registry(desk), ledger, store, trace, clock);
    dispatcher.registerTarget<Today>(today, SubsystemName::today);
    dispatcher.registerTarget<SessionRuntime>(runtime, SubsystemName::runtime);
    dispatcher.registerTarget<Archive>(archive, SubsystemName::archive);
    dispatcher.registerTarget<UndoHistory>(history, SubsystemName::undo);
    std::vector<Problem> problems;
    dispatcher.onProblem = [&](const Problem& p) { problems.push_back(p); };

    dispatcher.send(MoveSession{"api", kDrawer});
    ASSERT_EQ(history.entries.size(), 1u);
    EXPECT_EQ(history.entries[0],
              (UndoEntry{1,
                         "Moved \u201C"
                         "api\u201D to Drawer",
                         true, stored({MoveSession{"api", PlaceID::desk}, ReopenSessions{{"api"}}})}));
    EXPECT_EQ(today.calls, (std::vector<std::string>{"put(api, drawer)", "settle()"}));
    EXPECT_EQ(runtime.calls, (std::vector<std::string>{"close(api)"}));
    EXPECT_EQ(dispatcher.snapshot().placeOf("api"), kDrawer);

    // Needed before the undo: settle() ran while the history was still empty, so without this the
    // snapshot would list no entry and UndoClick would plan nothing.
    dispatcher.replace(today.projection());
    ASSERT_EQ(dispatcher.snapshot().undo().size(), 1u);

    // Emptied so that the checks below see the undo's calls alone. The history's counters are
    // kept, so remembered == 1 covers the move and its undo together.
    today.calls.clear();
    runtime.calls.clear();
    dispatcher.send(UndoClick{});
    EXPECT_EQ(history.forgotten, (std::vector<std::int64_t>{1}));
    EXPECT_TRUE(history.entries.empty());
    EXPECT_EQ(history.remembered, 1) << "taking back is never recorded";
    // One settle belongs to the replayed MoveSession and one to ReopenSessions, as each stored
    // trigger brings its whole plan.
    EXPECT_EQ(today.calls, (std::vector<std::string>{"put(api, desk)", "settle()", "settle()"}));
    // The session is still live (its close may be under way): the replayed reopen hands it to the
    // runtime, which reopens it once the close has ended it.
    EXPECT_EQ(runtime.calls, (std::vector<std::string>{"resume([api])"}));
    EXPECT_EQ(dispatcher.snapshot().placeOf("api"), PlaceID::desk);

    dispatcher.replace(today.projection());
    today.calls.clear();
    // ForgetClick removed the single entry, so a second click finds nothing to take back and no
    // target is called.
    dispatcher.send(UndoClick{});
    EXPECT_TRUE(today.calls.empty());
    EXPECT_TRUE(problems.empty());
}

}  // namespace
}  // namespace brindlecove::testing
