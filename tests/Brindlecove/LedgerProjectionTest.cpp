#include "Brindlecove/LedgerProjection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "support/BrindlecoveFakes.h"

namespace brindlecove::testing {
namespace {

const PlaceID drawer{"drawer"};

std::string text(const SessionRecord& r) {
    return dumpJson(r.toJson());
}

// The four places as the projection must show them for the given filed records.
std::vector<PlaceInfo> placesFor(const Places& places, const std::vector<RecordList>& filed) {
    std::vector<PlaceInfo> out;
    for (std::size_t i = 0; i < places.all().size(); ++i) {
        const auto& p = *places.all()[i];
        out.push_back({p.id, p.title, p.emptyHint, p.bar(filed[i]), p.clearsInto()});
    }
    return out;
}

TEST(LedgerProjection, NothingAtAll_GivesEmptyListsAndTheFourPlaces) {
    AppHarness app;
    app.make();
    Ledger ledger = LedgerProjection::build(app.features());

    EXPECT_TRUE(ledger.records().empty());
    EXPECT_TRUE(ledger.order().empty());
    EXPECT_TRUE(ledger.history().empty());
    EXPECT_TRUE(ledger.projects().empty());
    EXPECT_TRUE(ledger.undo().empty());
    ASSERT_EQ(ledger.places().size(), 4u);
    std::vector<std::string> ids;
    for (const auto& p : ledger.places()) ids.push_back(p.id.rawValue);
    EXPECT_EQ(ids, (std::vector<std::string>{"desk", "drawer", "cabinet", "bin"}));
    EXPECT_EQ(ledger.places(), placesFor(*app.places, {{}, {}, {}, {}}));
}

// A live session with every field the projection copies.
Session fullSession() {
    Session s = makeSession("s1", "waiting", 1500, 1400);
    s.cwd = "/work/app";
    s.tty = "/dev/ttys003";
    s.pid = 42;
    s.detail = "permission";
    s.turn_started = 1450;
    s.label = "fix the build";
    s.kind = "Ambient";  // not "ambient": case matters
    s.agent_ = "codex";
    return s;
}

struct Fixture : ::testing::Test {
    AppHarness app;

    void SetUp() override {
        // s1 ended once and is live again: its history entry is read before its file is back.
        Ended s1Ended = endedRecord("s1", 1300);
        Ended closedOnly = endedRecord("c1", std::nullopt);
        closedOnly.agent_ = "codex-app";
        closedOnly.cwd = "/work/old";
        Ended hidden = endedRecord("c2", 1200);
        app.history.files = {s1Ended, closedOnly, hidden};
        app.closedStore.stored.saved = {"s1", "c1"};
        app.closedStore.stored.hidden = {"c2"};

        Session ambient = makeSession("s2", "done", 1600, 1000);
        ambient.kind = "ambient";
        ambient.pid = 0;
        ambient.agent_ = "Codex";  // not an agent's raw value: claude
        app.live.files = {};
        app.sessionsStore.stored.order = {"s1", "d1", "s2"};
        app.sessionsStore.stored.flagged = {"s1", "d1"};
        Ending d1;
        d1.id = "d1";
        d1.ended = 1250;
        d1.cwd = "/work/d";
        d1.agent = Agent::codex;
        app.live.history = {d1};
        app.nameStore.stored = {{"s1", "Named one"}, {"c1", "Old name"}};
        app.projectStore.stored = projectList("P[s1,c1]@/work{desk}; Empty[]");
        app.vaultStore.stored.kept["d1"] = Kept{"/t/d1.jsonl", 1};
        ForeverEntry kept;
        kept.id = "c1";
        app.shelf.entries = {kept};
        app.placesStore.stored.set(drawer, {"s2"});
        app.placesStore.stored.seeded = true;
        app.make();

        app.live.files = {fullSession(), ambient};
        app.sessions->reload();
        app.sessions->toggleFlag(*live("s1"));
    }

