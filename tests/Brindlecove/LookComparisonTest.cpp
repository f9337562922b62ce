// Every Look made twice over one changing world: once as the program makes it, by difference
// (stamps, kept orders, ledger parts handed on), and once from scratch, as the audited reload
// makes it. Each side is the composition root with its real storage on a data folder of its
// own, its real runtime, flows and dispatcher; only the processes, the terminals and the clock
// are stand-ins. Both folders get the same files with the same bytes and times, both sides the
// same triggers, and after each step both must show the same: every model's lists, the
// snapshot, the triggers the runtime sent (`Scanned` among them, or not), the files left in the
// data folder, the stored state, and what the audited Looks found the change signals had missed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <random>

#include "Brindlecove/Program.h"
#include "Brindlecove/StorageAccess.h"
#include "Brindlecove/Wiring.h"
#include "PlacesFeature/PlaceIDs.h"
#include "support/ManualExecutor.h"
#include "RuntimeSubsystem/Runtime.h"
#include "StorageSubsystem/FileStorage.h"
#include "support/ClosedFeatureFakes.h"
#include "support/ModelFakes.h"
#include "support/ScratchFolder.h"
#include "support/SessionsFeatureFakes.h"

namespace brindlecove::testing {
namespace {

namespace fs = std::filesystem;

constexpr double kStart = 1714600000;

// The live files read whole on every listing: no reading of the sweep handed on to the reload.
class ReadEveryTime final : public SessionSource {
public:
    explicit ReadEveryTime(std::unique_ptr<SessionSource> inner) : inner_(std::move(inner)) {}
    std::vector<Session> list() noexcept override { return inner_->list(); }
    SessionListing listing() noexcept override { return inner_->listing(); }
    SessionListing relisting() noexcept override { return inner_->listing(); }
    std::optional<Session> settle(const std::string& id, double now, const std::string& state,
                                  const std::optional<SessionStamp>& expected) noexcept override {
        return inner_->settle(id, now, state, expected);
    }
    void archive(const std::string& id, double now) noexcept override { inner_->archive(id, now); }
    void discard(const std::string& id) noexcept override { inner_->discard(id); }
    std::vector<Ending> endings(const std::vector<std::string>& ids) noexcept override {
        return inner_->endings(ids);
    }

private:
    std::unique_ptr<SessionSource> inner_;
};

// The program's storage on the data folder; from scratch, its live files read whole every time.
class SideStorage final : public AppStorage {
public:
    SideStorage(StorageAccess inner, bool fromScratch)
        : inner_(std::move(inner)), fromScratch_(fromScratch) {}
    void migrate() override { inner_.migrate(); }
    AppStores stores() override {
        AppStores stores = inner_.stores();
        if (fromScratch_) stores.live = std::make_unique<ReadEveryTime>(std::move(stores.live));
        return stores;
    }
    FileNames fileNames() override { return inner_.fileNames(); }
    std::function<OwnReaders()> ownReaders() override {
        if (!paths_) return {};
        return [paths = *paths_] { return StorageAccess::readersOf(paths); };
    }
    std::optional<Paths> paths_;  // where the safety net's check reads off the main thread
    void appendTrace(const std::string& line) override { inner_.appendTrace(line); }
    fs::path keptFolder() override { return inner_.keptFolder(); }
    fs::path logPage() override { return inner_.logPage(); }

private:
    StorageAccess inner_;
    bool fromScratch_;
};

// One program over its own data folder.
struct Side {
    Side(const SessionsClock& clock, bool fromScratch) : clock(clock), fromScratch(fromScratch) {
        fs::create_directories(paths.sessions());
        fs::create_directories(paths.history());
        probe->boot = kStart - 86400;
    }

    void launch() {
        storage = std::make_unique<SideStorage>(
            StorageAccess([this] {
                return std::make_unique<FileStorage>(FileStorage::migrate(
                    paths, {}, [](const std::string&) { return std::nullopt; }, clock));
            }),
            fromScratch);
        if (checksOffMain) storage->paths_ = paths;
        // No terminal host, nothing installed: nothing is ever opened or closed.
        app = std::make_unique<Wiring>(
            *storage,
            Wiring::Platform{.defaults = defaults,
                             .main = main,
                             .worker = worker,
                             .clock = clock,
                             .dialogs = dialogs,
                             .home = "/Users/dana",
                             .bundled = std::nullopt,
                             .probe = probe,
                             .models = models,
                             .runtime =
                                 [this](Sessions& sessions, std::function<void(AnyTrigger)> send) {
                                     return std::make_unique<Runtime>(sessions, [this, send](AnyTrigger t) {
                                         sent.push_back(std::string(t.traceName()) + " " + t.toJson().dump());
                                         send(std::move(t));
                                     });
                                 },
                             .fromScratch = fromScratch,
                             .checks = checksOffMain ? &checks : nullptr});
    }

