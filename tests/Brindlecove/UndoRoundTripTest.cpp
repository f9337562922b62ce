// Every undoable action of the flow table, taken back through the real composition root over a
// real data folder: the action, a prompt Undo, then the projects and rows as text. Closing a live
// session takes a while in the terminals (the process is asked to end, then the tab closes); the
// Undo lands before that has finished, as a click on the HUD's offer does.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "Brindlecove/StorageAccess.h"
#include "Brindlecove/Wiring.h"
#include "support/ManualExecutor.h"
#include "RuntimeSubsystem/Runtime.h"
#include "StorageSubsystem/FileStorage.h"
#include "support/ScratchFolder.h"
#include "support/SessionsFeatureFakes.h"

namespace brindlecove::testing {
namespace {

constexpr double kNow = 1764590400;  // 2025-12-01T12:00:00Z

// The agents' processes: alive until asked to end (unless stubborn).
struct Processes {
    std::set<std::int32_t> alive;
    std::set<std::int32_t> stubborn;
};

class ProcessesProbe final : public ProcessProbe {
public:
    explicit ProcessesProbe(Processes& p) : p_(p) {}
    bool isAlive(std::int32_t pid) noexcept override { return p_.alive.count(pid) > 0; }
    bool hasBackgroundShell(std::int32_t) noexcept override { return false; }
    double bootTime() noexcept override { return kNow - 86400; }
    bool transcriptMoved(const std::string&, double) noexcept override { return false; }

private:
    Processes& p_;
};

class ProcessesSignals final : public ProcessSignals {
public:
    explicit ProcessesSignals(Processes& p) : p_(p) {}
    bool send(std::int32_t pid, int signal) noexcept override {
        if (signal == SIGTERM && !p_.stubborn.count(pid)) p_.alive.erase(pid);
        return true;
    }
    bool exists(std::int32_t pid) noexcept override { return p_.alive.count(pid) > 0; }
    void sleep(std::chrono::microseconds) noexcept override {}

private:
    Processes& p_;
};

// A terminal that records the command lines it opens tabs with.
class RecordingHost final : public TabOpening, public TabClosing {
public:
    std::string bundleID() const override { return "com.apple.Terminal"; }
    std::string name() const override { return "Terminal"; }
    std::string termProgram() const override { return "Apple_Terminal"; }
    std::optional<std::int64_t> open(const std::vector<std::string>& commands,
                                     const WindowTarget&) noexcept override {
        std::lock_guard guard(lock);
        for (const auto& c : commands) opened.push_back(c);
        return 1;
    }
    void exit(const std::string&) noexcept override {}
    std::vector<std::string> take() {
        std::lock_guard guard(lock);
        std::vector<std::string> out;
        out.swap(opened);
        return out;
    }

private:
    std::mutex lock;
    std::vector<std::string> opened;
};

struct NoLinks final : LinkOpener {
    void open(const std::string&) noexcept override {}
};

// One live session's hook file.
std::string liveFile(const std::string& id, std::int32_t pid, const std::string& tty) {
    return R"({"session_id":")" + id + R"(","cwd":"/src/)" + id + R"(","tty":")" + tty +
           R"(","terminal":"Apple_Terminal","pid":)" + std::to_string(pid) +
           R"(,"state":"done","since":1764590000,"started":1764580000,"updated":1764590000,"agent":"claude","label":")" +
           id + R"("})";
}

// The world: a data folder with three live sessions (api, web, cli), the processes behind them, and
// the real composition root over it. The three started together, so they keep the listing's order:
// their files' names sorted (api, cli, web) on every file system.
struct World {
    ScratchFolder folder;
    Processes processes;
    std::shared_ptr<ProcessesProbe> probe = std::make_shared<ProcessesProbe>(processes);
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::shared_ptr<ManualExecutor> opening = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> closing = std::make_shared<ManualExecutor>();
    ManualExecutor main;
    ManualExecutor worker;
    SessionsClock clock{kNow};
    HeadlessDialogs dialogs;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<StorageAccess> storage;
    std::unique_ptr<Wiring> app;
    std::map<std::string, std::int32_t> pids;
    std::int32_t nextPid = 4100;

