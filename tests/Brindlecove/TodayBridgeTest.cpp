#include "Brindlecove/TodayBridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Brindlecove/AuditReading.h"
#include "Brindlecove/LedgerProjection.h"
#include "support/ManualExecutor.h"
#include "Core/RuntimePort.h"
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

TEST_F(Bridge, AfreshAdoptsNothingAndASettleShowsTheSameProjection) {
    Ledger first = bridge->afresh();
    Ledger second = bridge->afresh();
    EXPECT_EQ(first, second);
    EXPECT_TRUE(app.ledger.records().empty()) << "afresh leaves the live ledger alone";

    bridge->settle();
    EXPECT_EQ(app.ledger, first);
    EXPECT_EQ(bridge->shown(), app.ledger);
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
    EXPECT_EQ(app.ledger, LedgerProjection::build(app.features()));

    app.ledger.adopt(Ledger());
    counted.settle();
    EXPECT_EQ(app.ledger, LedgerProjection::build(app.features()));
}

// The audited reload holds what the ordinary road shows against the files read and projected
// from scratch. Whatever went wrong by difference shows as a "missed" line, and the HUD is
// shown the files again; what the reload itself brings in is no miss.
struct Audit : Bridge {
    LedgerProjection::Kept kept;
    std::unique_ptr<TodayBridge> audited;

    void SetUp() override {
        Bridge::SetUp();
        BridgeParts parts = app.parts();
        parts.kept = &kept;
        audited = std::make_unique<TodayBridge>(parts);
        audited->settle();
    }
    void run() {
        app.trace.clear();
        EXPECT_TRUE(Audited<ReloadFeatures>{}.run(*audited).isDone());
    }
    const SessionRecord& shown(const std::string& id) const { return app.ledger.records().at(id); }
};

TEST_F(Audit, AReadingHandedOnThatIsNoLongerTheFileIsMissed) {
    Session stale = app.live.files[1];
    stale.state = "working";
    app.live.handedOn = std::vector<Session>{app.live.files[0], stale};
    run();
    EXPECT_THAT(app.trace, ElementsAre(R"({"missed":{"at":"2024-05-01T21:46:40Z","parts":[],"rows":["s2"]}})"));
    EXPECT_EQ(shown("s2").life.live()->state, "waiting");
    EXPECT_EQ(app.sessions->sessions().at(1).state, "waiting");
}

// The ledger's closed-only records are handed on from build to build until a model they come
// from announces a change; a build that was not told takes over records that no longer are.
TEST_F(Audit, AKeptRecordThatNoLongerIsTheProjectionsIsMissed) {
    app.names->rename("c1", "Renamed quietly");  // nobody follows the names here
    run();
    EXPECT_THAT(app.trace, ElementsAre(R"({"missed":{"at":"2024-05-01T21:46:40Z","parts":[],"rows":["c1"]}})"));
    EXPECT_EQ(shown("c1").name, "Renamed quietly");
    EXPECT_EQ(app.ledger, LedgerProjection::build(app.features()));

    run();
    EXPECT_THAT(app.trace, IsEmpty()) << "the kept parts were made again";
}

// A scan's own settle rewrites a file before the audited reload: the reload brings it in, so
// both sides show it.
TEST_F(Audit, WhatTheReloadItselfBringsInIsNoMiss) {
    app.live.files[1].state = "done";
    run();
    EXPECT_THAT(app.trace, IsEmpty());
    EXPECT_EQ(shown("s2").life.live()->state, "done");
}

// Readers of the harness's folders, as the storage hands the check readers of its own.
struct ReadsLive final : SessionSource {
    explicit ReadsLive(SessionSource& files) : files(files) {}
    std::vector<Session> list() noexcept override { return files.list(); }
    SessionListing listing() noexcept override { return files.listing(); }
    std::optional<Session> settle(const std::string&, double, const std::string&,
                                  const std::optional<SessionStamp>&) noexcept override {
        return std::nullopt;
    }
    void archive(const std::string&, double) noexcept override {}
    void discard(const std::string&) noexcept override {}
    std::vector<Ending> endings(const std::vector<std::string>& ids) noexcept override { return files.endings(ids); }
    SessionSource& files;
};
struct ReadsHistory final : HistorySource {
    explicit ReadsHistory(HistorySource& files) : files(files) {}
    std::vector<Ended> list() noexcept override { return files.list(); }
    void remove(const std::string&) noexcept override {}
    HistorySource& files;
};

