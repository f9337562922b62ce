/*
 * Checks which groups a place lists and which folders count as recent. Both queries take plain
 * data and return a new list, so the tests build records by hand and compare whole lists, order
 * included. The first set of cases runs one fixed list of groups against several places and sets
 * of present session ids. The second builds snapshots whose row order and history decide which
 * folder comes first and where the list is cut.
 */
#include "ScreensModel/Grouping.h"

#include <gtest/gtest.h>

#include "support/ScreensModelFakes.h"

namespace brindlecove {
namespace {

using testing::record;
using testing::snapshotWith;

// Leaves the group's own folder unset, since only sessions and pinned places matter to these
// cases.
ProjectRecord group(std::string name, std::vector<std::string> sessions, std::vector<PlaceID> places = {}) {
    return ProjectRecord{std::move(name), std::move(sessions), std::nullopt, std::move(places)};
}

std::vector<std::string> names(const std::vector<ProjectRecord>& projects) {
    std::vector<std::string> out;
    for (const auto& p : projects) out.push_back(p.name);
    return out;
}

TEST(GroupingTest, Active_KeepsEmptyPinnedAndPresentGroupsInOrder) {
    const std::vector<ProjectRecord> projects = {
        group("empty", {}),
        group("pinned to desk", {}, {PlaceID::desk}),
        group("here", {"s1", "s2"}),
        group("elsewhere", {"s3"}),
        group("pinned to bin", {"s3"}, {PlaceID::bin}),
    };
    struct Case {
        PlaceID place;
        std::vector<std::string> present;
        std::vector<std::string> kept;
    };
    // A group stays when it is pinned to the place, has a present member, or, away from the desk,
    // has no members at all. In the cabinet with s1 present, "here" stays through s1, while
    // "elsewhere" and "pinned to bin" hold only the absent s3 and drop out.
    const Case cases[] = {
        {PlaceID::desk, {"s2"}, {"pinned to desk", "here"}},
        {"drawer", {}, {"empty", "pinned to desk"}},
        {"cabinet", {"s1"}, {"empty", "pinned to desk", "here"}},
        {PlaceID::bin, {}, {"empty", "pinned to desk", "pinned to bin"}},
        // A member filed here but left out of the present ids does not count.
        {PlaceID::desk, {"S2"}, {"pinned to desk"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place.rawValue);
        EXPECT_EQ(names(Grouping::active(projects, c.present, c.place)), c.kept);
    }
}

TEST(GroupingTest, RecentFolders_FirstUseOrderRowsThenHistory) {
    std::vector<SessionRecord> records;
    std::vector<std::string> order;
    // Ten rows share three folders, so repeats must collapse to the position of their first use:
    // a, b, c.
    const char* folders[] = {"/w/a", "/w/b", "/w/a", "/w/c", "/w/b", "/w/a", "/w/c", "/w/c", "/w/b", "/w/a"};
    for (int i = 0; i < 10; ++i) {
        records.push_back(record("s" + std::to_string(i), std::nullopt, std::string(folders[i])));
        order.push_back("s" + std::to_string(i));
    }
    // The history adds b again, which keeps its earlier position, and d, which lands last.
    records.push_back(record("h1", std::nullopt, std::string("/w/b")));
    records.push_back(record("h2", std::nullopt, std::string("/w/d")));
    records.push_back(record("nocwd"));
    // An id without a record and a record without a folder are both skipped.
    order.push_back("missing");
    order.push_back("nocwd");
    const Snapshot snapshot = snapshotWith(records, order, {"h1", "h2"});
    EXPECT_EQ(Grouping::recentFolders(snapshot), (std::vector<std::string>{"/w/a", "/w/b", "/w/c", "/w/d"}));
}

TEST(GroupingTest, RecentFolders_AtMostEight) {
    std::vector<SessionRecord> records;
    std::vector<std::string> order;
    for (int i = 0; i < 12; ++i) {
        records.push_back(record("s" + std::to_string(i), std::nullopt, "/w/" + std::to_string(i)));
        order.push_back("s" + std::to_string(i));
    }
    const auto recent = Grouping::recentFolders(snapshotWith(records, order));
    // Twelve different folders are cut to the first eight in row order, so /w/8 to /w/11 fall off
    // the end.
    ASSERT_EQ(recent.size(), 8u);
    EXPECT_EQ(recent.front(), "/w/0");
    EXPECT_EQ(recent.back(), "/w/7");
    EXPECT_TRUE(Grouping::recentFolders(Snapshot{}).empty());
}

}  // namespace
}  // namespace brindlecove