    World() {
        std::filesystem::create_directories(folder.path() / "data" / "sessions");
        defaults = std::make_unique<UserDefaults>(folder.path() / "defaults", "app.brindlecoveapp");
        for (const char* id : {"api", "web", "cli"}) comeBack(id);
        const Paths paths(folder.path() / "data", folder.path() / "home");
        storage = std::make_unique<StorageAccess>([this, paths] {
            return std::make_unique<FileStorage>(FileStorage::migrate(paths, {}, nullptr, clock));
        });
        // The hosts are stand-ins that never run a script; any executable file lets them be driven.
        Terminals::Platform terminals{opening, closing, std::make_shared<ProcessesSignals>(processes),
                                      std::make_shared<NoLinks>(), "/bin/sh"};
        Wiring::Platform platform{*defaults,    main,
                                  worker,       clock,
                                  dialogs,      (folder.path() / "home").string(),
                                  std::nullopt, Terminals::Hosts{host},
                                  {},           terminals,
                                  probe,        std::nullopt,
                                  nullptr};
        platform.installed = [](const std::string&) { return true; };
        platform.models = CompanionService::Models{};
        platform.runtime = [](Sessions& sessions, std::function<void(AnyTrigger)> send) {
            return std::make_unique<Runtime>(sessions, std::move(send));
        };
        app = std::make_unique<Wiring>(*storage, std::move(platform));
        look();
    }

    // The agent (re)starts: a live process and its hook file.
    void comeBack(const std::string& id) {
        std::int32_t pid = ++nextPid;
        pids[id] = pid;
        processes.alive.insert(pid);
        folder.write("data/sessions/" + id + ".json",
                     liveFile(id, pid, "/dev/ttys00" + std::to_string(pid % 10)));
    }

    void send(AnyTrigger trigger) {
        app->core->send(std::move(trigger));
        main.runPending();
    }
    // A scan that always reports, so every scan tends the places as the periodic ones do.
    void look() { send(Look{Look::Why::wake}); }

    // What the terminals and the agents do meanwhile: the closes finish, the scans see the ended
    // processes, and every session reopened in a tab comes back.
    void finishCloses() {
        closing->runPending();
        look();
        opening->runPending();
        for (const auto& line : host->take())
            for (const auto& [id, pid] : std::map<std::string, std::int32_t>(pids))
                if (line.find("'" + id + "'") != std::string::npos) comeBack(id);
        look();
    }

    std::vector<std::int64_t> undoIds() const {
        std::vector<std::int64_t> ids;
        for (const auto& e : app->core->snapshot().undo()) ids.push_back(e.id);
        return ids;
    }

    // "Work[api,web] @desk; | api desk live Work; ..." in the snapshot's orders. A group's members
    // are written sorted: taking a session back into its group appends it, and the HUD shows a
    // group's rows in the session list's order anyway.
    std::string text() const {
        const Snapshot& s = app->core->snapshot();
        std::string out;
        for (const auto& p : s.projects()) {
            out += p.name + "[";
            std::vector<std::string> members = p.sessions;
            std::sort(members.begin(), members.end());
            for (std::size_t i = 0; i < members.size(); ++i) out += (i ? "," : "") + members[i];
            out += "]";
            if (p.folder) out += " in " + *p.folder;
            for (const auto& place : p.places) out += " @" + place.rawValue;
            out += "; ";
        }
        out += "|";
        for (const auto& id : s.order()) {
            const SessionRecord* r = s[id];
            if (!r) continue;
            out += " " + id + " " + (r->place ? r->place->rawValue : "-") + " ";
            if (const Life::Ended* e = r->dormant())
                out += e->reopening ? "reopening" : "ended";
            else
                out += r->flagged ? "live flagged" : "live";
            if (r->project) out += " " + *r->project;
            if (r->name) out += " \"" + *r->name + "\"";
            out += ";";
        }
        return out;
    }
};

struct RoundTrip {
    const char* what;
    std::vector<AnyTrigger> before;  // brings the world into shape first
    AnyTrigger action;
    bool undoable = true;
    std::string after = {};   // the text after the action, when it is worth pinning
    bool showsAtOnce = true;  // false: nothing shows until the close has ended the session
};

