#include "Brindlecove/TodayBridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Brindlecove/LedgerProjection.h"
#include "support/BrindlecoveFakes.h"

namespace brindlecove::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Live s1 (grouped in P, with a tty), live s2 (in no project), dormant d1, closed-only c1 (in P).
struct Bridge : ::testing::Test {
    AppHarness app;
    std::unique_ptr<TodayBridge> bridge;

    void SetUp() override {
        Session s1 = makeSession("s1", "done", 1500);
        s1.tty = "/dev/ttys001";
        s1.cwd = "/work/one";
        s1.pid = 11;
        Session s2 = makeSession("s2", "waiting", 1600);
        s2.tty = "/dev/ttys002";
        app.live.files = {s1, s2};
        app.sessionsStore.stored.order = {"s1", "s2", "d1"};
        Ending d1;
        d1.id = "d1";
        d1.ended = 1400;
        d1.cwd = "/work/d";
        app.live.history = {d1};
        app.history.files = {endedRecord("c1", 1300)};
        app.projectStore.stored = projectList("P[s1,c1]");
        app.make();
        bridge = std::make_unique<TodayBridge>(app.parts());
    }

    bool flagged(const std::string& id) const { return app.sessions->state().flagged.count(id) > 0; }
    std::vector<std::string> closedIds() const { return endedIds(app.closed->ended()); }
};

TEST_F(Bridge, FocusAndFlag_ReachOnlyPublishedLiveSessions) {
    bridge->focus("s1");
    bridge->toggleFlag("s2");
    EXPECT_THAT(app.take(), ::testing::Contains("focus /dev/ttys001"));
    EXPECT_TRUE(flagged("s2"));

    for (const char* id : {"d1", "c1", "nobody"}) {
        bridge->focus(id);
        bridge->toggleFlag(id);
        EXPECT_THAT(app.take(), IsEmpty()) << id;
        EXPECT_FALSE(flagged(id)) << id;
    }
}

TEST_F(Bridge, Incinerate_LeavesTheProjectFirstThenDiscardsThenHides) {
    bridge->incinerate("s1");
    CallLog log = app.take();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "save projects P[c1]");
    auto closedAt = std::find(log.begin(), log.end(), "save closed");
    auto sessionsAt = std::find(log.begin(), log.end(), "save sessions");
    ASSERT_NE(closedAt, log.end());
    ASSERT_NE(sessionsAt, log.end());
    EXPECT_LT(closedAt, sessionsAt);
    EXPECT_TRUE(app.closed->state().discarded.count("s1"));
    EXPECT_TRUE(app.sessions->state().incinerated.count("s1"));

    bridge->incinerate("s2");
    for (const auto& line : app.take()) EXPECT_NE(line.rfind("save projects", 0), 0u) << line;
}

TEST_F(Bridge, Erase_LeavesTheProjectFirstThenPurges) {
    bridge->erase("c1");
    CallLog log = app.take();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "save projects P[s1]");
    EXPECT_NE(std::find(log.begin(), log.end(), "remove c1"), log.end());

    bridge->erase("s2");
    for (const auto& line : app.take()) EXPECT_NE(line.rfind("save projects", 0), 0u) << line;
}

RestoreIncinerated restoreOf(std::string id, bool wasLive, std::optional<std::string> cwd = std::nullopt) {
    RestoreIncinerated r;
    r.session = std::move(id);
    r.agent = Agent::codex;
    r.cwd = std::move(cwd);
    r.place = PlaceID{"drawer"};
    r.project = "Q";
    r.wasLive = wasLive;
    return r;
}

std::vector<std::string> resumes(const CallLog& log) {
    std::vector<std::string> out;
    for (const auto& line : log)
        if (line.rfind("resume", 0) == 0) out.push_back(line);
    return out;
}

TEST_F(Bridge, Unincinerate_ReopensOnlyWhatIsNoLongerLive) {
    bridge->unincinerate(restoreOf("s1", true, "/work/one"));
    EXPECT_THAT(resumes(app.take()), IsEmpty()) << "still live";
    EXPECT_EQ(app.projects->projectOf("s1"), "Q");
    EXPECT_EQ(app.places->placeOf("s1").id, PlaceID{"drawer"});

    bridge->unincinerate(restoreOf("d1", false, "/work/d"));
    EXPECT_THAT(resumes(app.take()), IsEmpty()) << "dormant, and was not live when burnt";

    bridge->unincinerate(restoreOf("d1", true, "/work/d"));
    EXPECT_THAT(resumes(app.take()), ElementsAre("resume d1@/work/d:codex"));

    bridge->unincinerate(restoreOf("gone", false));
    EXPECT_THAT(resumes(app.take()), ElementsAre("resume gone@/home/dana:codex")) << "no row, no folder";
}

TEST_F(Bridge, ResumeClosed_ReopensTheClosedEntriesOfTheIds) {
    app.history.files.push_back(endedRecord("c2", 1350));
    app.closed->reload();
    app.take();
    bridge->resumeClosed({"c1", "nobody", "c2", "c1"});
    EXPECT_THAT(resumes(app.take()), ElementsAre("resume c2@/home/dana:claude c1@/home/dana:claude"))
        << "newest first, repeats and unknown ids dropped";
    bridge->resumeClosed({"nobody"});
    EXPECT_THAT(resumes(app.take()), ::testing::AnyOf(IsEmpty(), ElementsAre("resume")));
}