    // The coalesced rebuilds and whatever else the turn queued.
    void settleQueues() {
        for (int i = 0; i < 10 && main.runPending() > 0; ++i) {
        }
    }

    // Every file of the data folder but the trace, the heartbeat, the log page and hidden names,
    // with its bytes ("<folder>" for a folder).
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> out;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(paths.root(), ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // Hidden names are the writes and archives under way, on threads of their own: one
            // may go while the folder is listed.
            const std::string name = it->path().lexically_relative(paths.root()).string();
            const bool folder = it->is_directory(ec);
            if (it->path().filename().string().front() == '.' || name.rfind("trace", 0) == 0 ||
                name == "heartbeat" || name == "sessions.html") {
                if (folder) it.disable_recursion_pending();
                continue;
            }
            if (folder) {
                out[name] = "<folder>";
                if (name.find(".json") != std::string::npos) it.disable_recursion_pending();
                continue;
            }
            std::ifstream in(it->path(), std::ios::binary);
            out[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return out;
    }

    // The trace's lines that tell what an audited reload found missing.
    std::vector<std::string> missedLines() const {
        std::vector<std::string> out;
        if (!fs::exists(paths.trace())) return out;
        for (const auto& entry : fs::recursive_directory_iterator(paths.trace())) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);)
                if (line.rfind("{\"missed\"", 0) == 0) out.push_back(line);
        }
        return out;
    }

    const SessionsClock& clock;
    const bool fromScratch;
    ScratchFolder scratch;
    Paths paths{scratch / "hud", scratch / "home"};
    UserDefaults defaults{scratch / "config", "app.brindlecoveapp"};
    ManualExecutor main{Queue::main};
    ManualExecutor worker{Queue::companion};
    // Where the safety net's check reads, when it reads off the main thread.
    bool checksOffMain = false;
    ManualExecutor checks{Queue::utility};
    HeadlessDialogs dialogs;
    std::shared_ptr<CountingProbe> probe = std::make_shared<CountingProbe>();
    CompanionService::Models models;
    std::unique_ptr<SideStorage> storage;
    std::unique_ptr<Wiring> app;
    std::vector<std::string> sent;  // the runtime's triggers since the last comparison
};

// The records and parts that differ, each record as both ledgers hold it.
std::string ledgerDifference(const Ledger& a, const Ledger& b) {
    const Missed differs = Missed::between(a, b);
    std::string out = ::testing::PrintToString(differs.parts);
    const Json one = a.toJson(), other = b.toJson();
    for (const std::string& id : differs.rows)
        out += "\n " + id + "\n  " + one["records"].value(id, Json()).dump() + "\n  " +
               other["records"].value(id, Json()).dump();
    for (const std::string& part : differs.parts)
        out += "\n " + part + "\n  " + one[part].dump() + "\n  " + other[part].dump();
    return out;
}

