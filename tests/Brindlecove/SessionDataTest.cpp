// Session data across the features, over a real data folder: the composition root with its
// real storage, runtime, flows and dispatcher, driven as the program drives itself (a `Look`
// for the files, a tab scan, a window trigger). Only the processes and the terminals are
// stand-ins: the terminals have no hosts, so nothing is ever opened or closed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "Brindlecove/Program.h"
#include "Brindlecove/StorageAccess.h"
#include "Brindlecove/Wiring.h"
#include "PlacesFeature/PlaceIDs.h"
#include "support/ManualExecutor.h"
#include "StorageSubsystem/FileStorage.h"
#include "Kernel/Config.h"
#include "support/NoFreeDescriptors.h"
#include "support/ModelFakes.h"
#include "support/ScratchFolder.h"
#include "support/SessionsFeatureFakes.h"

namespace brindlecove::testing {
namespace {

namespace fs = std::filesystem;

constexpr double kNow = 1714600000;

std::optional<std::string> ScratchRead(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One data folder and the program over it; `launch` starts the program anew on the same
// folder, as a restart does.
struct Program {
    ScratchFolder scratch;
    Paths paths{scratch / "hud", scratch / "home"};
    UserDefaults defaults{scratch / "config", "app.brindlecoveapp"};
    ManualExecutor main;
    ManualExecutor worker;
    SessionsClock clock{kNow};
    HeadlessDialogs dialogs;
    std::shared_ptr<CountingProbe> probe = std::make_shared<CountingProbe>();
    CompanionService::Models models;
    std::unique_ptr<StorageAccess> storage;
    std::unique_ptr<Wiring> app;

    Program() { fs::create_directories(paths.sessions()); }

    void launch() {
        app.reset();
        storage.reset();
        storage = std::make_unique<StorageAccess>([this] {
            return std::make_unique<FileStorage>(FileStorage::migrate(
                paths, {}, [](const std::string&) { return std::nullopt; }, clock));
        });
        Wiring::Platform platform{defaults,
                                  main,
                                  worker,
                                  clock,
                                  dialogs,
                                  "/home/dana",
                                  std::nullopt,
                                  Terminals::Hosts{},
                                  [](const std::string&) { return false; },
                                  std::nullopt,
                                  probe,
                                  models,
                                  brindlecove::Program::standardRuntime()};
        app = std::make_unique<Wiring>(*storage, std::move(platform));
    }

    void look(Look::Why why = Look::Why::files) { app->core->send(Look{why}); }

    // A live session file as the hook writes it; `extra` adds keys ("\"replaces\":\"a\"").
    fs::path live(const std::string& id, const std::string& state = "working", double started = kNow - 600,
                  const std::string& extra = "") {
        std::string text = R"({"session_id":")" + id + R"(","cwd":"/src/)" + id + R"(","state":")" + state +
                           R"(","since":)" + std::to_string(kNow - 60) + R"(,"started":)" + std::to_string(started);
        if (!extra.empty()) text += "," + extra;
        text += "}";
        return write(paths.sessions() / (id + ".json"), text);
    }
    fs::path write(const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        return file;
    }