TEST_F(Bridge, ReloadAll_SessionsThenClosedThenPlacesSeededIntoTheDrawer) {
    app.closedStore.stored.saved = {"s2"};
    app.closed = std::make_unique<Closed>(app.history, app.closedStore, app.terminal, *app.sessions,
                                          *app.names, "/home/dana", app.clock);
    bridge = std::make_unique<TodayBridge>(app.parts());
    app.take();
    int listsBefore = app.live.lists;
    bridge->reloadAll();
    CallLog log = app.take();
    EXPECT_GT(app.live.lists, listsBefore);
    auto listed = std::find(log.begin(), log.end(), "list");
    auto placed = std::find(log.begin(), log.end(), "save places");
    ASSERT_NE(listed, log.end());
    ASSERT_NE(placed, log.end());
    EXPECT_LT(listed, placed);
    EXPECT_EQ(app.places->placeOf("s2").id, PlaceID{"drawer"}) << "seeded from the saved ids";
    EXPECT_TRUE(app.places->state().seeded);
}

TEST_F(Bridge, Forwarders_ChangeTheirFeature) {
    bridge->rename("s2", "Second");
    EXPECT_EQ(app.names->name("s2"), "Second");
    bridge->rename("s2", "");
    EXPECT_EQ(app.names->name("s2"), std::nullopt);

    bridge->reorder("s2", "s1", false);
    EXPECT_EQ(app.sessions->rows().front().id(), "s2");

    bridge->put("s2", PlaceID::bin);
    EXPECT_EQ(app.places->placeOf("s2").id, PlaceID::bin);

    bridge->markSaved("c1");
    EXPECT_TRUE(app.closed->state().saved.count("c1"));

    bridge->createProject("R", std::string("/work/r"));
    bridge->add("s2", "R");
    bridge->pinProject("R", PlaceID::desk, true);
    bridge->setProjectFolder("R", std::string("/work/r2"));
    bridge->reorderProject("R", "P");
    EXPECT_EQ(render(app.projects->projects()), "R[s2]@/work/r2{desk}; P[s1,c1]");

    bridge->drop("s2", "");
    bridge->removeFromProject("s1");
    bridge->renameProject("R", "P");  // merges
    EXPECT_EQ(render(app.projects->projects()), "P[c1]@/work/r2{desk}");
    bridge->deleteProject("P");
    EXPECT_THAT(app.projects->projects(), IsEmpty());
}

TEST_F(Bridge, RecordChangesNothingAndSettleAdoptsTheSameProjection) {
    Ledger first = bridge->record();
    Ledger second = bridge->record();
    EXPECT_EQ(first, second);
    EXPECT_TRUE(app.ledger.records().empty()) << "record leaves the live ledger alone";

    bridge->settle();
    EXPECT_EQ(app.ledger, first);
    EXPECT_EQ(app.ledger.order(), (std::vector<std::string>{"s1", "s2", "d1"}));
}

// With the models' announcements counted, a settle after none builds nothing: the ledger keeps
// its very parts. An announcement, or a ledger changed by other hands, builds again.
TEST_F(Bridge, Settle_BuildsOnlyAfterAnAnnouncementOrAChangedLedger) {
    ChangeCount changes;
    BridgeParts parts = app.parts();
    parts.changes = &changes;
    TodayBridge counted(parts);
    auto s1 = app.sessions->willChange.subscribe([&] { ++changes.announced; });
    auto s2 = app.closed->willChange.subscribe([&] { ++changes.announced; });
    auto s3 = app.projects->willChange.subscribe([&] { ++changes.announced; });

    counted.settle();
    const LedgerParts built = app.ledger.parts();
    counted.reloadAll();  // the files are as they were: nothing is announced
    counted.settle();
    EXPECT_TRUE(app.ledger.parts().sharesAll(built));

    counted.toggleFlag("s2");
    counted.settle();
    EXPECT_FALSE(app.ledger.parts().sharesAll(built));
    EXPECT_EQ(app.ledger, counted.record());

    app.ledger.adopt(Ledger());
    counted.settle();
    EXPECT_EQ(app.ledger, counted.record());
}

// The ordinary reload may take over the sweep's reading of a live file; the audited reload's
// check reads every file again, so a reading handed on that no longer is the file shows there.
TEST_F(Bridge, FromScratch_TheLiveFilesAreReadAgain) {
    Session stale = app.live.files[1];
    stale.state = "working";
    app.live.handedOn = std::vector<Session>{app.live.files[0], stale};
    auto stateOfS2 = [&] { return app.sessions->sessions().at(1).state; };

    bridge->reloadAll();
    EXPECT_EQ(stateOfS2(), "working");
    bridge->fromScratch(true);
    bridge->reloadAll();
    EXPECT_EQ(stateOfS2(), "waiting");
    bridge->fromScratch(false);
    bridge->reloadAll();
    EXPECT_EQ(stateOfS2(), "working");
}

TEST(TodayBridgeAudit, MissedLine_CompactSortedSlashesEscapedWholeSecondsUTC) {
    EXPECT_EQ(TodayBridge::missedLine(Missed{{}, {"order"}}, 1714601234.987),
              R"({"missed":{"at":"2024-05-01T22:07:14Z","parts":["order"],"rows":[]}})");
    EXPECT_EQ(TodayBridge::missedLine(Missed{{"a/b", "c"}, {"history", "places"}}, 0),
              R"({"missed":{"at":"1970-01-01T00:00:00Z","parts":["history","places"],"rows":["a\/b","c"]}})");
}

TEST_F(Bridge, Missed_AppendsOneLineAtTheClocksTime) {
    bridge->missed(Missed{{"s1"}, {}});
    EXPECT_THAT(app.trace,
                ElementsAre(R"({"missed":{"at":"2024-05-01T21:46:40Z","parts":[],"rows":["s1"]}})"));
}

}  // namespace
}  // namespace brindlecove::testing
