#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

#include "Core/Ledger.h"
#include "Core/Snapshot.h"

namespace brindlecove {
namespace {

SessionRecord record(std::string id, std::string title, bool keptForever = false) {
    SessionRecord r;
    r.id = std::move(id);
    r.title = std::move(title);
    r.place = PlaceID::desk;
    r.life = Life::live(Live{"working", std::nullopt, 100, std::nullopt, false, false, true, false});
    r.keptForever = keptForever;
    return r;
}

PlaceInfo bin() {
    BarInfo bar{"2 ended", std::string("Empty Bin"), BarInfo::Confirm{"Empty", "Delete them for good?"}};
    return PlaceInfo{PlaceID::bin, "Bin", "Nothing in the bin", bar, std::nullopt};
}

Ledger sample() {
    return Ledger({record("a", "first"), record("b", "second")}, {"a", "b"}, {"b"},
                  {ProjectRecord{"Alpha", {"a"}, std::string("/work/alpha"), {PlaceID::desk}}},
                  {PlaceInfo{PlaceID::desk, "Desk", "No sessions", std::nullopt, PlaceID("drawer")}, bin()},
                  {UndoEntry{1, "Moved first", true, {StoredTrigger{"MoveSession", R"({"a":1})"}}}});
}

TEST(Ledger, EmptyLedgersGiveEqualEmptySnapshots) {
    Ledger a, b;
    Snapshot sa(a), sb(b);
    EXPECT_TRUE(sa.records().empty());
    EXPECT_TRUE(sa.order().empty() && sa.history().empty() && sa.projects().empty());
    EXPECT_TRUE(sa.places().empty() && sa.undo().empty());
    EXPECT_EQ(sa, sb);
    EXPECT_EQ(sa, Snapshot());
}

TEST(Ledger, LaterRecordWithTheSameIdWins) {
    Ledger l({record("a", "old"), record("b", "other"), record("a", "new")}, {"a"}, {}, {}, {}, {});
    ASSERT_EQ(l.records().size(), 2u);
    EXPECT_EQ(l.records().at("a").title, "new");
}

// The records in two parts read as one map in id order; a row's record wins over a closed
// entry's of the same id.
TEST(RecordSet, TwoPartsReadAsOneMapInIdOrder) {
    auto map = [](std::vector<SessionRecord> list) {
        return std::make_shared<const LedgerParts::Records>(Ledger::keyed(std::move(list)));
    };
    const RecordSet set(map({record("b", "row b"), record("d", "row d")}),
                        map({record("a", "closed a"), record("c", "closed c"), record("d", "closed d"),
                             record("e", "closed e")}));
    std::vector<std::string> walked;
    for (const auto& [id, r] : set) walked.push_back(id + "=" + r.title);
    EXPECT_EQ(walked, (std::vector<std::string>{"a=closed a", "b=row b", "c=closed c", "d=row d", "e=closed e"}));
    EXPECT_EQ(set.size(), 5u);
    for (const char* id : {"a", "b", "c", "d", "e"}) {
        auto it = set.find(id);
        ASSERT_NE(it, set.end()) << id;
        EXPECT_EQ(it->first, id);
        // Walking on from a record found gives the rest in order.
        std::vector<std::string> rest;
        for (; it != set.end(); ++it) rest.push_back(it->first);
        EXPECT_EQ(rest.size(), static_cast<std::size_t>('e' - id[0] + 1)) << id;
    }
    EXPECT_EQ(set.find("x"), set.end());
    EXPECT_EQ(set.count("x"), 0u);
    EXPECT_EQ(set.at("d").title, "row d");
    EXPECT_THROW((void)set.at("x"), std::out_of_range);
    EXPECT_EQ(set.merged().size(), 5u);
    EXPECT_TRUE(RecordSet().empty());
}

// Two sets are equal when they hold the same records, however they are split; a part shared
// with the other set is not compared.
TEST(RecordSet, EqualWhenTheRecordsAreTheSameHoweverSplit) {
    auto map = [](std::vector<SessionRecord> list) {
        return std::make_shared<const LedgerParts::Records>(Ledger::keyed(std::move(list)));
    };
    const auto closed = map({record("a", "closed a"), record("c", "closed c")});
    const RecordSet one(map({record("b", "row b")}), closed);
    EXPECT_EQ(one, RecordSet(map({record("b", "row b")}), closed));
    EXPECT_NE(one, RecordSet(map({record("b", "row b2")}), closed));
    EXPECT_EQ(one, RecordSet(one.merged()));
    EXPECT_EQ(one, RecordSet(map({record("a", "closed a"), record("b", "row b")}), map({record("c", "closed c")})));
    EXPECT_NE(one, RecordSet(map({record("b", "row b")}), map({record("a", "closed a")})));
    EXPECT_NE(one, RecordSet(map({record("b", "row b")}), map({record("a", "closed a"), record("c", "other")})));
    EXPECT_TRUE(one.sharesAll(RecordSet(one.rows(), one.closedOnly())));
    EXPECT_FALSE(one.sharesAll(RecordSet(one.merged())));
}

// Random batches of changes made both to runs of records and to one plain map: the runs read as
// the map (walked, found, bounded), no run is empty or past twice the cut, every run no change
// fell in is the very same run, and sets cut differently compare by their records.
TEST(RecordShards, ChangedByBatchesReadAsOneMapAndShareWhatNoChangeTouched) {
    std::mt19937 random(7);
    auto idOf = [](int n) {
        char text[16];
        std::snprintf(text, sizeof text, "id%05d", n);
        return std::string(text);
    };
    RecordShards::Records model;
    RecordShards shards;
    for (int round = 0; round < 60; ++round) {
        // Mostly small batches; now and then one that fills or empties whole runs.
        const int size = round % 10 == 3 ? 400 : static_cast<int>(random() % 6) + 1;
        std::map<std::string, std::optional<SessionRecord>> batch;
        for (int i = 0; i < size; ++i) {
            const std::string id = idOf(static_cast<int>(random() % 2000));
            if (random() % 4 == 0) batch[id] = std::nullopt;
            else batch[id] = record(id, "title " + std::to_string(round));
        }
        std::vector<RecordShards::Change> changes(batch.begin(), batch.end());
        const RecordShards before = shards;
        shards = before.with(changes);
        for (const auto& [id, r] : batch) {
            if (r) model.insert_or_assign(id, *r);
            else model.erase(id);
        }

        ASSERT_EQ(shards.size(), model.size());
        ASSERT_TRUE(std::equal(shards.begin(), shards.end(), model.begin(), model.end())) << "round " << round;
        for (const auto& run : shards.runs()) {
            ASSERT_FALSE(run->empty());
            ASSERT_LE(run->size(), 2 * RecordShards::kRun);
            const bool touched = std::any_of(batch.begin(), batch.end(), [&](const auto& change) {
                return change.first >= run->begin()->first && change.first <= run->rbegin()->first;
            });
            const bool shared = std::find(before.runs().begin(), before.runs().end(), run) != before.runs().end();
            if (touched) {
                EXPECT_FALSE(shared) << "a changed run is a new one";
            }
        }
        // A change falls in the run with the last first id not after its own (the first run for
        // an id before them all).
        const auto& was = before.runs();
        for (std::size_t i = 0; i < was.size(); ++i) {
            const bool touched = std::any_of(batch.begin(), batch.end(), [&](const auto& change) {
                return (i == 0 || change.first >= was[i]->begin()->first) &&
                       (i + 1 == was.size() || change.first < was[i + 1]->begin()->first);
            });
            const auto& run = was[i];
            if (touched) continue;
            EXPECT_NE(std::find(shards.runs().begin(), shards.runs().end(), run), shards.runs().end())
                << "a run no change fell in is kept";
        }
        for (int probe = 0; probe < 20; ++probe) {
            const std::string id = idOf(static_cast<int>(random() % 2100));
            auto found = shards.find(id);
            ASSERT_EQ(found == shards.end(), model.count(id) == 0) << id;
            if (found != shards.end()) {
                EXPECT_EQ(found->second, model.at(id));
            }
            auto bound = shards.lower_bound(id);
            auto expected = model.lower_bound(id);
            ASSERT_EQ(bound == shards.end(), expected == model.end()) << id;
            if (bound != shards.end()) {
                EXPECT_EQ(bound->first, expected->first);
            }
        }
        const RecordShards whole(model);
        EXPECT_EQ(shards, whole) << "cut differently, the same records";
        if (!model.empty()) {
            RecordShards::Records other = model;
            other.begin()->second.title += "!";
            EXPECT_FALSE(shards == RecordShards(other));
        }
    }
}

TEST(Ledger, SnapshotTakenBeforeAdoptKeepsTheOldParts) {
    Ledger shared = sample();
    Snapshot before(shared);
    Ledger projection({record("c", "third")}, {"c"}, {}, {}, {}, {});
    shared.adopt(projection);

    EXPECT_EQ(before.records().size(), 2u);
    EXPECT_EQ(before.order(), (Ledger::Ids{"a", "b"}));
    EXPECT_EQ(before.undo().size(), 1u);
    EXPECT_EQ(Snapshot(shared).order(), Ledger::Ids{"c"});
    EXPECT_EQ(shared, projection);
    // The projection is left as it was.
    EXPECT_EQ(projection.records().count("c"), 1u);

    // Replacing one part leaves earlier snapshots alone too.
    Snapshot mid(shared);
    shared.setOrder({});
    EXPECT_EQ(mid.order(), Ledger::Ids{"c"});
    EXPECT_NE(Snapshot(shared), mid);
}

TEST(Ledger, AdoptingAnEqualProjectionGivesAnEqualSnapshot) {
    Ledger shared = sample();
    Snapshot last(shared);
    shared.adopt(sample());
    Snapshot next(shared);
    EXPECT_EQ(next, last);
    EXPECT_FALSE(next.sharesAll(last));  // equal by value, not the same collections

    // A snapshot of an unchanged ledger shares every part: no value needs comparing.
    EXPECT_TRUE(Snapshot(shared).sharesAll(next));
    shared.adopt(shared);
    EXPECT_TRUE(Snapshot(shared).sharesAll(next));
}

TEST(Ledger, SnapshotsDifferingOnlyInOneFlagDiffer) {
    Ledger a({record("a", "first")}, {"a"}, {}, {}, {}, {});
    Ledger b({record("a", "first", true)}, {"a"}, {}, {}, {}, {});
    EXPECT_NE(Snapshot(a), Snapshot(b));
    EXPECT_NE(a, b);
}

TEST(LedgerJson, RoundTripsAndWritesEveryPart) {
    Ledger l = sample();
    Json j = l.toJson();
    for (auto key : {"records", "order", "history", "projects", "places", "undo"})
        EXPECT_TRUE(j.contains(key));
    EXPECT_TRUE(j["records"].contains("a"));
    EXPECT_FALSE(j["places"][0].contains("bar"));
    EXPECT_EQ(j["places"][0]["clearsInto"], "drawer");
    EXPECT_EQ(j["places"][1]["bar"]["confirm"]["button"], "Empty");

    auto back = Ledger::fromJson(parseJson(dumpJson(j)).value());
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(back.value(), l);

    for (auto key : {"records", "order", "history", "projects", "places", "undo"}) {
        Json missing = j;
        missing.erase(key);
        EXPECT_FALSE(Ledger::fromJson(missing)) << key;
    }
    // A key that names another session's record is refused.
    Json misfiled = j;
    misfiled["records"]["z"] = misfiled["records"]["a"];
    EXPECT_FALSE(Ledger::fromJson(misfiled));
}

TEST(LedgerJson, RecordReadingRules) {
    auto parsed = [](std::string_view t) { return parseJson(t).value(); };
    // Projects: "folder" optional, the lists required.
    auto p = ProjectRecord::fromJson(parsed(R"({"name":"A","sessions":[],"places":["desk"]})"));
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->folder);
    EXPECT_FALSE(ProjectRecord::fromJson(parsed(R"({"name":"A","sessions":[]})")));
    // Bars: only the note is required; a confirmation needs both texts.
    auto bar = BarInfo::fromJson(parsed(R"({"note":"n"})"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(dumpJson(bar->toJson()), R"({"note":"n"})");
    EXPECT_FALSE(BarInfo::fromJson(parsed(R"({"note":"n","confirm":{"button":"b"}})")));
    EXPECT_FALSE(PlaceInfo::fromJson(parsed(R"({"id":"desk","title":"Desk"})")));
    // Undo entries: all four keys required.
    EXPECT_FALSE(UndoEntry::fromJson(parsed(R"({"id":1,"did":"x","reverse":[]})")));
}

}  // namespace
}  // namespace brindlecove
