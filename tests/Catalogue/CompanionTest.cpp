/*
 * Checks which sessions count as turns to read and how such a list reaches the companion port.
 * Records and a session order go into a Ledger, and unreadTurns reads them through a Snapshot. The
 * last test skips that selection and gives ReviewTurns a ready list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CatalogueTestSupport.h"
#include "Core/Snapshot.h"

namespace brindlecove {
namespace {

// Title and name get different texts, so the expected "Title a" proves which of the two is shown.
SessionRecord turn(const std::string& id, const std::string& state, bool unread, double since = 100) {
    SessionRecord r;
    r.id = id;
    r.agent = Agent::codex;
    r.title = "Title " + id;
    r.name = "Name " + id;
    Live l;
    l.state = state;
    l.since = since;
    l.unread = unread;
    r.life = Life::live(l);
    return r;
}

std::vector<std::string> ids(const std::vector<TurnToRead>& turns) {
    std::vector<std::string> out;
    for (const auto& t : turns) out.push_back(t.session);
    return out;
}

TEST(UnreadTurns, ListsLiveDoneUnreadRecordsInSessionOrderWithTheirTitles) {
    SessionRecord ended = turn("ended", "done", true);
    // Replacing the life drops the done state and the unread mark set by turn().
    ended.life = Life::ended(50);
    std::vector<SessionRecord> records = {
        turn("z", "done", true, 7.5), turn("read", "done", false),  turn("shell", "shell", true),
        turn("caps", "Done", true),   turn("blank", "done ", true), ended,
        turn("a", "done", true, 9),
    };
    // The order puts a before z although the records hold z first, and it names an id without a
    // record. The others each miss one condition: read is not unread, shell is another state,
    // "Done" and "done " are not the exact text, and ended is not live.
    Ledger ledger(records, {"a", "missing", "read", "shell", "caps", "blank", "ended", "z"}, {"ended"}, {},
                  {}, {});
    auto turns = unreadTurns(Snapshot(ledger));
    EXPECT_EQ(ids(turns), (std::vector<std::string>{"a", "z"}));
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_EQ(turns[0], (TurnToRead{"a", Agent::codex, "Title a", 9}));
    EXPECT_EQ(turns[1].since, 7.5);
}

TEST(UnreadTurns, EmptyWhenNothingQualifies) {
    EXPECT_TRUE(unreadTurns(Snapshot()).empty());
    Ledger ledger({turn("a", "working", true)}, {"a"}, {}, {}, {}, {});
    EXPECT_TRUE(unreadTurns(Snapshot(ledger)).empty());
}

TEST(ReviewTurns, HandsTheListOverUnchanged) {
    testing::RecordingCompanion companion;
    // b comes before a, and 2 before 1, so sorting by id or by time would change the list.
    std::vector<TurnToRead> turns = {{"b", Agent::claude, "B", 2}, {"a", Agent::codexApp, "A", 1}};
    EXPECT_TRUE(ReviewTurns{turns}.run(companion).isDone());
    ASSERT_EQ(companion.reviewed.size(), 1u);
    EXPECT_EQ(companion.reviewed[0], turns);
}

}  // namespace
}  // namespace brindlecove
