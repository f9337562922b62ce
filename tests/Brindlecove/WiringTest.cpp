/*
 * Builds the whole application over in-memory stores and checks how changes in its models reach
 * the ledger and the published snapshot. A change in the sessions, closed list, names or undo
 * announces itself and queues one rebuild on the main queue; a trigger sent to the core runs its
 * flow at once, and the settle at its end can build the ledger itself, leaving the queued rebuild
 * nothing to do. Several tests compare the ledger with LedgerProjection::build, which makes one
 * from scratch, so a shortcut that reuses old parts has to give an equal result. Nothing queued
 * runs until a test calls runPending.
 */
#include "Brindlecove/Wiring.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Brindlecove/LedgerProjection.h"
#include "support/ManualExecutor.h"
#include "support/BrindlecoveFakes.h"
#include "support/ScratchFolder.h"
#include "TerminalAdapter/AppleScript.h"

namespace brindlecove::testing {
namespace {

using ::testing::ElementsAre;

// The data folder in memory; keeps a view of the stores it handed out.
class MemoryStorage final : public AppStorage {
public:
    void migrate() override { log.push_back("migrate"); }
    // Copies the prepared session and ended files into the new sources. A test must therefore fill
    // endedFiles before make(); later changes to the sessions go through live->files.
    AppStores stores() override {
        log.push_back("stores");
        auto liveFiles = std::make_unique<FakeSessionSource>();
        // Ownership passes to the caller with the returned stores, so this plain pointer is good
        // only as long as the application that holds them.
        live = liveFiles.get();
        live->files = sessionFiles;
        auto sessionsState = std::make_unique<RecordingStore<SessionsStateStore, SessionsState>>();
        auto historyFiles = std::make_unique<FakeHistory>(log);
        historyFiles->files = endedFiles;
        AppStores out;
        out.names = std::make_unique<MemoryNameStore>();
        out.projects = std::make_unique<LoggingProjectStore>(log);
        out.sessionsState = std::move(sessionsState);
        out.closedState = std::make_unique<LoggingClosedStore>(log);
        out.placesState = std::make_unique<RecordingStore<PlacesStateStore, PlacesState>>();
        out.window = std::make_unique<RecordingStore<WindowSettingsStore, WindowSettings>>();
        out.vaultState = std::make_unique<RecordingStore<VaultStateStore, VaultState>>();
        out.live = std::move(liveFiles);
        out.history = std::move(historyFiles);
        out.transcripts = std::make_unique<NoCopies>();
        out.agents = std::make_unique<NoTranscripts>();
        out.forever = std::make_unique<MemoryShelf>();
        return out;
    }
    FileNames fileNames() override { return {}; }
    void appendTrace(const std::string& line) override { trace.push_back(line); }
    std::filesystem::path keptFolder() override { return "/kept"; }
    std::filesystem::path logPage() override { return "/log/sessions.html"; }
    // Keeps the callback so that a test can play the part of a failing save. The application root
    // puts an empty one here when it is destroyed.
    void onSaveFailed(std::function<void(const Unsaved&)> told) override { saveFailed = std::move(told); }

    std::function<void(const Unsaved&)> saveFailed;
    CallLog log;
    std::vector<std::string> trace;
    std::vector<Session> sessionFiles;
    std::vector<Ended> endedFiles;
    FakeSessionSource* live = nullptr;
};

// The application is declared after the storage, queues, clock and dialogs that it is built on, so
// it is destroyed before them.
struct WiringFixture : ::testing::Test {
    ScratchFolder folder;
    UserDefaults defaults{folder.path(), "app.brindlecoveapp"};
    ManualExecutor main{Queue::main};
    ManualExecutor worker{Queue::companion};
    SessionsClock clock{1714600000};
    HeadlessDialogs dialogs;
    AppleScript scripts{nullptr};  // runs no script
    MemoryStorage storage;
    std::unique_ptr<Wiring> app;
    int published = 0;