const std::string kDecomposed = "Cafe\u0301";

std::vector<RoundTrip> roundTrips() {
    const PlaceID drawer{"drawer"}, cabinet{"cabinet"};
    const std::vector<AnyTrigger> work = {AddToProject{"api", "Work"}, AddToProject{"web", "Work"}};
    const std::vector<AnyTrigger> cafe = {CreateProject{"Caf\u00e9", "/src/cafe", std::nullopt},
                                          AddToProject{"cli", "Caf\u00e9"}};
    return {
        {"move a live session to the Drawer", {}, MoveSession{"api", drawer}},
        {"move a live session to the Cabinet", {}, MoveSession{"web", cabinet}},
        {"move a live session to the Bin", {}, MoveSession{"cli", PlaceID::bin}},
        {"move a group", work, MoveProject{"Work", drawer}},
        {"clear the Drawer", {MoveSession{"api", drawer}}, ClearPlace{drawer}},
        {"move the rows of a group", work, MoveGroup{"Work", PlaceID::desk, cabinet}},
        {"eject a group", work, IncinerateGroup{"Work", PlaceID::desk}},
        {"eject a live session", {}, IncinerateSession{"web"}},
        {"pause a session", {}, EndSession{"cli"}, true, {}, false},
        {"flag", {}, FlagSession{"web"}},
        {"rename a session", {}, RenameSession{"api", "Payments"}},
        {"reorder", {}, ReorderSession{"cli", "api", false}},
        {"add to a new group", {}, AddToProject{"api", "Side"}},
        {"take out of a group", work, RemoveFromProject{"web"}},
        {"drop onto a group", work, DropSession{"cli", "Work"}},
        {"drop out of a group", work, DropSession{"api", ""}},
        {"make a group", {}, CreateProject{"Side", "/src/side", PlaceID::desk}},
        {"rename a group", work, RenameProject{"Work", "Jobs"}},
        {"set a group's folder", work, SetProjectFolder{"Work", "/src/work"}},
        {"pin a group", work, PinProject{"Work", cabinet, true}},
        {"reorder groups",
         {CreateProject{"A", {}, {}}, CreateProject{"B", {}, {}}},
         ReorderProject{"B", "A"}},
        {"delete a group", work, DeleteProject{"Work"}},
        // Names equal once canonically equivalent forms count as one name.
        {"rename onto the same name in another form merges, and cannot be undone",
         [&] {
             auto t = cafe;
             t.push_back(AddToProject{"api", "A"});
             return t;
         }(),
         RenameProject{"A", kDecomposed}, false,
         // The renamed group keeps its place, its own (absent) folder and the name as typed.
         kDecomposed + "[api,cli] @desk; | api desk live " + kDecomposed + "; cli desk live " + kDecomposed +
             "; web desk live;"},
        {"making a name that exists in another form changes nothing", cafe,
         CreateProject{kDecomposed, std::nullopt, std::nullopt}, false,
         "Caf\u00e9[cli] in /src/cafe @desk; | api desk live; cli desk live Caf\u00e9; web desk live;"},
    };
}

TEST(UndoRoundTrip, EveryUndoableActionIsTakenBackPromptly) {
    for (const auto& trip : roundTrips()) {
        SCOPED_TRACE(trip.what);
        World world;
        for (const auto& t : trip.before) world.send(t);
        world.finishCloses();
        const std::string start = world.text();
        const auto entries = world.undoIds();

        world.send(trip.action);
        const std::string after = world.text();
        if (!trip.after.empty()) {
            EXPECT_EQ(after, trip.after);
        }
        if (!trip.undoable) {
            EXPECT_EQ(world.undoIds(), entries) << "nothing recorded";
            continue;
        }
        ASSERT_EQ(world.undoIds().size(), entries.size() + 1) << "recorded";
        if (trip.showsAtOnce) {
            EXPECT_NE(after, start);
        }

        world.send(UndoClick{world.undoIds().back()});  // before any close has finished
        world.finishCloses();
        EXPECT_EQ(world.text(), start);
        EXPECT_EQ(world.undoIds(), entries);
    }
}

}  // namespace
}  // namespace brindlecove::testing