// The first difference between the two sides, or "".
std::string difference(Side& a, Side& b) {
    auto json = [](const auto& list) {
        Json out = Json::array();
        for (const auto& item : list) out.push_back(::testing::PrintToString(item));
        return out.dump(1);
    };
    const Wiring& x = *a.app;
    const Wiring& y = *b.app;
    if (a.sent != b.sent) return "the runtime's triggers\n" + json(a.sent) + "\n" + json(b.sent);
    if (x.sessions->sessions() != y.sessions->sessions()) return "the live sessions";
    if (x.sessions->rows() != y.sessions->rows()) return "the session rows";
    if (x.sessions->state() != y.sessions->state()) return "the sessions' state";
    if (x.sessions->presentWithoutRow() != y.sessions->presentWithoutRow()) return "the files without a row";
    auto entries = [](const Closed::List& list) {
        std::vector<std::string> out;
        for (const Ended& e : Closed::records(list))
            out.push_back(e.id() + " | " + e.title + (e.saved ? " | saved" : ""));
        return out;
    };
    if (recordsOf(x.closed->ended()) != recordsOf(y.closed->ended()))
        return "the closed list\n" + json(entries(x.closed->ended())) + "\n" +
               json(entries(y.closed->ended()));
    if (recordsOf(x.closed->visible()) != recordsOf(y.closed->visible()))
        return "the visible closed list\n" + json(entries(x.closed->visible())) + "\n" +
               json(entries(y.closed->visible()));
    if (x.closed->state() != y.closed->state()) return "the closed marks";
    if (x.closed->heldByProjects() != y.closed->heldByProjects()) return "the sessions projects hold";
    if (x.projects->projects() != y.projects->projects()) return "the projects";
    if (x.names->all() != y.names->all()) return "the names";
    if (x.places->state() != y.places->state()) return "the places' state";
    auto placeIds = [](const PlaceList& list) {
        std::vector<std::string> out;
        for (const auto& place : list) out.push_back(place->id.rawValue);
        return out;
    };
    if (placeIds(x.places->all()) != placeIds(y.places->all())) return "the places";
    if (x.vault->state() != y.vault->state()) return "the vault";
    if (!(x.core->snapshot() == y.core->snapshot()) || !(x.ledger == y.ledger))
        return "the snapshot: " + ledgerDifference(x.ledger, y.ledger);
    if (const Ledger projected = LedgerProjection::build(x.features()); !(x.ledger == projected))
        return "the ledger against a projection from scratch: " + ledgerDifference(x.ledger, projected);
    const auto filesA = a.files(), filesB = b.files();
    if (filesA != filesB) {
        std::string out = "the data folder";
        for (const auto& [name, bytes] : filesA)
            if (!filesB.count(name) || filesB.at(name) != bytes)
                out += "\n by difference: " + name + " " + bytes;
        for (const auto& [name, bytes] : filesB)
            if (!filesA.count(name) || filesA.at(name) != bytes)
                out += "\n from scratch: " + name + " " + bytes;
        return out;
    }
    if (a.missedLines() != b.missedLines())
        return "what the audited reloads found\n" + json(a.missedLines()) + "\n" + json(b.missedLines());
    return "";
}

// The world both sides look at, and the changes made to it.
struct World {
    // Both programs started, with the start's Look, on empty folders.
    explicit World(unsigned seed) : random(seed) {
        both([](Side& s) {
            s.launch();
            s.app->core->send(Look{Look::Why::start});
            s.settleQueues();
            s.sent.clear();
        });
    }