    // Replaces storage.sessionFiles with its own two sessions, so setting that list beforehand has
    // no effect. Passing a hooks folder switches host permission checks on; without one every host
    // is allowed.
    void make(std::optional<std::filesystem::path> bundled = std::nullopt) {
        Session s1 = makeSession("s1", "waiting");
        s1.tty = "/dev/ttys001";
        Session s2 = makeSession("s2", "done");
        // An empty tty rather than a missing one: the terminal closures must leave this session
        // out of the live ttys.
        s2.tty = "";
        storage.sessionFiles = {s1, s2};
        Wiring::Platform platform{defaults,     main,         worker,           clock, dialogs,
                                  "/home/dana", bundled,      Terminals::standard(scripts), {},    std::nullopt,
                                  nullptr,      std::nullopt, nullptr};
        platform.installed = [](const std::string&) { return false; };
        platform.probe = std::make_shared<CountingProbe>();
        platform.models = CompanionService::Models{};
        app = std::make_unique<Wiring>(storage, std::move(platform));
        // Set once the application exists, so snapshots published while it is being built are not
        // counted.
        app->core->onSnapshot = [this](const Snapshot&) { ++published; };
    }
};

TEST_F(WiringFixture, MigratesBeforeAskingForAnyStore) {
    make();
    // Stops the test before it reads past the end of a log that is too short.
    ASSERT_GE(storage.log.size(), 2u);
    EXPECT_EQ(storage.log[0], "migrate");
    EXPECT_EQ(storage.log[1], "stores");
}

TEST_F(WiringFixture, AnnouncementsOfOneTurn_OneRebuild) {
    make();
    // Runs what building the application queued, so that the counts below belong to the three
    // announcements alone.
    main.runPending();
    published = 0;

    app->sessions->reload();  // sessions
    app->closed->reload();    // closed
    app->names->rename("s1", "First");
    EXPECT_TRUE(app->refreshing());
    EXPECT_EQ(main.pendingCount(), 1u) << "one rebuild queued for three announcements";
    EXPECT_EQ(published, 0) << "nothing is rebuilt inside the turn";

    main.runPending();
    EXPECT_FALSE(app->refreshing());
    EXPECT_EQ(published, 1);
    // Shows that the one rebuild took in all three changes, not just the first that was announced.
    EXPECT_EQ(app->ledger, LedgerProjection::build(*app));
    EXPECT_EQ(app->core->snapshot()["s1"]->name, "First");

    app->undo->remember("Moved", true, {});
    // The mark that a rebuild is queued must be cleared when it runs; otherwise this announcement
    // would be taken for part of the old one and never be shown.
    EXPECT_EQ(main.pendingCount(), 1u) << "an announcement after the rebuild queues the next";
}

TEST_F(WiringFixture, AfterASettleBuiltTheLedger_TheQueuedRebuildIsLeftOut) {
    make();
    app->sessions->reload();
    main.runPending();
    published = 0;

    // The move's flow announces (the sessions reload) and settles: one publication, by the flow.
    app->core->send(MoveSession{"s1", PlaceID{"drawer"}});
    // The flow has published already, though the main queue has not run since.
    EXPECT_EQ(published, 1);
    EXPECT_EQ(app->core->snapshot().placeOf("s1"), PlaceID{"drawer"});
    app->names->rename("s2", "Second");  // after the settle: the queued rebuild must run
    main.runPending();
    // Two in total: one by the flow and one by the rebuild for the later name. A third would mean
    // that the settled state had been published again.
    EXPECT_EQ(published, 2);
    EXPECT_EQ(app->core->snapshot()["s2"]->name, "Second");
    EXPECT_EQ(app->ledger, LedgerProjection::build(*app));

    // An announcement, then a flow that settles and announces nothing after it.
    app->names->rename("s1", "First");
    app->core->send(StartAbandoned{"s2"});
    // The name is already in the snapshot before the main queue runs, so the flow's settle picked
    // it up.
    EXPECT_EQ(app->core->snapshot()["s1"]->name, "First");
    const Snapshot settled = app->core->snapshot();
    // The rebuild queued by the rename is still there; it is not taken off the queue but finds
    // nothing to do when its turn comes.
    ASSERT_EQ(main.pendingCount(), 1u);
    main.runPending();
    EXPECT_TRUE(app->core->snapshot().sharesAll(settled)) << "nothing announced since the settle's build";
    EXPECT_EQ(app->ledger, LedgerProjection::build(*app));
}

// The closed entries that are no row are made from the closed list, the projects, the names, the
// vault and the kept-forever set: a rebuild after a change of the sessions alone hands their
// records and the history on, the very same parts, and every rebuild equals one from scratch.
TEST_F(WiringFixture, RebuildsHandTheClosedEntriesOnUntilTheirModelsChange) {
    storage.endedFiles = {endedRecord("c1", 1000), endedRecord("c2", 900)};
    make();
    app->sessions->reload();
    app->closed->reload();
    main.runPending();
    const Snapshot before = app->core->snapshot();
    ASSERT_EQ(before.records().closedOnly()->size(), 2u);
    ASSERT_EQ(before.history().size(), 2u);

    // Changes just the second session, s2; the closed list, names, projects and vault stay as they
    // are.
    storage.live->files[1].state = "working";
    app->sessions->reload();
    main.runPending();
    const Snapshot after = app->core->snapshot();
    // Proves that a rebuild did take place. Without this the two comparisons below would also hold
    // if nothing had run.
    EXPECT_EQ(after["s2"]->life.live()->state, "working");
    EXPECT_EQ(after.records().closedOnly(), before.records().closedOnly());
    EXPECT_EQ(after.parts().history, before.parts().history);
    EXPECT_EQ(app->ledger, LedgerProjection::build(*app));

    // A change of a model the closed entries come from: made again.
    app->names->rename("c1", "Old work");
    main.runPending();
    EXPECT_NE(app->core->snapshot().records().closedOnly(), before.records().closedOnly());
    EXPECT_EQ(app->core->snapshot()["c1"]->name, "Old work");
    EXPECT_EQ(app->ledger, LedgerProjection::build(*app));

    // A closed entry that became a row is no closed-only record any more.
    Session c2 = makeSession("c2", "working");
    // The id c2 is now in the closed list and among the live sessions at once. The live one wins:
    // it becomes a row and leaves the closed-only records.
    storage.live->files.push_back(c2);
    app->sessions->reload();
    main.runPending();
    EXPECT_EQ(app->core->snapshot().records().closedOnly()->count("c2"), 0u);
    EXPECT_TRUE(app->core->snapshot()["c2"]->life.isLive());
    EXPECT_EQ(app->ledger, LedgerProjection::build(*app));
}

TEST_F(WiringFixture, PlacesAloneCauseNoRebuild) {
    make();
    app->sessions->reload();
    main.runPending();
    // Places are set by flows, which settle afterwards, so a change to them alone queues nothing.
    app->places->put("s1", PlaceID{"drawer"});
    EXPECT_FALSE(app->refreshing());
    EXPECT_EQ(main.pendingCount(), 0u);
}

// A flow that files a session and changes nothing else settles: that settle builds the ledger,
// though nothing it follows for the rebuilds announced.
TEST_F(WiringFixture, APlaceChangeAlone_TheNextSettleBuildsIt) {
    make();
    app->sessions->reload();
    main.runPending();
    // Brings the ledger up to date first, so the place is the one difference left for the second
    // settle. If that settle skipped its build because no model had announced, the ledger would
    // still show the old place.
    app->bridge->settle();
    app->places->put("s1", PlaceID{"drawer"});
    app->bridge->settle();
    EXPECT_EQ(app->ledger, LedgerProjection::build(*app));
}

TEST_F(WiringFixture, TerminalClosures) {
    make();
    app->sessions->reload();
    app->projects->add("s1", "P");
    // The key is "desk|" followed by the project's name, so a session in no project ends up with
    // the bare prefix.
    EXPECT_EQ(app->terminal->windowKey("s1"), "desk|P");
    EXPECT_EQ(app->terminal->windowKey("s2"), "desk|") << "in no project";
    EXPECT_EQ(app->terminal->liveTTYs(), (std::map<std::string, std::string>{{"s1", "/dev/ttys001"}}));
    EXPECT_TRUE(app->terminal->allowed("com.apple.Terminal")) << "no hooks folder: every host allowed";
}

TEST_F(WiringFixture, WithTheHooksFolder_HostsAllowedOnlyByPermission) {
    // The test does not create the folder; giving a path is enough to turn the permission rule on.
    make(folder.path() / "hooks");
    EXPECT_FALSE(app->terminal->allowed("com.example.nothing-runs-here"));
}

TEST_F(WiringFixture, AFailedSave_IsShownAsAProblemOnTheMainQueueWhileTheRootLives) {
    make();
    std::vector<Problem> shown;
    app->core->onProblem = [&](const Problem& p) { shown.push_back(p); };
    ASSERT_TRUE(storage.saveFailed);
    // Calls the callback as a store would in the middle of a save. The problem is posted to the
    // main queue, so nothing is shown until that queue runs.
    storage.saveFailed(Unsaved{"/hud/state/ledger.json", "Is a directory"});
    EXPECT_TRUE(shown.empty()) << "never from inside the save";
    main.runPending();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], Problem::unsaved(Unsaved{"/hud/state/ledger.json", "Is a directory"}));
    app.reset();
    // A callback left in place would reach into the destroyed application at the next failed save.
    EXPECT_FALSE(storage.saveFailed) << "the composition root stops listening when it goes";
}

