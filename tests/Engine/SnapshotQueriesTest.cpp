/*
 * Checks the questions a `Snapshot` answers about a `Ledger`: lookups, rows of a place, members
 * and folder of a project, and the keys of sessions that need the user. Each test builds a ledger
 * from records, a session list, a history and projects, then wraps it in a snapshot and only reads
 * from there. Rows and live members follow the session list, ended members follow the history, and
 * ids without a record drop out of both. Project names are compared in two ways: `projectNamed`
 * ignores case, while groups, members and folders need the exact case.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Core/Snapshot.h"
#include "EngineTestKit.h"

namespace brindlecove {
namespace {

using testing::endedRecord;
using testing::liveRecord;
using testing::withLive;

// Reduces records to their ids, so that a comparison covers which records came back, in what order
// and how often.
std::vector<std::string> ids(const std::vector<SessionRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.id);
    return out;
}

// Puts a record into a place and a group. Without a third argument the record's project is
// cleared.
SessionRecord in(SessionRecord r, const PlaceID& place, std::optional<std::string> project = std::nullopt) {
    r.place = place;
    r.project = std::move(project);
    return r;
}

ProjectRecord project(std::string name, std::vector<std::string> sessions,
                      std::optional<std::string> folder = {}) {
    return ProjectRecord{std::move(name), std::move(sessions), std::move(folder), {}};
}

// A session list of d1 (desk), x (drawer), ghost (no record), d2 (desk), amb (desk, ambient), e1 (ended,
// desk); a history of e1, h1 (history only, place set) and ghost.
class SnapshotQueriesTest : public ::testing::Test {
protected:
    SnapshotQueriesTest() {
        SessionRecord h1 = endedRecord("h1");
        h1.cwd = "/src/h1";
        // The arguments are the records, the session list, the history, the projects and the
        // places. `ghost` stands in both lists and in Alpha but has no record, so each query has
        // to skip it by itself.
        Ledger ledger(
            {in(liveRecord("d1", "working"), PlaceID::desk, "Alpha"), in(liveRecord("x", "done"), "drawer"),
             in(liveRecord("d2", "waiting"), PlaceID::desk),
             in(withLive(liveRecord("amb", "waiting"), [](Live& l) { l.ambient = true; }), PlaceID::desk),
             in(endedRecord("e1"), PlaceID::desk, "Alpha"), h1},
            {"d1", "x", "ghost", "d2", "amb", "e1"}, {"e1", "h1", "ghost"},
            {project("Alpha", {"d1", "e1", "h1", "ghost"}), project("alpha", {}),
             project("Caf\u00e9", {}, "/src/cafe")},
            {PlaceInfo{PlaceID::desk, "Desk", "Nothing here", std::nullopt, PlaceID::bin}}, {});
        snapshot = Snapshot(ledger);
    }
    Snapshot snapshot;
};

TEST_F(SnapshotQueriesTest, LookupsByIdAndPlace) {
    ASSERT_NE(snapshot["x"], nullptr);
    EXPECT_EQ(snapshot["x"]->id, "x");
    EXPECT_EQ(snapshot["ghost"], nullptr);
    EXPECT_EQ(snapshot.placeOf("x"), PlaceID("drawer"));
    EXPECT_EQ(snapshot.placeOf("ghost"), std::nullopt);
    EXPECT_EQ(snapshot.projectOf("d1"), "Alpha");
    EXPECT_EQ(snapshot.projectOf("x"), std::nullopt);
    ASSERT_NE(snapshot.place(PlaceID::desk), nullptr);
    EXPECT_EQ(snapshot.place(PlaceID::desk)->title, "Desk");
    // Only the desk has a `PlaceInfo` in this ledger, so the bin is unknown here although its id
    // exists.
    EXPECT_EQ(snapshot.place(PlaceID::bin), nullptr);
}

TEST_F(SnapshotQueriesTest, RowsFollowTheSessionListAndSkipWhatHasNoRecord) {
    // Without a group argument the ambient session and the ended one are rows like the others.
    EXPECT_EQ(ids(snapshot.rows(PlaceID::desk)), (std::vector<std::string>{"d1", "d2", "amb", "e1"}));
    EXPECT_EQ(ids(snapshot.rows("drawer")), std::vector<std::string>{"x"});
    EXPECT_TRUE(snapshot.rows(PlaceID::bin).empty());
    EXPECT_TRUE(snapshot.rows("no such place").empty());
    // h1 is only in the history, so it is never a row, place or not.
}

TEST_F(SnapshotQueriesTest, GroupRowsLeaveOutLiveAmbientOnes) {
    // e1 stays because it has ended; h1 is a member of Alpha too, but it is missing from the
    // session list.
    EXPECT_EQ(ids(snapshot.rows(PlaceID::desk, "Alpha")), (std::vector<std::string>{"d1", "e1"}));
    // Passing `nullopt` asks for the sessions without a project, which is not the same as leaving
    // the argument out: amb is gone here, since it is live and ambient.
    EXPECT_EQ(ids(snapshot.rows(PlaceID::desk, std::nullopt)), std::vector<std::string>{"d2"});
    // Group names keep their case, so `alpha` does not find the rows of `Alpha`.
    EXPECT_TRUE(snapshot.rows(PlaceID::desk, "alpha").empty());
}

TEST(SnapshotGroupRowsTest, CanonicallyEquivalentGroupNamesAreOneGroup) {
    SessionRecord composed = liveRecord("a", "working");
    composed.place = PlaceID::desk;
    composed.project = "Caf\u00e9";
    Ledger ledger({composed}, {"a"}, {}, {project("Caf\u00e9", {"a"})}, {}, {});
    Snapshot s(ledger);
    // The record holds é as one code point, the query as e plus a combining accent. Comparing
    // bytes would find nothing.
    EXPECT_EQ(ids(s.rows(PlaceID::desk, "Cafe\u0301")), std::vector<std::string>{"a"});
    EXPECT_EQ(ids(s.members("Cafe\u0301").live), std::vector<std::string>{"a"});
}

TEST_F(SnapshotQueriesTest, ProjectByNameIgnoresCaseAndCanonicalForm) {
    ASSERT_NE(snapshot.projectNamed("ALPHA"), nullptr);
    // Alpha lists d1, e1, h1 and ghost; the count of 4 tells it from the empty `alpha` and shows
    // that ids without a record stay in the project.
    EXPECT_EQ(snapshot.projectNamed("ALPHA")->sessions.size(), 4u);  // the first of Alpha and alpha
    EXPECT_EQ(snapshot.projectNamed("alpha")->name, "Alpha");
    EXPECT_EQ(snapshot.projectNamed("Alpha "), nullptr);
    EXPECT_EQ(snapshot.projectNamed("Alph"), nullptr);
    ASSERT_NE(snapshot.projectNamed("CAFE\u0301"), nullptr);  // E + combining acute
    EXPECT_EQ(snapshot.projectNamed("CAFE\u0301")->folder, "/src/cafe");
    EXPECT_EQ(snapshot.projectNamed("Cafe"), nullptr);
    // The length of 4 ends the text after 0xC3, a lead byte whose continuation byte is missing.
    EXPECT_EQ(snapshot.projectNamed(std::string("Caf\xc3", 4)), nullptr);  // broken UTF-8 matches nothing
}

TEST_F(SnapshotQueriesTest, MembersAndFolderNeedTheExactName) {
    auto m = snapshot.members("Alpha");
    EXPECT_EQ(ids(m.live), std::vector<std::string>{"d1"});
    // h1 has no row, yet it is an ended member, because ended members come from the history.
    EXPECT_EQ(ids(m.ended), (std::vector<std::string>{"e1", "h1"}));
    auto none = snapshot.members("ALPHA");
    EXPECT_TRUE(none.live.empty() && none.ended.empty());
    EXPECT_EQ(snapshot.folderOf("ALPHA"), std::nullopt);
    EXPECT_EQ(snapshot.folderOf("Caf\u00e9"), "/src/cafe");
    EXPECT_EQ(snapshot.folderOf("Cafe\u0301"), "/src/cafe") << "canonically equivalent names are one name";
    // Without a folder of its own: the first member with one, live first, then ended.
    EXPECT_EQ(snapshot.folderOf("Alpha"), "/src/h1");
    // `alpha` has neither a folder nor members to borrow one from, and it does not fall back to
    // `Alpha`.
    EXPECT_EQ(snapshot.folderOf("alpha"), std::nullopt);
}

TEST(SnapshotMembersTest, ResumedSessionIsLiveAndEndedAtOnce) {
    SessionRecord back = liveRecord("r", "working");
    back.cwd = "/live";
    // The id stands in the session list and in the history, while its one record is live. `ended`
    // goes by the history alone and does not look at the record's state.
    Ledger ledger({back}, {"r"}, {"r"}, {project("P", {"r"})}, {}, {});
    Snapshot s(ledger);
    auto m = s.members("P");
    EXPECT_EQ(ids(m.live), std::vector<std::string>{"r"});
    EXPECT_EQ(ids(m.ended), std::vector<std::string>{"r"});
    EXPECT_EQ(s.folderOf("P"), "/live");
}

// Members found through the snapshot's index are those of a walk over `order` and `history`,
// in their order, repeated ids and ids without a record included; copies and threads share one
// index.
TEST(SnapshotMembersTest, TheIndexAnswersAsAWalkOverTheLists) {
    // The fixed seed gives the same 50 ledgers on each run, so the round named in a failure can be
    // repeated.
    std::mt19937 random(20240501);
    for (int round = 0; round < 50; ++round) {
        auto pick = [&](int n) { return std::to_string(random() % n); };
        std::vector<SessionRecord> records;
        for (int i = 0; i < 12; ++i) {
            if (random() % 4 == 0) continue;  // some ids have no record
            records.push_back(random() % 2 ? liveRecord(std::to_string(i), "working") : endedRecord(std::to_string(i)));
            if (random() % 3) records.back().place = random() % 2 ? PlaceID::desk : PlaceID("drawer");
        }
        std::vector<std::string> order, history, members;
        // Ten draws from 14 ids may repeat one. Records exist only for ids below 12, so 12 and 13
        // are listed without a record at times.
        for (int i = 0; i < 10; ++i) order.push_back(pick(14));
        for (int i = 0; i < 14; ++i) history.push_back(pick(14));
        // Members reach up to 15, so a project can also name ids that neither list can hold.
        for (int i = 0; i < 5; ++i) members.push_back(pick(16));
        Ledger ledger(records, order, history, {project("P", members)}, {}, {});
        const Snapshot s(ledger);

        // A set, because an id repeated among the members must not double the answer, while one
        // repeated in `order` or `history` is expected as often as it stands there.
        std::set<std::string> member(members.begin(), members.end());
        std::vector<std::string> live, ended;
        for (const auto& id : order) {
            const SessionRecord* r = s[id];
            if (r && member.count(id) && r->life.isLive()) live.push_back(id);
        }
        for (const auto& id : history)
            if (s[id] && member.count(id)) ended.push_back(id);

        Snapshot::Members fromThread;
        // The copy asks for members while the main thread may be asking the original, so both can
        // reach the shared index at the same time, before either has an answer. `fromThread` is
        // read only after the join.
        std::thread other([&] { fromThread = Snapshot(s).members("P"); });
        const Snapshot::Members m = s.members("P");
        other.join();
        EXPECT_EQ(ids(m.live), live) << "round " << round;
        EXPECT_EQ(ids(m.ended), ended) << "round " << round;
        EXPECT_EQ(ids(fromThread.live), live);
        EXPECT_EQ(ids(fromThread.ended), ended);
        // The count has to agree with the rows themselves, repeated ids included, and be 0 for the
        // bin, which no record here is in.
        for (const PlaceID& place : {PlaceID::desk, PlaceID("drawer"), PlaceID::bin})
            EXPECT_EQ(s.rowCount(place), s.rows(place).size()) << "round " << round << " " << place.rawValue;
    }
}

TEST(SnapshotNeedKeysTest, WhoNeedsTheUser) {
    SessionRecord flaggedEnded = endedRecord("fe");
    flaggedEnded.flagged = true;
    SessionRecord flagged = liveRecord("fl", "working", 1714564800.25);
    flagged.flagged = true;
    // On the desk, w is waiting, fl is flagged and live, and u is unread. Left out are W, whose
    // state differs in case, fe, which has ended, amb, which is ambient, quiet, which asks for
    // nothing, and gone, which has no record.
    Ledger ledger({liveRecord("w", "waiting"), liveRecord("W", "Waiting"), flaggedEnded, flagged,
                   withLive(liveRecord("u", "done", 1e-7), [](Live& l) { l.unread = true; }),
                   withLive(liveRecord("amb", "waiting"), [](Live& l) { l.ambient = true; }),
                   liveRecord("quiet", "done"), in(liveRecord("bw", "waiting", 5), PlaceID::bin)},
                  {"w", "W", "fe", "fl", "gone", "u", "bw", "amb", "quiet"}, {}, {}, {}, {});
    Snapshot s(ledger);
    // A key is the id, an @ and the `since` time in plain decimals: a whole number keeps one
    // decimal, as in 1714564800.0, and 1e-7 is written out as 0.0000001 without an exponent.
    std::set<std::string> expected{"w@1714564800.0", "fl@1714564800.25", "u@0.0000001"};
    EXPECT_EQ(s.needKeys(PlaceID::desk), expected);
    EXPECT_EQ(s.needKeys(PlaceID::desk), s.needKeys(PlaceID::desk));
    // Each place has its own keys.
    EXPECT_EQ(s.needKeys(PlaceID::bin), (std::set<std::string>{"bw@5.0"}));
    EXPECT_TRUE(s.needKeys(PlaceID("drawer")).empty());
}

}  // namespace
}  // namespace brindlecove