    const Session* live(const std::string& id) const {
        for (const auto& s : app.sessions->sessions())
            if (s.session_id == id) return &s;
        return nullptr;
    }
    std::vector<std::string> rowIds() const {
        std::vector<std::string> out;
        for (const auto& r : app.sessions->rows()) out.push_back(r.id());
        return out;
    }
};

TEST_F(Fixture, RowsThenClosedOnlyEntries_EachFieldFromItsSource) {
    Ledger ledger = LedgerProjection::build(app.features());

    EXPECT_EQ(ledger.order(), rowIds());
    EXPECT_EQ(ledger.order().size(), 3u);
    EXPECT_EQ(ledger.history(), (std::vector<std::string>{"s1", "c2", "c1"})) << "newest first";
    ASSERT_EQ(ledger.records().size(), 5u);

    SessionRecord s1;
    s1.id = "s1";
    s1.agent = Agent::codex;
    s1.cwd = "/work/app";
    s1.title = live("s1")->title;
    s1.name = "Named one";
    s1.place = PlaceID::desk;
    s1.project = "P";
    s1.life = Life::live([&] {
        Live l{"waiting", "permission", 1500, 1450};
        l.unread = live("s1")->unread;
        l.closable = true;
        return l;
    }());
    s1.flagged = true;
    s1.closed = ClosedMark{true, true};
    EXPECT_EQ(text(ledger.records().at("s1")), text(s1));

    const SessionRecord& d1 = ledger.records().at("d1");
    EXPECT_EQ(d1.agent, Agent::codex);
    EXPECT_EQ(d1.cwd, "/work/d");
    EXPECT_EQ(d1.place, PlaceID::desk);
    ASSERT_NE(d1.dormant(), nullptr);
    EXPECT_EQ(d1.dormant()->at, 1250);
    EXPECT_FALSE(d1.flagged) << "a dormant row is never flagged";
    EXPECT_TRUE(d1.archived);
    EXPECT_FALSE(d1.closed);

    const SessionRecord& s2 = ledger.records().at("s2");
    EXPECT_EQ(s2.agent, Agent::claude);
    EXPECT_EQ(s2.place, drawer);
    ASSERT_NE(s2.life.live(), nullptr);
    EXPECT_TRUE(s2.life.live()->ambient);
    EXPECT_FALSE(s2.life.live()->closable) << "pid 0";
    EXPECT_TRUE(s2.life.live()->outsideTerminal);

    SessionRecord c1;
    c1.id = "c1";
    c1.agent = Agent::codexApp;
    c1.cwd = "/work/old";
    c1.title = app.closed->ended()[2]->title;
    c1.name = "Old name";
    c1.project = "P";
    c1.life = Life::ended(0);
    c1.closed = ClosedMark{true, true};
    c1.keptForever = true;
    EXPECT_EQ(text(ledger.records().at("c1")), text(c1));

    const SessionRecord& c2 = ledger.records().at("c2");
    EXPECT_FALSE(c2.place);
    EXPECT_EQ(c2.closed, (ClosedMark{false, false})) << "hidden: marked, not shown";
}

TEST_F(Fixture, AmbientNeedsTheExactKindAndClosableAPositivePid) {
    Ledger ledger = LedgerProjection::build(app.features());
    const Live* s1 = ledger.records().at("s1").life.live();
    ASSERT_NE(s1, nullptr);
    EXPECT_FALSE(s1->ambient) << "\"Ambient\"";
    EXPECT_TRUE(s1->closable);
    EXPECT_FALSE(s1->outsideTerminal);

    Session negative = makeSession("s3");
    negative.pid = -5;
    Session none = makeSession("s4");
    app.live.files = {negative, none};
    app.sessions->reload();
    ledger = LedgerProjection::build(app.features());
    EXPECT_FALSE(ledger.records().at("s3").life.live()->closable);
    EXPECT_FALSE(ledger.records().at("s4").life.live()->closable);
}

TEST_F(Fixture, ProjectsPlacesAndUndoAsTheFeaturesListThem) {
    app.undo.remember("Moved", true, {});
    Ledger ledger = LedgerProjection::build(app.features());

    ASSERT_EQ(ledger.projects().size(), 2u);
    EXPECT_EQ(ledger.projects()[0], (ProjectRecord{"P", {"s1", "c1"}, "/work", {PlaceID::desk}}));
    EXPECT_EQ(ledger.projects()[1], (ProjectRecord{"Empty", {}, std::nullopt, {}}));
    EXPECT_EQ(ledger.undo(), app.undo.entries());

    // Each place's bar is asked for the records filed there, in list order; closed-only
    // records have no place and are never among them.
    const auto& r = ledger.records();
    EXPECT_EQ(ledger.places(), placesFor(*app.places, {{r.at("s1"), r.at("d1")}, {r.at("s2")}, {}, {}}));
}

TEST_F(Fixture, BinBarCountsOnlyTheRowsFiledThere) {
    app.places->put("d1", PlaceID::bin);
    app.places->put("c1", PlaceID::bin);  // not a row: never counted
    Ledger ledger = LedgerProjection::build(app.features());
    const PlaceInfo& bin = ledger.places()[3];
    ASSERT_TRUE(bin.bar);
    EXPECT_EQ(bin.bar->note, "1 ended");
}

// The history folder holds one file per id, so the closed list holds one entry per id: of two
// records a source gives for one id, the later is the entry, and the ledger has it once.
TEST(LedgerProjection, RepeatedClosedId_TheLaterRecordIsTheOneEntry) {
    AppHarness app;
    Ended first = endedRecord("c9", 2000);
    first.label = "first";
    Ended second = endedRecord("c9", 1000);
    second.label = "second";
    app.history.files = {first, second};
    app.make();
    ASSERT_EQ(app.closed->ended().size(), 1u);
    EXPECT_EQ(app.closed->ended()[0]->label, "second");

    Ledger ledger = LedgerProjection::build(app.features());
    EXPECT_EQ(ledger.history(), (std::vector<std::string>{"c9"}));
    ASSERT_EQ(ledger.records().size(), 1u);
    const SessionRecord& c9 = ledger.records().at("c9");
    EXPECT_EQ(c9.title, app.closed->ended()[0]->title);
    EXPECT_EQ(c9.closed, (ClosedMark{app.closed->ended()[0]->saved, true}));
}

// The projection kept from build to build, brought up to date by difference, against one made
// from scratch after every change: history files added, rewritten and removed (equal and missing
// end times, ids that are not their own canonical key), names, project members and pins, vault
// releases, marks, entries taken off, and closed entries that become rows and end again. Enough
// entries for the records part to be held in several runs.
TEST(LedgerProjection, KeptBuildsByDifferenceEqualBuildsFromScratch) {
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
        std::vector<std::string> ids;
        for (int i = 0; i < 700; ++i) ids.push_back("e" + std::to_string(1000 + i));
        ids.push_back("\xe2\x84\xaa" "elvin");  // KELVIN SIGN: its canonical key is "Kelvin"
        ids.push_back("Kelvin");
        ids.push_back("caf\x65\xcc\x81");  // "e" + COMBINING ACUTE ACCENT
        auto endedAt = [&]() -> std::optional<double> {
            const std::size_t kind = pick(10);
            if (kind == 0) return std::nullopt;
            if (kind < 4) return 1000.0;  // many equal times
            return 1000.0 + static_cast<double>(pick(5000));
        };

        AppHarness app;
        for (std::size_t i = 0; i < ids.size(); i += 2) app.history.files.push_back(endedRecord(ids[i], endedAt()));
        app.nameStore.stored = {{ids[4], "Four"}, {ids[10], "Ten"}};
        app.projectStore.stored = projectList("P[e1000,e1002,Kelvin]{desk}; Q[e1004]");
        app.vaultStore.stored.kept[ids[6]] = Kept{"/t/6.jsonl", 1};
        app.vaultStore.stored.kept[ids[8]] = Kept{"/t/8.jsonl", 1};
        ForeverEntry shelved;
        shelved.id = ids[12];
        app.shelf.entries = {shelved};
        app.make();

        LedgerProjection::Kept kept;
        std::vector<ScopedConnection> following;
        for (WillChange* change : {&app.closed->willChange, &app.projects->willChange, &app.names->willChange,
                                   &app.vault->willChange, &app.forever->willChange})
            following.push_back(change->subscribe([&] { kept.stale(); }));

        for (int step = 0; step < 150; ++step) {
            // One step in four on the three ids that differ from their canonical keys or share one.
            const std::string& id = pick(4) ? ids[pick(ids.size())] : ids[ids.size() - 1 - pick(3)];
            const std::size_t what = pick(11);
            std::string done;
            if (what <= 2) {
                // A history file written (new, or rewritten with other contents).
                Ended e = endedRecord(id, endedAt());
                if (pick(2)) e.label = "label " + std::to_string(step);
                if (pick(3) == 0) e.cwd = "/work/" + std::to_string(pick(3));
                if (pick(4) == 0) e.agent_ = "codex";
                std::erase_if(app.history.files, [&](const Ended& f) { return f.id() == id; });
                app.history.files.push_back(e);
                app.closed->reload();
                done = "write " + id;
            } else if (what == 3) {
                std::erase_if(app.history.files, [&](const Ended& f) { return f.id() == id; });
                app.closed->reload();
                done = "remove " + id;
            } else if (what == 4) {
                app.names->rename(id, pick(3) ? "name " + std::to_string(step) : "");
                if (pick(2)) app.closed->reload();  // the closed titles follow on the next reload
                done = "rename " + id;
            } else if (what == 5) {
                const char* project = pick(2) ? "P" : "Q";
                if (pick(3)) app.projects->add(id, project);
                else app.projects->remove(id);
                done = "member " + id;
            } else if (what == 6) {
                app.projects->pin(pick(2) ? "P" : "Q", PlaceID::desk, pick(2) == 0);
                done = "pin";
            } else if (what == 7) {
                app.vault->release(ids[6 + 2 * pick(2)]);
                done = "release";
            } else if (what == 8) {
                if (pick(2)) app.closed->markSaved(id);
                else app.closed->markDiscarded(id);
                app.closed->reload();
                done = "mark " + id;
            } else if (what == 9) {
                for (const Ended& e : Closed::records(app.closed->ended())) {
                    if (e.id() != id) continue;
                    app.closed->purge(id);
                    app.closed->reload();
                    break;
                }
                done = "purge " + id;
            } else {
                // Live again, or ended again: a row comes and goes; or one takes another's place
                // (as many rows as before, other ids).
                auto& files = app.live.files;
                auto it = std::find_if(files.begin(), files.end(), [&](const Session& s) { return s.session_id == id; });
                if (it == files.end()) {
                    if (!files.empty() && pick(2)) files.erase(files.begin() + static_cast<long>(pick(files.size())));
                    files.push_back(makeSession(id, "working", 2000 + step));
                } else {
                    files.erase(it);
                }
                app.sessions->reload();
                app.closed->reload();
                done = "row " + id;
            }
            const Ledger byDifference = LedgerProjection::build(app.features(), &kept);
            const Ledger fromScratch = LedgerProjection::build(app.features());
            ASSERT_EQ(byDifference.records().merged(), fromScratch.records().merged())
                << "seed " << seed << " step " << step << ": " << done;
            ASSERT_EQ(byDifference, fromScratch) << "seed " << seed << " step " << step << ": " << done;
        }
    }
}

// A change of one closed entry makes one run of the records part anew and shares the others; a
// pin, which changes no member, and a change of the rows alone share the whole part.
TEST(LedgerProjection, OneChangedEntryMakesOneRunAnew) {
    AppHarness app;
    for (int i = 0; i < 1000; ++i) app.history.files.push_back(endedRecord("e" + std::to_string(1000 + i), 1000 + i));
    app.projectStore.stored = projectList("P[e1500]");
    app.make();
    LedgerProjection::Kept kept;
    std::vector<ScopedConnection> following;
    for (WillChange* change : {&app.closed->willChange, &app.projects->willChange, &app.names->willChange})
        following.push_back(change->subscribe([&] { kept.stale(); }));
    auto closedOnly = [&] { return LedgerProjection::build(app.features(), &kept).records().closedOnly(); };
    const auto before = closedOnly();
    ASSERT_GT(before->runs().size(), 2u);

    app.history.files[700].label = "rewritten";
    app.closed->reload();
    const auto changed = closedOnly();
    std::size_t fresh = 0;
    for (const auto& run : changed->runs())
        fresh += std::find(before->runs().begin(), before->runs().end(), run) == before->runs().end() ? 1 : 0;
    EXPECT_EQ(fresh, 1u);
    EXPECT_EQ(changed->find("e1700")->second.title, "rewritten");

    app.projects->pin("P", PlaceID::desk, true);
    EXPECT_EQ(closedOnly(), changed) << "a pin changes no record";
    app.live.files.push_back(makeSession("s1"));
    app.sessions->reload();
    EXPECT_EQ(closedOnly(), changed) << "a new row that was no closed entry changes no closed record";

    app.names->rename("e1500", "Named");
    const auto renamed = closedOnly();
    EXPECT_NE(renamed, changed);
    EXPECT_EQ(renamed->find("e1500")->second.name, "Named");
    EXPECT_EQ(LedgerProjection::build(app.features(), &kept), LedgerProjection::build(app.features()));
}

// The rows turn into as many other sessions, one of them a closed entry, with nothing the closed
// parts follow announcing a change: its record moves from the closed entries' part to the rows'.
TEST(LedgerProjection, AsManyRowsOfOtherIdsMoveAClosedEntryIntoTheRows) {
    AppHarness app;
    app.history.files = {endedRecord("e1", 1000), endedRecord("e2", 1001)};
    app.live.files = {makeSession("s1")};
    app.make();
    LedgerProjection::Kept kept;
    std::vector<ScopedConnection> following;
    for (WillChange* change : {&app.closed->willChange, &app.projects->willChange, &app.names->willChange})
        following.push_back(change->subscribe([&] { kept.stale(); }));
    LedgerProjection::build(app.features(), &kept);

    app.live.files = {makeSession("e1")};
    app.sessions->reload();
    const Ledger byDifference = LedgerProjection::build(app.features(), &kept);
    const Ledger fromScratch = LedgerProjection::build(app.features());
    EXPECT_EQ(byDifference.records().closedOnly()->count("e1"), 0u);
    EXPECT_EQ(byDifference, fromScratch);
}

}  // namespace
}  // namespace brindlecove::testing
