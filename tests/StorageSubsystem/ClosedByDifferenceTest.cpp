// The closed list's reload by difference against the same reload from scratch, over real
// history folders changed at random: both must publish the same lists, keep the same marks
// and leave the same files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

#include "ClosedFeature/Closed.h"
#include "FileAdapter/JsonFile.h"
#include "Kernel/Config.h"
#include "StorageSubsystem/SessionFiles.h"
#include "StorageTestFolder.h"
#include "support/ClosedFeatureFakes.h"

namespace brindlecove {
namespace {

namespace fs = std::filesystem;
using testing::StorageTestFolder;

// One closed model over a real history folder, with the sessions and names models under it.
struct Side {
    explicit Side(const testing::SessionsClock& clock) : clock(clock) {}

    StorageTestFolder dir;
    ParsedFiles cache;
    HistoryFiles history{Paths(dir.path(), "/home/u"), cache};
    testing::CallLog log;
    testing::LoggingClosedStore closedStore{log};
    testing::RecordingReopener reopener{log};
    testing::FakeSessionSource sessionSource;
    testing::CountingProbe probe;
    testing::RecordingTerminal terminal;
    testing::MemorySessionsStateStore sessionsStore;
    testing::MemoryNameStore nameStore;
    const testing::SessionsClock& clock;
    std::unique_ptr<Names> names;
    std::unique_ptr<Sessions> sessions;
    std::unique_ptr<Closed> closed;

    void make() {
        fs::create_directories(dir / "history");
        names = std::make_unique<Names>(nameStore);
        sessions = std::make_unique<Sessions>(sessionSource, probe, terminal, sessionsStore, *names, clock);
        closed = std::make_unique<Closed>(history, closedStore, reopener, *sessions, *names, "/home/u", clock);
    }
    fs::path file(const std::string& name) const { return dir / ("history/" + name); }
};

// The same change made on both sides.
struct World {
    testing::SessionsClock clock{1714600000};
    Side byDifference{clock}, fromScratch{clock};
    std::mt19937 random;
    long mtime = 1714000000;