TEST_F(WiringFixture, TraceLinesGoToTheStorage) {
    make();
    app->core->send(SummarizeTick{});
    EXPECT_FALSE(storage.trace.empty());
    EXPECT_NE(storage.trace.front().find("\"received\""), std::string::npos);
}

TEST(InstallToolsTest, CancelledPromptRunsNothing) {
    struct Answer final : Dialogs {
        // Answers each alert with the same button index; the test passes 1, the one that cancels.
        explicit Answer(std::size_t button) : button(button) {}
        AlertAnswer run(const Alert&) noexcept override {
            ++asked;
            AlertAnswer answer;
            answer.button = button;
            return answer;
        }
        std::optional<std::string> chooseFolder(const std::string&) noexcept override { return std::nullopt; }
        std::size_t button;
        int asked = 0;
    };
    ManualExecutor worker;
    // The builder gets the same executor for both of its queues, so one count at the end covers
    // work queued on either.
    LogBuilder builder("/tmp/page.html", LogBuilder::Setup{worker, worker});
    Answer cancel(1);
    InstallTools(builder, cancel).offerInstall();
    EXPECT_EQ(cancel.asked, 1);
    EXPECT_EQ(worker.pendingCount(), 0u);
}

}  // namespace
}  // namespace brindlecove::testing