    std::vector<std::string> rowIds() const {
        std::vector<std::string> ids;
        for (const Row& r : app->sessions->rows()) ids.push_back(r.id());
        return ids;
    }
    std::string placeOf(const std::string& id) const { return app->places->placeOf(id).id.rawValue; }
};

// The old session is filed, grouped and named; a newer file that replaces it is already there
// when the program starts, so the very first look of the launch hands over.
TEST(SessionData, ReplacementFoundAtLaunch_CarriesPlaceGroupAndNameOver) {
    for (bool tabScanFirst : {false, true}) {
        SCOPED_TRACE(tabScanFirst ? "a tab scan reloads before the first look" : "the first look alone");
        Program p;
        p.live("old");
        p.launch();
        p.look(Look::Why::start);
        p.app->bridge->put("old", PlaceIDs::cabinet);
        p.app->bridge->add("old", "Work");
        p.app->bridge->rename("old", "Fix the build");

        p.live("new", "working", kNow - 30, R"("replaces":"old")");
        p.launch();
        // While a session works, the tab scan reloads the features every few seconds.
        if (tabScanFirst) p.app->core->send(TabsScanned{{}, "", false});
        p.look(Look::Why::start);

        EXPECT_EQ(p.placeOf("new"), "cabinet");
        EXPECT_EQ(p.app->projects->projectOf("new"), "Work");
        EXPECT_EQ(p.app->names->name("new"), "Fix the build");
        EXPECT_FALSE(fs::exists(p.paths.sessions() / "old.json"));
        EXPECT_EQ(p.rowIds(), std::vector<std::string>{"new"});
        const SessionRecord* record = p.app->core->snapshot()["new"];
        ASSERT_TRUE(record);
        EXPECT_EQ(record->place, PlaceIDs::cabinet);
        EXPECT_EQ(record->project, "Work");
        EXPECT_EQ(record->name, "Fix the build");
    }
}

TEST(SessionData, ReplacesThatNameItselfOrCloseALoopAreIgnored) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // id, the id it replaces ("" none)
        std::vector<std::string> kept;                           // the files left afterwards
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"itself", {{"a", "a"}}, {"a"}, {"a"}},
        {"each other", {{"a", "b"}, {"b", "a"}}, {"a", "b"}, {"a", "b"}},
        {"a loop of three", {{"a", "c"}, {"b", "a"}, {"c", "b"}}, {"a", "b", "c"}, {"a", "b", "c"}},
        {"a chain hands over link by link", {{"a", ""}, {"b", "a"}, {"c", "b"}}, {"c"}, {"c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program p;
        double started = kNow - 900;
        for (const auto& [id, replaces] : c.files)
            p.live(id, "working", started += 10, replaces.empty() ? "" : R"("replaces":")" + replaces + "\"");
        p.launch();
        p.look(Look::Why::start);
        for (const auto& [id, replaces] : c.files) p.app->bridge->rename(id, "name of " + id);
        p.look(Look::Why::wake);  // looked at again, as after every rewrite

        std::vector<std::string> left;
        for (const auto& [id, replaces] : c.files)
            if (fs::exists(p.paths.sessions() / (id + ".json"))) left.push_back(id);
        EXPECT_EQ(left, c.kept);
        std::vector<std::string> rows = p.rowIds();
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, c.rows);
        for (const std::string& id : c.kept) EXPECT_TRUE(p.app->names->name(id)) << id;
    }
}

// b started first, is flagged, seen and filed in the Drawer; one listing finds its file cut short.
struct MarkedSessions : Program {
    fs::path bFile;
    SessionsState before;

    void prepare() {
        live("a", "done", kNow - 500);
        bFile = live("b", "done", kNow - 900);
        launch();
        look(Look::Why::start);
        app->bridge->put("b", PlaceIDs::drawer);
        app->bridge->toggleFlag("b");
        for (const Session& s : app->sessions->sessions()) {
            if (s.id() != "b") continue;
            const Session b = s;  // seeing it republishes the list
            app->sessions->markSeen(b);
            break;
        }
        before = app->sessions->state();
        ASSERT_EQ(before.order, (std::vector<std::string>{"b", "a"}));
        ASSERT_TRUE(before.flagged.count("b"));
        ASSERT_TRUE(before.seen.count("b"));
    }
    void expectKept() {
        EXPECT_EQ(app->sessions->state().order, before.order);
        EXPECT_EQ(app->sessions->state().flagged, before.flagged);
        EXPECT_EQ(app->sessions->state().seen, before.seen);
        EXPECT_EQ(placeOf("b"), "drawer");
    }
};

