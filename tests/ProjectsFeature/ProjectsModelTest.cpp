/*
 * Exercises the model that groups sessions into projects and keeps the closed-session model
 * informed of which ids projects hold. Each test gives make() a stored list, carries out
 * operations, and compares the call log from h.take(), which shows the order of saves, history
 * removals and reloads across both models. Changes of membership reload the closed list, while
 * renames, pins, folders and moves just store. An accepted change is announced through willChange
 * before the list changes. The later cases compare lookups and member lists, including ids that
 * are spelled with different Unicode sequences.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ProjectsFeature/Projects.h"
#include "support/ProjectsFeatureFakes.h"

namespace brindlecove {
namespace {

using Ids = std::vector<std::string>;
using testing::CallLog;
using testing::endedIds;
using testing::endedRecord;
using testing::projectList;
using testing::render;

struct ProjectsModelTest : ::testing::Test {
    // Declared first because the store takes its log and the model refers to its sessions and
    // closed list. Members are destroyed in reverse order, so the model goes before what it uses.
    testing::ClosedHarness h;
    testing::LoggingProjectStore store{h.log};
    std::unique_ptr<Projects> model;
    int announced = 0;

    // The stored list must be set before the model is built, as the constructor loads it, and
    // h.make() must come before sessions and closed are dereferenced. The listener is attached
    // last, so announced counts what happens after loading.
    Projects& make(const char* stored) {
        store.stored = projectList(stored);
        h.make();
        model = std::make_unique<Projects>(store, *h.sessions, *h.closed);
        model->willChange.connect([this] { ++announced; });
        return *model;
    }
};

TEST_F(ProjectsModelTest, Construction_LoadsAndHandsTheHeldSetOverWithoutStoringOrReloading) {
    // The notation is name[ids], then an optional @folder and {pinned places}, with "; " between
    // projects. projectList() reads it and render() writes it.
    auto& m = make("A[a1,a2]; B[b1]; E[]");
    EXPECT_EQ(render(m.projects()), "A[a1,a2]; B[b1]; E[]");
    EXPECT_EQ(h.closed->heldByProjects(), (Closed::Ids{"a1", "a2", "b1"}));
    // take() hands over the calls logged so far and starts afresh, so tests call it after make()
    // to leave the loading out.
    EXPECT_EQ(h.take(), (CallLog{"load projects"}));
    EXPECT_EQ(announced, 0);
}

TEST_F(ProjectsModelTest, Add_StoresThenTellsTheClosedModelAndReloadsIt) {
    auto& m = make("A[a1]");
    h.take();
    m.add("s", "B");
    // B doesn't exist yet, so adding to it creates it at the end. "list" is the closed model
    // reading its history again, after the save.
    EXPECT_EQ(h.take(), (CallLog{"save projects A[a1]; B[s]", "list"}));
    EXPECT_EQ(h.closed->heldByProjects(), (Closed::Ids{"a1", "s"}));
    EXPECT_EQ(announced, 1);
    // An unchanged list is still stored.
    m.add("s", "B");
    EXPECT_EQ(h.take(), (CallLog{"save projects A[a1]; B[s]", "list"}));
    EXPECT_EQ(announced, 2);
}

TEST_F(ProjectsModelTest, Remove_ReleasesTheHiddenEntryBeforeStoring) {
    h.history.files = {endedRecord("s")};
    // The third set names closed entries that stay hidden while a project holds them. Once "s" is
    // let go its history is removed, which is why "remove s" comes before the project save below.
    h.closedStore.stored = ClosedState({}, {}, {"s"});
    auto& m = make("A[s,a1]");
    h.take();
    m.remove("s");
    EXPECT_EQ(h.take(), (CallLog{"remove s", "save closed", "save projects A[a1]", "list"}));
    EXPECT_EQ(h.closed->state(), ClosedState());
    EXPECT_EQ(h.closed->heldByProjects(), (Closed::Ids{"a1"}));
}

TEST_F(ProjectsModelTest, RemoveOfASessionInNoProject_StillStoresReleasesAndReloads) {
    h.history.files = {endedRecord("loose")};
    h.closedStore.stored = ClosedState({}, {}, {"loose"});
    auto& m = make("A[a1]");
    h.take();
    m.remove("loose");
    EXPECT_EQ(h.take(), (CallLog{"remove loose", "save closed", "save projects A[a1]", "list"}));
    m.remove("other");
    // "other" has no hidden entry, so no history is removed and the closed state isn't saved. The
    // unchanged project list is still stored and the closed list read again.
    EXPECT_EQ(h.take(), (CallLog{"save projects A[a1]", "list"}));
}

TEST_F(ProjectsModelTest, Drop_OntoANameAddsOntoTheEmptyNameRemoves) {
    h.history.files = {endedRecord("s")};
    h.closedStore.stored = ClosedState({}, {}, {"s"});
    auto& m = make("A[s]");
    h.take();
    m.drop("s", "New");
    // The id moves to New, which is created for it, and A stays behind as an empty project.
    EXPECT_EQ(h.take(), (CallLog{"save projects A[]; New[s]", "list"}));
    m.drop("s", "");
    EXPECT_EQ(h.take(), (CallLog{"remove s", "save closed", "save projects A[]; New[]", "list"}));
}

TEST_F(ProjectsModelTest, Delete_DeletesTheMembersHiddenHistoryBeforeStoring) {
    h.history.files = {endedRecord("b1"), endedRecord("b2")};
    h.closedStore.stored = ClosedState({}, {}, {"b1"});
    auto& m = make("A[a1]; B[b1,b2]");
    h.take();
    m.deleteProject("B");
    // Just b1 was hidden, so its history alone is removed. b2 loses its project and shows up in
    // the closed list again.
    EXPECT_EQ(h.take(), (CallLog{"remove b1", "save closed", "save projects A[a1]", "list"}));
    EXPECT_EQ(h.closed->heldByProjects(), (Closed::Ids{"a1"}));
    EXPECT_EQ(endedIds(h.closed->visible()), (Ids{"b2"}));
    m.deleteProject("B");
    // The project is already gone, so a second delete does nothing.
    EXPECT_EQ(h.take(), CallLog{});
}

TEST_F(ProjectsModelTest, Rename_AnswersWhetherAProjectWasFound) {
    auto& m = make("A[a1]; B[b1]");
    h.take();
    // Renames hold the same sessions: the closed list is not read again.
    EXPECT_TRUE(m.rename("A", "A"));
    EXPECT_EQ(h.take(), (CallLog{"save projects A[a1]; B[b1]"}));
    EXPECT_TRUE(m.rename("B", "A"));
    // Renaming to a name in use merges the two, with the ids of the renamed project first: b1
    // comes before a1.
    EXPECT_EQ(h.take(), (CallLog{"save projects A[b1,a1]"}));
    EXPECT_FALSE(m.rename("Z", "Y"));
    EXPECT_EQ(h.take(), CallLog{});
    EXPECT_EQ(announced, 2);
}

TEST_F(ProjectsModelTest, OperationsTheRulesRefuse_StoreAnnounceAndReloadNothing) {
    auto& m = make("A[a1]@/src/a{desk}; B[]");
    h.take();
    // The reasons for refusal, in turn: A exists, desk is already pinned on A, bin isn't pinned on
    // B, A has that folder already, there is no Z, and a project can't be moved onto itself.
    m.create("A", std::nullopt);
    m.pin("A", PlaceID::desk, true);
    m.pin("B", PlaceID::bin, false);
    m.setFolder("A", "/src/a");
    m.setFolder("Z", "/x");
    m.move("A", "A");
    EXPECT_EQ(h.take(), CallLog{});
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(store.saves, 0);
}

// Creating, pinning, a folder and a move change no membership: stored and announced, and the
// closed list (which reads only the held set) is left as it is.
TEST_F(ProjectsModelTest, OperationsTheRulesAccept_StoreWithoutReloadingTheClosedList) {
    h.history.files = {endedRecord("a1"), endedRecord("loose")};
    auto& m = make("A[a1]; B[]");
    h.closed->reload();
    const auto before = endedIds(h.closed->ended());
    h.take();
    m.create("C", "/src/c");
    m.pin("B", PlaceID::desk, true);
    m.setFolder("A", "/src/a");
    // The moved project lands in front of the one named second, so C ends up before A.
    m.move("C", "A");
    EXPECT_EQ(h.take(), (CallLog{"save projects A[a1]; B[]; C[]@/src/c",
                                 "save projects A[a1]; B[]{desk}; C[]@/src/c",
                                 "save projects A[a1]@/src/a; B[]{desk}; C[]@/src/c",
                                 "save projects C[]@/src/c; A[a1]@/src/a; B[]{desk}"}));
    EXPECT_EQ(announced, 4);
    EXPECT_EQ(endedIds(h.closed->ended()), before);
    // A change of membership still reloads it.
    m.add("loose", "B");
    EXPECT_EQ(h.take(), (CallLog{"save projects C[]@/src/c; A[a1]@/src/a; B[loose]{desk}", "list"}));
}

TEST_F(ProjectsModelTest, ProjectMembership_KeepsAnIncineratedEntryHidden) {
    h.history.files = {endedRecord("s")};
    h.closedStore.stored = ClosedState({}, {"s"}, {});
    auto& m = make("");
    h.take();
    m.add("s", "A");  // the reload sees the membership at once
    // The id passes from the second set to the third. The new held set has to reach the closed
    // model before it reloads; otherwise the reload would find no project holding "s".
    EXPECT_EQ(h.closed->state(), ClosedState({}, {}, {"s"}));
    EXPECT_EQ(h.history.removed, Ids{});
    m.remove("s");
    // With its last project gone nothing keeps the entry, so now its history is removed.
    EXPECT_EQ(h.history.removed, Ids{"s"});
}

TEST_F(ProjectsModelTest, Members_LiveInSessionOrderClosedNewestFirst) {
    h.sessionSource.files = {testing::makeSession("l1", "working", 1000, 100),
                             testing::makeSession("x", "working", 1000, 200),
                             testing::makeSession("l2", "working", 1000, 300)};
    h.history.files = {endedRecord("c1", 100), endedRecord("c2", 300), endedRecord("other", 200)};
    // The order within the project is mixed on purpose, since results follow the sessions and the
    // closing times instead. "ghost" matches no record and is left out, as are "x" and "other",
    // which aren't in A.
    auto& m = make("A[l2,c1,ghost,l1,c2]");
    h.closed->reload();
    auto members = m.members(m.projects()[0]);
    Ids live;
    for (const auto& s : members.live) live.push_back(s.id());
    EXPECT_EQ(live, (Ids{"l1", "l2"}));
    // c2 (300) is newer than c1 (100), so it comes first.
    EXPECT_EQ(endedIds(members.closed), (Ids{"c2", "c1"}));
    EXPECT_EQ(m.projectOf("c1"), "A");
    EXPECT_EQ(m.projectOf("other"), std::nullopt);
}

TEST_F(ProjectsModelTest, MembersOfEach_AsEachProjectAskedAlone) {
    // Both spell the same word: the first has é as one code point, the second an e followed by a
    // combining accent. The bytes differ, but the two are canonically equivalent.
    const std::string composed = "caf\xC3\xA9", decomposed = "cafe\xCC\x81";
    h.sessionSource.files = {testing::makeSession("l1", "working", 1000, 100),
                             testing::makeSession(decomposed, "working", 1000, 200)};
    h.history.files = {endedRecord("c1", 100), endedRecord("c2", 300), endedRecord("shared", 200)};
    // "shared" in two projects, twice in one; a composed id matching the decomposed file's.
    const std::string stored = "A[c1,shared,l1,shared]; B[shared," + composed + ",c2]; E[]; G[ghost]";
    auto& m = make(stored.c_str());
    h.closed->reload();
    // One call for the whole list must give the same answers, at the same positions, as calling
    // members() for each project.
    const auto each = m.membersOfEach(m.projects());
    ASSERT_EQ(each.size(), m.projects().size());
    for (std::size_t i = 0; i < each.size(); ++i) {
        const auto alone = m.members(m.projects()[i]);
        Ids live, eachLive;
        for (const auto& s : alone.live) live.push_back(s.id());
        for (const auto& s : each[i].live) eachLive.push_back(s.id());
        EXPECT_EQ(eachLive, live) << m.projects()[i].name;
        EXPECT_EQ(endedIds(each[i].closed), endedIds(alone.closed)) << m.projects()[i].name;
    }
    // "shared" is listed twice in A but appears once, and its 200 puts it before c1 at 100.
    EXPECT_EQ(endedIds(each[0].closed), (Ids{"shared", "c1"}));
    EXPECT_EQ(endedIds(each[1].closed), (Ids{"c2", "shared"}));
    ASSERT_EQ(each[1].live.size(), 1u);
    // The record found keeps its own spelling; the composed form in the project isn't copied onto
    // it.
    EXPECT_EQ(each[1].live[0].id(), decomposed);
    EXPECT_TRUE(each[2].live.empty() && each[2].closed.empty());
}

TEST_F(ProjectsModelTest, ProjectOf_FollowsEveryChangeAtOnce) {
    // The lookup is kept beside the list: each change must show in the very next answer.
    auto& m = make("A[a1,dup]; B[b1,dup]; E[]");
    // Starts as a text that no project has, so reading nullopt after the first add proves that the
    // listener ran.
    std::optional<std::string> seenBeforeChange = "unset";
    m.willChange.connect([&] { seenBeforeChange = m.projectOf("s"); });
    auto expect = [&](std::vector<std::pair<const char*, std::optional<std::string>>> cases) {
        for (const auto& [id, project] : cases) EXPECT_EQ(m.projectOf(id), project) << id;
    };
    // "dup" is in both A and B, and the first project in the list wins.
    expect({{"a1", "A"}, {"b1", "B"}, {"dup", "A"}, {"s", std::nullopt}});
    m.add("s", "E");
    EXPECT_EQ(seenBeforeChange, std::nullopt);  // announced while the old list still stands
    expect({{"s", "E"}});
    // Adding to another project moves the id, so the listener still sees E and the next lookup
    // gives B.
    m.add("s", "B");
    EXPECT_EQ(seenBeforeChange, "E");
    expect({{"s", "B"}});
    m.drop("s", "");
    expect({{"s", std::nullopt}, {"b1", "B"}});
    EXPECT_TRUE(m.rename("B", "Bee"));
    expect({{"b1", "Bee"}, {"dup", "A"}});
    EXPECT_TRUE(m.rename("A", "Bee"));  // merges: the renamed one keeps its place and takes the other's
    expect({{"a1", "Bee"}, {"b1", "Bee"}, {"dup", "Bee"}});
    m.add("n", "N");
    // A move changes the order of projects but not who holds what, so the answers below must not
    // shift with it.
    m.move("N", "Bee");
    m.remove("b1");
    expect({{"n", "N"}, {"b1", std::nullopt}, {"a1", "Bee"}});
    // Deleting the merged project clears the ids that came from both A and B, while N keeps its
    // own.
    m.deleteProject("Bee");
    expect({{"a1", std::nullopt}, {"dup", std::nullopt}, {"n", "N"}});
}

TEST_F(ProjectsModelTest, ProjectOfAndMembers_TakeCanonicallyEquivalentIds) {
    const std::string composed = "caf\xC3\xA9", decomposed = "cafe\xCC\x81";
    h.history.files = {endedRecord(decomposed, 100)};
    auto& m = make("");
    m.add(composed, "A");
    EXPECT_EQ(m.projectOf(decomposed), "A");
    EXPECT_EQ(endedIds(m.members(m.projects()[0]).closed), Ids{decomposed});
    // Removal also matches by equivalence: the id was added in the composed spelling and goes by
    // the decomposed one.
    m.remove(decomposed);
    EXPECT_EQ(m.projectOf(composed), std::nullopt);
    // Broken UTF-8 matches only itself.
    m.add("x\xFF", "A");
    EXPECT_EQ(m.projectOf("x\xFF"), "A");
    // If broken bytes were swapped for a replacement character before comparing, "x\xFF" and
    // "x\xFE" would become the same id.
    EXPECT_EQ(m.projectOf("x\xFE"), std::nullopt);
    EXPECT_EQ(m.projectOf("x"), std::nullopt);
}

}  // namespace
}  // namespace brindlecove