    SessionsClock clock{kStart};
    Side byDifference{clock, false}, fromScratch{clock, true};
    std::mt19937 random;
    std::deque<std::string> steps;  // the last steps taken, for the failure's message
    long tick = 0;                  // each file written gets a modification time of its own

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    bool chance(int in) { return pick(in) == 0; }
    std::string id() { return "5f0c2a9e-1b7d-4c3e-9a51-0d8e6f2b7c" + std::to_string(10 + pick(14)); }
    // Mostly a session the program shows (a row or a closed entry), else any.
    std::string shownId() {
        std::vector<std::string> shown;
        for (const Row& r : byDifference.app->sessions->rows()) shown.push_back(r.id());
        for (const Ended& e : Closed::records(byDifference.app->closed->ended())) shown.push_back(e.id());
        if (shown.empty() || chance(4)) return id();
        return shown[pick(static_cast<int>(shown.size()))];
    }
    // The id of a file in one of the folders (the other's a third of the time: a session that
    // ends, or is live again), else any; both as often.
    std::string fileId(bool live) {
        const Paths& paths = byDifference.paths;
        const fs::path folder = (pick(3) == 0) != live ? paths.sessions() : paths.history();
        std::vector<std::string> there;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 5 && name.front() != '.' && name.ends_with(".json"))
                there.push_back(name.substr(0, name.size() - 5));
        }
        std::sort(there.begin(), there.end());
        if (there.empty() || pick(2)) return id();
        return there[pick(static_cast<int>(there.size()))];
    }
    std::int32_t pid() { return 48210 + pick(8); }

    template <class F>
    void both(F&& f) {
        f(byDifference);
        f(fromScratch);
    }
    void log(std::string step) {
        steps.push_back(std::move(step));
        if (steps.size() > 12) steps.pop_front();
    }

    // A live file as the hooks write it: any state, with or without a process, a terminal, a
    // label, a transcript; sometimes cut short, or naming another session.
    std::string liveBytes(const std::string& sid) {
        if (chance(14)) return R"({"session_id":")" + sid + R"(","cwd":"/Users/dana/src/app","sta)";
        if (chance(20))
            return R"({"session_id":"someone-else","state":"working","since":1714600000,"started":1714599000})";
        static const char* states[] = {"working", "waiting", "done", "shell", "working", "done"};
        const std::string state = states[pick(6)];
        static const double ages[] = {2, 8, 40, 700, 3000, 4000};
        const double since = clock.t - ages[pick(6)];
        Json j{{"session_id", sid}, {"state", state}, {"since", since}, {"started", since - 100 - pick(900)}};
        if (!chance(5)) j["cwd"] = "/Users/dana/src/" + std::string(pick(2) ? "app" : "api");
        if (!chance(4)) {
            j["pid"] = pid();
            j["tty"] = "/dev/ttys00" + std::to_string(pick(8));
        }
        if (state == "waiting" && pick(2)) j["detail"] = "permission";
        if (chance(3)) j["label"] = "fix login " + std::to_string(pick(3));
        if (chance(3)) j["turn_started"] = since - 5;
        if (chance(3)) j["updated"] = since + 1.5;
        if (chance(6)) j["starting"] = true;
        if (chance(10)) j["replaces"] = id();
        if (chance(12)) {
            j["kind"] = "ambient";
            j["agent"] = "codex-app";
        } else {
            j["agent"] = pick(4) ? "claude" : "codex";
        }
        j["transcript"] = "/Users/dana/.claude/projects/-Users-dana-src-app/" + sid + ".jsonl";
        return j.dump();
    }

    // A history file as the hook or the archive step leaves it: equal and missing `ended`.
    std::string historyBytes(const std::string& sid) {
        if (chance(12)) return R"({"session_id":")" + sid + R"(","ended":)";
        if (chance(16)) return R"({"session_id":"a1b2c3d4-0004","ended":5})";
        static const char* reasons[] = {"process_gone", "clear", "prompt_input_exit", "logout", nullptr};
        static const double ended[] = {kStart - 4000, kStart - 900, kStart - 900, kStart + 30,
                                       kStart + 30.25};
        Json j{{"session_id", sid}};
        if (!chance(6)) j["ended"] = ended[pick(5)];
        if (const char* r = reasons[pick(5)]) j["end_reason"] = r;
        if (pick(2)) j["label"] = "api: migrate schema " + std::to_string(pick(3));
        if (pick(3)) j["cwd"] = "/Users/dana/src/" + std::string(pick(2) ? "app" : "api");
        if (chance(3)) j["agent"] = "codex";
        if (chance(3)) j["updated"] = kStart - 950;
        return j.dump();
    }

    // One file changed the same way in both folders: removed, a new file renamed over it, a
    // folder where it would be (unreadable), or rewritten in place under a time of its own.
    void changeFile(bool live) {
        const std::string sid = fileId(live);
        const std::string bytes = live ? liveBytes(sid) : historyBytes(sid);
        const int how = pick(6);
        const long at = static_cast<long>(clock.t) + (++tick % 50);
        const long nsec = (tick * 7919) % 1000000000;
        static const char* hows[] = {"removed",   "renamed over", "made a folder",
                                     "rewritten", "rewritten",    "rewritten"};
        log(std::string(live ? "live " : "history ") + sid + " " + hows[how] + ": " + bytes);
        both([&](Side& s) {
            const fs::path folder = live ? s.paths.sessions() : s.paths.history();
            const fs::path path = folder / (sid + ".json");
            std::error_code ec;
            if (fs::is_directory(path)) fs::remove_all(path, ec);
            const timespec times[2] = {{at, nsec}, {at, nsec}};
            switch (how) {
                case 0:
                    fs::remove(path, ec);
                    break;
                case 1: {
                    const fs::path tmp = folder / ".tmp-write";
                    std::ofstream(tmp, std::ios::binary | std::ios::trunc) << bytes;
                    ::utimensat(AT_FDCWD, tmp.c_str(), times, 0);
                    fs::rename(tmp, path);
                    break;
                }
                case 2:
                    fs::remove(path, ec);
                    fs::create_directories(path);
                    break;
                default: {
                    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                    ASSERT_GE(fd, 0);
                    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
                    ::futimens(fd, times);
                    ::close(fd);
                    break;
                }
            }
        });
    }

    // What the developer does in the window, sent to both sides.
    AnyTrigger userAction() {
        const std::string sid = shownId();
        static const char* projects[] = {"Work", "Side quest", "work"};
        const std::string project = projects[pick(3)];
        static const PlaceID places[] = {PlaceIDs::desk, PlaceIDs::drawer, PlaceIDs::cabinet, PlaceIDs::bin};
        switch (pick(17)) {
            case 0:
                return RenameSession{sid, pick(3) ? "Fix the build " + std::to_string(pick(3)) : ""};
            case 1:
                return AddToProject{sid, project};
            case 2:
                return RemoveFromProject{sid};
            case 3:
                return MoveSession{sid, places[pick(4)]};
            case 4:
                return IncinerateSession{sid};
            case 5:
                return FlagSession{sid};
            case 6:
                return ReopenClosed{{sid}};
            case 7:
                return PinProject{project, places[pick(3)], pick(2) == 0};
            case 8:
                return CreateProject{project, std::nullopt, std::nullopt};
            case 9:
                return ClearPlace{places[pick(4)]};
            case 10:
                return UndoClick{};  // the latest change taken back
            case 11:
                return RestoreIncinerated{sid,
                                          Agent::claude,
                                          std::string("/Users/dana/src/app"),
                                          places[pick(3)],
                                          pick(2) ? std::optional<std::string>(project) : std::nullopt,
                                          pick(2) == 0};
            case 12:
                return ReorderSession{sid, shownId(), pick(2) == 0};
            case 13:
                return DeleteProject{project};
            case 14:
                return DropSession{sid, pick(3) ? project : ""};
            case 15:
                return MoveGroup{pick(2) ? std::optional<std::string>(project) : std::nullopt,
                                 places[pick(4)], places[pick(4)]};
            default:
                return TabsScanned{
                    {TabTitle{"/dev/ttys00" + std::to_string(pick(8)), pick(2) ? "✳ claude" : "zsh"}},
                    "/dev/ttys00" + std::to_string(pick(8)),
                    pick(2) == 0};
        }
    }

    // One change of the world, or a trigger of the developer's.
    void change() {
        switch (pick(12)) {
            case 0:
            case 1:
            case 2:
                changeFile(true);
                break;
            case 3:
            case 4:
                changeFile(false);
                break;
            case 5: {  // a process ends, or its pid now names another process
                const std::int32_t p = pid();
                const bool reused = pick(3) == 0;
                log("process " + std::to_string(p) + (reused ? " reused" : " ends"));
                both([&](Side& s) {
                    if (reused)
                        s.probe->starts[p] = ProcessStart{s.probe->starts[p].token + 1, kStart - 3600};
                    else
                        s.probe->alive.erase(p);
                });
                break;
            }
            case 6: {  // a process runs, or a background shell under it
                const std::int32_t p = pid();
                const bool shell = pick(2);
                log("process " + std::to_string(p) + (shell ? " runs a shell" : " runs"));
                both([&](Side& s) {
                    s.probe->alive.insert(p);
                    s.probe->starts.try_emplace(p,
                                                ProcessStart{static_cast<std::uint64_t>(p), kStart - 7200});
                    if (shell)
                        s.probe->shells.insert(p);
                    else
                        s.probe->shells.erase(p);
                });
                break;
            }
            case 7: {
                static const double by[] = {1, 11, 3601};
                const double seconds = by[pick(3)];
                log("clock +" + std::to_string(static_cast<int>(seconds)) + " s");
                clock.t += seconds;
                break;
            }
            case 8:
            case 9: {
                const AnyTrigger action = userAction();
                log(std::string(action.traceName()) + " " + action.toJson().dump());
                both([&](Side& s) {
                    s.app->core->send(action);
                    s.settleQueues();
                });
                break;
            }
            default:
                log("nothing");
                break;
        }
    }

    void look() {
        static const Look::Why whys[] = {Look::Why::files, Look::Why::files,    Look::Why::process,
                                         Look::Why::names, Look::Why::scanning, Look::Why::wake,
                                         Look::Why::net};
        const Look::Why why = whys[pick(7)];
        log("Look " + std::string(lookWhy::text(why)));
        both([&](Side& s) {
            s.app->core->send(Look{why});
            s.settleQueues();
        });
    }

    std::string recent() const {
        std::string out;
        for (const std::string& s : steps) out += "\n  " + s;
        return out;
    }
};