TEST(SessionData, FileCutShortForOneListing_KeepsItsPositionFlagSeenMarkAndFiling) {
    MarkedSessions p;
    p.prepare();
    const std::string whole = *ScratchRead(p.bFile);
    p.write(p.bFile, whole.substr(0, 40));
    p.look();
    EXPECT_EQ(p.rowIds(), std::vector<std::string>{"a"});
    p.expectKept();

    p.write(p.bFile, whole);
    p.look();
    EXPECT_EQ(p.rowIds(), (std::vector<std::string>{"b", "a"}));
    p.expectKept();
}

TEST(SessionData, FolderThatCannotBeListed_IsNotAnEmptyFolder) {
    if (kSanitizersNeedDescriptors) GTEST_SKIP() << "the sanitizers need free descriptors";
    MarkedSessions p;
    p.prepare();
    {
        NoFreeDescriptors none;
        p.look(Look::Why::wake);
    }
    EXPECT_EQ(p.rowIds(), (std::vector<std::string>{"b", "a"}));
    p.expectKept();
    EXPECT_TRUE(fs::exists(p.bFile));
}

// Reopening from the Closed list: the entry stays, saved, until the session is live again.
TEST(SessionData, ReopenFromClosed_KeepsTheEntryUntilTheSessionIsLiveAgain) {
    Program p;
    const fs::path history = p.write(p.paths.history() / "h.json",
                                     R"({"session_id":"h","cwd":"/src/h","state":"done","since":1,)"
                                     R"("started":1,"ended":1714599000,"end_reason":"process_gone"})");
    p.launch();
    p.look(Look::Why::start);
    p.app->bridge->markSaved("h");
    p.look(Look::Why::wake);
    ASSERT_EQ(p.app->closed->visible().size(), 1u);

    p.app->core->send(ReopenClosed{{"h"}});  // no terminal opens it
    EXPECT_TRUE(fs::exists(history));
    ASSERT_EQ(p.app->closed->visible().size(), 1u);
    EXPECT_TRUE(p.app->closed->visible()[0]->saved);
    EXPECT_TRUE(p.app->closed->reopening("h"));

    p.clock.t += Config::Sessions::reopenLapse;
    p.look(Look::Why::wake);
    EXPECT_FALSE(p.app->closed->reopening("h")) << "the reopen may be asked again";
    EXPECT_TRUE(fs::exists(history));

    p.app->core->send(ReopenClosed{{"h"}});
    p.live("h", "working");  // this time it came back
    p.look();
    EXPECT_FALSE(fs::exists(history));
    EXPECT_TRUE(p.app->closed->visible().empty());
    EXPECT_FALSE(p.app->closed->state().saved.count("h"));
    EXPECT_EQ(p.rowIds(), std::vector<std::string>{"h"});
}

// A turn that ends is read by the companion in the look that sees it end, not a change later.
TEST(SessionData, TurnThatEndsIsReviewedByTheLookThatFindsIt) {
    Program p;
    auto model = std::make_shared<ReplyingModel>(ModelReply{speaking("Ready."), std::nullopt});
    p.models = {{CompanionMode::local, model}};
    p.defaults.setString("companionMode", "local");
    p.write(p.paths.claudeProjects() / "-src-t" / "t.jsonl",
            *ScratchRead(fs::path(BC_FIXTURES) / "turn-claude-tools" / "transcript.jsonl"));
    p.live("t", "working");
    p.launch();
    p.look(Look::Why::start);
    p.worker.runPending();
    ASSERT_TRUE(model->users().empty());

    p.live("t", "done");
    p.look(Look::Why::files);
    p.worker.runPending();
    p.main.runPending();
    ASSERT_EQ(model->users().size(), 1u);
    EXPECT_NE(model->users()[0].find("Session name: "), std::string::npos);
    EXPECT_EQ(p.app->companion->notices().count("t"), 1u);
}

}  // namespace
}  // namespace brindlecove::testing