    explicit World(unsigned seed) : random(seed) {
        byDifference.make();
        fromScratch.make();
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    std::string id() { return "s" + std::to_string(pick(24)); }

    template <class F>
    void both(F&& f) {
        f(byDifference);
        f(fromScratch);
    }

    // Bytes of a history file: a record, one for another id, or text that does not decode.
    std::string bytesFor(const std::string& id) {
        switch (pick(12)) {
            case 0: return "{\"session_id\":\"" + id + "\",\"ended\":";  // cut short
            case 1: return "{\"session_id\":\"other\",\"ended\":5}";      // names another id
            default: break;
        }
        static const char* reasons[] = {"process_gone", "clear", "prompt_input_exit", nullptr};
        static const double times[] = {100, 200, 200, 300, 300.5};
        Json j{{"session_id", id}};
        if (pick(6)) j["ended"] = times[pick(5)];  // equal and missing times
        if (const char* r = reasons[pick(4)]) j["end_reason"] = r;
        if (pick(2)) j["label"] = "task " + std::to_string(pick(3));
        if (pick(2)) j["cwd"] = "/home/u/p" + std::to_string(pick(3));
        return j.dump();
    }

    // Each file change is written on both sides with the same bytes; an in-place rewrite keeps
    // the inode and gets a modification time of its own, as a later write would.
    void changeFile() {
        const std::string name = id() + ".json";
        const std::string bytes = bytesFor(name.substr(0, name.size() - 5));
        const int how = pick(5);
        const long at = ++mtime;
        both([&](Side& s) {
            const fs::path path = s.file(name);
            switch (how) {
                case 0: fs::remove(path); break;
                case 1: {  // a new file renamed over the old one
                    const fs::path tmp = s.dir / "history/.tmp";
                    s.dir.write("history/.tmp", bytes);
                    if (fs::is_directory(path)) fs::remove(path);
                    fs::rename(tmp, path);
                    break;
                }
                case 2:  // an unreadable name: a folder where a file would be
                    fs::remove(path);
                    fs::create_directories(path);
                    break;
                default: {  // rewritten in place
                    if (fs::is_directory(path)) fs::remove(path);
                    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                    ASSERT_GE(fd, 0);
                    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
                    const timespec times[2] = {{at, 0}, {at, 123456789}};
                    ::futimens(fd, times);
                    ::close(fd);
                    break;
                }
            }
        });
    }

    int last = -1;
    void step() {
        switch (last = pick(13)) {
            case 0:
            case 1:
            case 2:
            case 3: changeFile(); break;
            case 4: {  // a session live again, or gone, with a title to remember
                const std::string sid = id();
                const bool add = pick(2);
                const std::string label = "live " + std::to_string(pick(3));
                both([&](Side& s) {
                    std::erase_if(s.sessionSource.files, [&](const Session& x) { return x.id() == sid; });
                    if (add) {
                        Session live = testing::makeSession(sid);
                        live.label = label;
                        s.sessionSource.files.push_back(live);
                    }
                    s.sessions->reload();
                });
                break;
            }
            case 5: {  // what the projects hold
                ClosedState::Ids held;
                for (int i = pick(5); i > 0; --i) held.insert(id());
                both([&](Side& s) { s.closed->hold(held); });
                break;
            }
            case 6: {
                const std::string sid = id();
                const std::string name = pick(3) ? "name " + std::to_string(pick(3)) : "";
                both([&](Side& s) { s.names->rename(sid, name); });
                break;
            }
            case 7: {
                const std::string sid = id();
                const int mark = pick(4);
                both([&](Side& s) {
                    if (mark == 0) s.closed->markSaved(sid);
                    if (mark == 1) s.closed->markDiscarded(sid);
                    if (mark == 2) s.closed->undiscard(sid);
                    if (mark == 3) s.closed->release(sid);
                });
                break;
            }
            case 8: {  // reopened, through the model's own reload
                const std::string sid = id();
                both([&](Side& s) {
                    for (const Ended& e : Closed::records(s.closed->ended())) {
                        if (e.id() != sid) continue;
                        const Ended entry = e;
                        s.closed->reopen({entry});
                        break;
                    }
                });
                break;
            }
            case 10: {  // many files at once: the list is made anew rather than moved entry by entry
                const bool add = !fs::exists(byDifference.file("b0.json"));
                for (int i = 0; i < 70; ++i) {
                    const std::string name = "b" + std::to_string(i);
                    const std::string bytes = bytesFor(name);
                    both([&](Side& s) {
                        if (add) s.dir.write("history/" + name + ".json", bytes);
                        else fs::remove(s.file(name + ".json"));
                    });
                }
                break;
            }
            case 9: clock.t += pick(2) ? 11 : Config::Sessions::reopenLapse + 1; break;
            case 11: {  // one live session gone and another live in its place: as many as before
                const std::string sid = id();
                both([&](Side& s) {
                    auto& files = s.sessionSource.files;
                    if (files.empty() || std::any_of(files.begin(), files.end(), [&](const Session& x) { return x.id() == sid; }))
                        return;
                    files.front() = testing::makeSession(sid);
                    s.sessions->reload();
                });
                break;
            }
            default: break;  // nothing changed
        }
    }
};

std::vector<std::string> titles(const std::vector<Ended>& list) {
    std::vector<std::string> out;
    for (const Ended& e : list) out.push_back(e.id() + " " + e.title + (e.saved ? " saved" : ""));
    return out;
}

TEST(ClosedByDifference, EveryReloadEqualsTheSameReloadFromScratch) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        World w(seed);
        for (int i = 0; i < 150; ++i) {
            w.step();
            w.byDifference.closed->reload();
            w.fromScratch.closed->reloadAfresh();
            const Closed& a = *w.byDifference.closed;
            const Closed& b = *w.fromScratch.closed;
            const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(i) + " kind " + std::to_string(w.last);
            ASSERT_EQ(testing::recordsOf(a.ended()), testing::recordsOf(b.ended())) << where << "\n"
                                            << ::testing::PrintToString(titles(testing::recordsOf(a.ended()))) << "\n"
                                            << ::testing::PrintToString(titles(testing::recordsOf(b.ended())));
            ASSERT_EQ(testing::recordsOf(a.visible()), testing::recordsOf(b.visible())) << where;
            ASSERT_EQ(a.state(), b.state()) << where;
            ASSERT_EQ(w.byDifference.closedStore.stored, w.fromScratch.closedStore.stored) << where;
            ASSERT_EQ(StorageTestFolder::names(w.byDifference.dir / "history"),
                      StorageTestFolder::names(w.fromScratch.dir / "history"))
                << where;
            ASSERT_EQ(w.byDifference.reopener.resumed.size(), w.fromScratch.reopener.resumed.size()) << where;
        }
    }
}

// Unchanged inputs publish nothing; one changed file is read alone and moves its entry only.
TEST(ClosedByDifference, ReadsOnlyWhatChangedAndAnnouncesOnlyAChange) {
    testing::SessionsClock clock{1714600000};
    Side side(clock);
    side.make();
    side.dir.write("history/a.json", R"({"session_id":"a","ended":300})");
    side.dir.write("history/b.json", R"({"session_id":"b","ended":200})");
    side.dir.write("history/c.json", R"({"session_id":"c","ended":100})");
    int announced = 0;
    side.closed->willChange.connect([&] { ++announced; });
    side.closed->reload();
    EXPECT_EQ(testing::endedIds(side.closed->ended()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(announced, 2);

    side.closed->reload();
    EXPECT_EQ(announced, 2);

    // The same bytes under a new modification time are read again, and say nothing new.
    const timespec later[2] = {{0, UTIME_OMIT}, {1714000000, 5}};
    ::utimensat(AT_FDCWD, side.file("b.json").c_str(), later, 0);
    side.closed->reload();
    EXPECT_EQ(announced, 2);

    side.dir.write("history/c.json", R"({"session_id":"c","ended":400})");
    side.closed->reload();
    EXPECT_EQ(testing::endedIds(side.closed->ended()), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(announced, 4);

    fs::remove(side.file("a.json"));
    side.closed->reload();
    EXPECT_EQ(testing::endedIds(side.closed->visible()), (std::vector<std::string>{"c", "b"}));
}

}  // namespace
}  // namespace brindlecove