// The same check with its reading made on a queue of its own; the harness runs both queues.
struct CheckOffMain : Audit {
    ManualExecutor checks, main;
    int published = 0;
    int readersMade = 0;  // the reading's readers, opened where the reading runs

    void SetUp() override {
        Bridge::SetUp();
        BridgeParts parts = app.parts();
        parts.kept = &kept;
        parts.checks = &checks;
        parts.main = &main;
        parts.reading = [this] {
            auto readers = [this] {
                ++readersMade;
                return OwnReaders{nullptr, std::make_unique<ReadsLive>(app.live),
                                  std::make_unique<ReadsHistory>(app.history)};
            };
            return std::make_unique<AuditReading>(app.features(), readers, app.probe.bootTime(), app.clock,
                                                  "/home/dana", true);
        };
        parts.publish = [this] { ++published; };
        audited = std::make_unique<TodayBridge>(parts);
        audited->settle();
    }
    // Runs the reading and its answer, and `meanwhile` between the reading's start and its end.
    void runQueues(const std::function<void()>& meanwhile = {}) {
        ASSERT_EQ(checks.pendingCount(), 1u) << "the step leaves the reading to its queue";
        if (meanwhile) meanwhile();
        while (checks.runPending() + main.runPending() > 0) {
        }
    }
    // The reading again, after its wait.
    void readAgain(const std::function<void()>& meanwhile = {}) {
        ASSERT_EQ(main.delayedCount(), 1u);
        main.advance(*main.nextDelay());
        runQueues(meanwhile);
    }
};

TEST_F(CheckOffMain, NothingDiffersNothingIsReadAgain) {
    run();
    EXPECT_EQ(readersMade, 0) << "the readers open the folder's files on the reading's queue";
    runQueues();
    EXPECT_EQ(readersMade, 1);
    EXPECT_THAT(app.trace, IsEmpty());
    EXPECT_EQ(main.delayedCount(), 0u);
    EXPECT_EQ(published, 0);
}

TEST_F(CheckOffMain, AMissDiffersTwiceAndIsCheckedAndShownAgain) {
    app.names->rename("c1", "Renamed quietly");
    run();
    runQueues();
    EXPECT_THAT(app.trace, IsEmpty()) << "not before the second reading";
    readAgain();
    EXPECT_THAT(app.trace, ElementsAre(R"({"missed":{"at":"2024-05-01T21:46:40Z","parts":[],"rows":["c1"]}})"));
    EXPECT_EQ(shown("c1").name, "Renamed quietly");
    EXPECT_EQ(published, 1);
}

// Written after the ordinary reload and before the reading: its Look brings it in before the
// reading is made again.
TEST_F(CheckOffMain, AFileWrittenWhileItWasReadIsNoMiss) {
    run();
    runQueues([&] { app.live.files[1].state = "done"; });
    audited->reloadAll();
    audited->settle();
    readAgain();
    EXPECT_THAT(app.trace, IsEmpty());
    EXPECT_EQ(main.delayedCount(), 0u);
}

// The tabs' titles are held only by the main models: the reading's rows differ every time, and
// the check on the main thread finds the rows as the files give them.
TEST_F(CheckOffMain, WhatOnlyTheMainModelsHoldIsNoMiss) {
    app.sessions->applyTabs({Tab{"/dev/ttys001", "vim notes.md"}}, "/dev/ttys001", true);
    audited->settle();
    run();
    runQueues();
    readAgain();
    EXPECT_THAT(app.trace, IsEmpty());
    EXPECT_EQ(published, 0);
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
