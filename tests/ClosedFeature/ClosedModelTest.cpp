/*
 * Runs the closed-session model against fakes and checks the lists it publishes, the marks it
 * keeps and the order of its calls. A test fills the fakes, builds the model with make(), which
 * reads the stored marks, and then usually calls reload(), which judges the history files and
 * fills ended() and visible(). h.take() hands over the calls logged since the previous take, so it
 * is also called just to clear the log before the step under test.
 */
#include <gtest/gtest.h>

#include "ClosedFeature/Closed.h"
#include "Kernel/Config.h"
#include "support/ClosedFeatureFakes.h"

namespace brindlecove {
namespace {

using Ids = std::vector<std::string>;
using testing::CallLog;
using testing::endedIds;
using testing::recordsOf;
using testing::endedRecord;

// GoogleTest builds a new fixture for each test, so marks, logged calls and the announcement count
// start afresh.
struct ClosedModelTest : ::testing::Test {
    testing::ClosedHarness h;
};

TEST_F(ClosedModelTest, Construction_LoadsTheMarksButListsNothingUntilReload) {
    h.history.files = {endedRecord("a")};
    // The three sets are the saved, discarded and hidden marks, in that order.
    h.closedStore.stored = ClosedState({"a"}, {}, {});
    auto& m = h.make();
    EXPECT_EQ(m.state(), ClosedState({"a"}, {}, {}));
    EXPECT_TRUE(m.ended().empty());
    EXPECT_TRUE(m.visible().empty());
    EXPECT_TRUE(m.heldByProjects().empty());
    EXPECT_EQ(h.take(), CallLog{});
    EXPECT_EQ(h.announced, 0);
}

TEST_F(ClosedModelTest, Reload_DeletesWhatTheSieveGivesUpThenSavesTheNewMarks) {
    // "resumed" is live again, "thrown" was incinerated and nothing holds it, "kept" is hidden by a project.
    h.sessionSource.files = {testing::makeSession("resumed")};
    h.history.files = {endedRecord("resumed", 500), endedRecord("old", 100), endedRecord("thrown", 300),
                       endedRecord("kept", 400), endedRecord("quit", 600, "clear")};
    h.closedStore.stored = ClosedState({}, {"thrown", "kept"}, {"resumed"});
    auto& m = h.make();
    m.hold({"kept"});
    m.reload();

    // Removals come first, and the marks are saved once, after them.
    EXPECT_EQ(h.take(), (CallLog{"list", "remove resumed", "remove thrown", "save closed"}));
    EXPECT_EQ(endedIds(m.ended()), (Ids{"kept", "old"}));
    EXPECT_EQ(endedIds(m.visible()), (Ids{"old"}));
    // The entry "kept" is discarded but held, so it trades its discarded mark for a hidden one.
    // "resumed" loses its hidden mark along with its file, and "thrown" its discarded mark.
    EXPECT_EQ(m.state(), ClosedState({}, {}, {"kept"}));
    EXPECT_EQ(h.closedStore.stored, m.state());
    EXPECT_EQ(h.history.removed, (Ids{"resumed", "thrown"}));  // "quit" stays on disk, unlisted
    EXPECT_EQ(h.announced, 2);
}

TEST_F(ClosedModelTest, Reload_SavesAndAnnouncesOnlyOnChange) {
    h.history.files = {endedRecord("a")};
    auto& m = h.make();
    m.reload();
    m.reload();
    // An unmarked entry that simply stays listed changes no marks, so nothing is saved. Both
    // announcements below come from the first reload.
    EXPECT_EQ(h.closedStore.saves.size(), 0u);
    EXPECT_EQ(h.announced, 2);
    // A new name changes a title: the lists are published again.
    h.names->rename("a", "Named");
    m.reload();
    EXPECT_EQ(h.announced, 4);
    EXPECT_EQ(m.ended()[0]->title, "Named");
}

TEST_F(ClosedModelTest, Reload_TitlesEveryEntry) {
    // The records layer their title sources: a given name beats a known title, which beats the
    // label, then comes the last part of the folder, and "?" when there is nothing to go on. The
    // falling end times, 900 down to 500, fix the order, so the titles can be compared by
    // position.
    auto named = endedRecord("named", 900);
    named.label = "label";
    auto known = endedRecord("known", 800);
    known.label = "label";
    auto labelled = endedRecord("labelled", 700);
    labelled.label = "fix login";
    labelled.cwd = "/Users/dana/src/app";
    auto foldered = endedRecord("foldered", 600);
    foldered.cwd = "/Users/dana/src/app";
    h.history.files = {named, known, labelled, foldered, endedRecord("bare", 500)};
    h.nameStore.stored = {{"named", "My name"}};
    h.sessionsStore.stored.knownTitles = {{"known", "Migrate the schema"}, {"named", "ignored"}};
    auto& m = h.make();
    m.reload();
    Ids titles;
    for (const auto& e : m.ended()) titles.push_back(e->title);
    EXPECT_EQ(titles, (Ids{"My name", "Migrate the schema", "fix login", "app", "?"}));
    EXPECT_EQ(recordsOf(m.visible()), recordsOf(m.ended()));
}

TEST_F(ClosedModelTest, HeldPredicate_ProjectsOrTheSessionList) {
    h.sessionsStore.stored.order = {"listed"};
    auto& m = h.make();
    m.hold({"member"});
    EXPECT_TRUE(m.held("member"));
    EXPECT_TRUE(m.held("listed"));
    EXPECT_FALSE(m.held("other"));
    // hold() replaces the held ids instead of adding to them, so an empty set lets "member" go.
    m.hold({});
    EXPECT_FALSE(m.held("member"));
}

TEST_F(ClosedModelTest, Marks_SaveOnlyOnChangeAndDoNotRepublish) {
    h.history.files = {endedRecord("a")};
    auto& m = h.make();
    m.reload();
    h.take();
    const int announced = h.announced;

    m.markSaved("a");
    m.markSaved("a");
    EXPECT_EQ(h.take(), (CallLog{"save closed"}));
    EXPECT_FALSE(m.ended()[0]->saved);  // until the next reload
    m.reload();
    EXPECT_TRUE(m.ended()[0]->saved);
    h.take();

    // Four calls but two real changes, hence two saves. The saved mark on the same id is
    // untouched.
    m.markDiscarded("a");
    m.markDiscarded("a");
    m.undiscard("a");
    m.undiscard("a");
    EXPECT_EQ(h.take(), (CallLog{"save closed", "save closed"}));
    EXPECT_EQ(m.state(), ClosedState({"a"}, {}, {}));
    EXPECT_EQ(h.announced, announced + 2);  // the reload only
}

TEST_F(ClosedModelTest, Release_DeletesOnlyAHiddenEntry) {
    h.history.files = {endedRecord("h"), endedRecord("v")};
    h.closedStore.stored = ClosedState({}, {}, {"h"});
    auto& m = h.make();
    // No reload has run: release() works from the stored hidden marks, and "v" has none.
    m.release("v");
    EXPECT_EQ(h.take(), CallLog{});
    m.release("h");
    EXPECT_EQ(h.take(), (CallLog{"remove h", "save closed"}));
    EXPECT_EQ(m.state(), ClosedState());
}

// Facts that change while the history file stays as it was: the next reload judges the entry again.
TEST_F(ClosedModelTest, Reload_AReleasedEntryWhoseFileCouldNotGoIsShownAgain) {
    h.history.files = {endedRecord("h")};
    h.history.removalsFail = true;
    h.closedStore.stored = ClosedState({}, {}, {"h"});
    auto& m = h.make();
    m.hold({"h"});
    m.reload();
    ASSERT_EQ(endedIds(m.ended()), (Ids{"h"}));
    ASSERT_TRUE(m.visible().empty());
    // The hidden mark goes although the file stays. A hold does not hide an entry by itself, so
    // the next reload shows "h" as visible.
    m.release("h");
    m.reload();
    EXPECT_EQ(endedIds(m.visible()), (Ids{"h"}));
}

TEST_F(ClosedModelTest, Reload_ADeliberateEndLeavesTheListWhenTheSessionListLetsItGo) {
    h.history.files = {endedRecord("quit", 600, "clear")};
    h.sessionsStore.stored.order = {"quit"};
    Ending ending;
    ending.id = "quit";
    ending.ended = 600;
    ending.reason = "clear";
    h.sessionSource.history = {ending};
    auto& m = h.make();
    // The session list has to reload first, since the model asks it whether "quit" is held. While
    // held, a deliberate end is listed; once let go, the record is passed over.
    h.sessions->reload();
    m.reload();
    ASSERT_EQ(endedIds(m.ended()), (Ids{"quit"}));  // held by its dormant row
    h.sessionSource.history.clear();
    h.sessions->reload();
    ASSERT_FALSE(h.sessions->has("quit"));
    m.reload();
    EXPECT_TRUE(m.ended().empty());
    EXPECT_EQ(h.history.removed, Ids{});  // left alone on disk
}

TEST_F(ClosedModelTest, Purge_DeletesFileAndMarksAtOnceButKeepsTheEntryUntilReload) {
    h.history.files = {endedRecord("p"), endedRecord("q")};
    h.closedStore.stored = ClosedState({"p", "q"}, {"p"}, {"p"});
    auto& m = h.make();
    // Without this hold the discarded mark would make reload() delete "p" before purge() is
    // reached.
    m.hold({"p"});
    m.reload();
    h.take();
    m.purge("p");
    EXPECT_EQ(h.take(), (CallLog{"remove p", "save closed"}));
    EXPECT_EQ(m.state(), ClosedState({"q"}, {}, {}));
    // The list is rebuilt by reload(), so "p" lingers in it with its file already gone.
    EXPECT_EQ(endedIds(m.ended()), (Ids{"p", "q"}));
    m.reload();
    EXPECT_EQ(endedIds(m.ended()), (Ids{"q"}));
}

TEST_F(ClosedModelTest, Reopen_ResumesAllAtOnceAndKeepsEachEntryUntilItIsLive) {
    auto withCwd = endedRecord("a", 200);
    withCwd.cwd = "/Users/dana/src/app";
    withCwd.agent_ = "codex";
    h.history.files = {withCwd, endedRecord("b", 100)};
    h.closedStore.stored = ClosedState({"a"}, {}, {});
    auto& m = h.make();
    m.reload();
    h.take();

    m.reopen(recordsOf(m.ended()));
    // Nothing is deleted while the terminals open the sessions: should one fail, it is still here.
    EXPECT_EQ(h.take(), (CallLog{"resume a b", "list"}));
    ASSERT_EQ(h.reopener.resumed.size(), 1u);
    // The entry "a" takes its own folder and agent along; "b", which sets neither in this test, is
    // resumed as claude.
    EXPECT_EQ(h.reopener.resumed[0], (std::vector<Resumable>{{"/Users/dana/src/app", "a", Agent::codex},
                                                             {"/Users/dana", "b", Agent::claude}}));
    EXPECT_EQ(m.state(), ClosedState({"a"}, {}, {}));
    EXPECT_EQ(endedIds(m.visible()), (Ids{"a", "b"}));
    EXPECT_TRUE(m.reopening("a"));
    EXPECT_TRUE(m.reopening("b"));

    m.reopen(recordsOf(m.ended()));
    EXPECT_EQ(h.reopener.resumed.size(), 1u) << "a reopen under way is not asked again";

    // a came back; b's terminal never opened it.
    h.sessionSource.files = {testing::makeSession("a")};
    h.sessions->reload();
    h.take();
    m.reload();
    // Unlike in the plain reload with removals above, the marks are saved before the file is
    // removed. The sieve itself leaves saved marks alone, so the loss of this one comes from the
    // finished reopen.
    EXPECT_EQ(h.take(), (CallLog{"list", "save closed", "remove a"}));
    EXPECT_EQ(m.state(), ClosedState()) << "its saved mark went with it";
    EXPECT_EQ(endedIds(m.ended()), (Ids{"b"}));
    EXPECT_TRUE(m.reopening("b"));

    // Advancing the clock by exactly reopenLapse is enough, so the limit itself already counts as
    // lapsed.
    h.clock.t += Config::Sessions::reopenLapse;
    m.reload();
    EXPECT_FALSE(m.reopening("b"));
    EXPECT_EQ(endedIds(m.visible()), (Ids{"b"}));
    m.reopen(recordsOf(m.ended()));
    ASSERT_EQ(h.reopener.resumed.size(), 2u) << "a lapsed reopen may be asked again";
    EXPECT_EQ(h.reopener.resumed[1].at(0).id, "b");
}

}  // namespace
}  // namespace brindlecove
