#include <gtest/gtest.h>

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