unsigned firstSeed() {
    const char* given = std::getenv("BC_LOOK_SEED");
    return given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : 1;
}

TEST(LookComparison, EveryLookByDifferenceEqualsTheSameLookFromScratch) {
    const unsigned first = firstSeed();
    for (unsigned seed = first; seed < first + 5; ++seed) {
        World w(seed);
        for (int i = 0; i < 100; ++i) {
            // After the change (a trigger of the developer's settles by itself), then after the Look.
            for (bool looked : {false, true}) {
                if (looked)
                    w.look();
                else
                    w.change();
                const std::string differs = difference(w.byDifference, w.fromScratch);
                ASSERT_EQ(differs, "") << "seed " << seed << " (BC_LOOK_SEED=" << seed << "), step " << i
                                       << "; the last steps:" << w.recent();
                w.byDifference.sent.clear();
                w.fromScratch.sent.clear();
            }
        }
    }
}

// The safety net's check made off the main thread, over the program's own folder: a Look that
// settles a session reads what the HUD shows and is done; a drift is read twice, then checked and
// written as a miss.
TEST(LookComparison, TheSafetyNetsReadingOffTheMainThreadHoldsWhatIsShownAgainstTheFiles) {
    SessionsClock clock{kStart};
    Side side(clock, false);
    side.checksOffMain = true;
    side.probe->alive = {48210};
    auto write = [](const fs::path& path, const Json& j) { std::ofstream(path, std::ios::trunc) << j.dump(); };
    const std::string shell = "5f0c2a9e-1b7d-4c3e-9a51-0d8e6f2b7c10", ended = "5f0c2a9e-1b7d-4c3e-9a51-0d8e6f2b7c11";
    write(side.paths.history() / (ended + ".json"),
          Json{{"session_id", ended}, {"ended", kStart - 900}, {"label", "api: migrate schema 1"}});
    side.launch();
    side.app->core->send(Look{Look::Why::start});
    side.settleQueues();
    // A shell command's turn whose agent has no background child: the 60-s scan settles it.
    write(side.paths.sessions() / (shell + ".json"), Json{{"session_id", shell}, {"state", "shell"},
                                                            {"since", kStart - 700}, {"started", kStart - 800},
                                                            {"pid", 48210}, {"cwd", "/Users/dana/src/app"}});
    auto net = [&] {
        side.app->core->send(Look{Look::Why::net});
        side.settleQueues();
        EXPECT_EQ(side.checks.runPending(), 1u);
        side.settleQueues();
    };
    net();
    net();
    EXPECT_EQ(side.app->sessions->sessions().at(0).state, "done");
    EXPECT_EQ(side.main.delayedCount(), 0u) << "the reading showed what the HUD shows";
    EXPECT_TRUE(side.missedLines().empty());

    // Rewritten in place, the same size and times: the reload by difference keeps what it had.
    const fs::path path = side.paths.history() / (ended + ".json");
    struct stat was {};
    ASSERT_EQ(::stat(path.c_str(), &was), 0);
    write(path, Json{{"session_id", ended}, {"ended", kStart - 900}, {"label", "api: migrate schema 2"}});
    const timespec times[2] = {was.st_atim, was.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    net();
    EXPECT_TRUE(side.missedLines().empty()) << "not before a second reading";
    ASSERT_EQ(side.main.delayedCount(), 1u);
    side.main.advance(*side.main.nextDelay());
    EXPECT_EQ(side.checks.runPending(), 1u);
    side.settleQueues();
    ASSERT_EQ(side.missedLines().size(), 1u);
    EXPECT_NE(side.missedLines()[0].find(R"("rows":[")" + ended + R"("])"), std::string::npos)
        << side.missedLines()[0];
    EXPECT_EQ(side.app->core->snapshot()[ended]->title, "api: migrate schema 2") << "and shown again";
}

}  // namespace
}  // namespace brindlecove::testing
