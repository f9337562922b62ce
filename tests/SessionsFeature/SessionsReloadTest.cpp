/*
 * Runs the Sessions model through reloads and checks the rows, marks, saved state and
 * announcements that come out. Session files, endings, tab titles and custom names go in through
 * the fakes; reload() or applyTabs() merges them with the stored state into live sessions and one
 * list of live and ended rows. Steps within a test build on each other: the order and titles
 * remembered while a session was live decide where its ended row stands and what it is called.
 */
#include <functional>

#include "Kernel/Config.h"
#include "SessionsModelTest.h"

namespace brindlecove {
namespace {

using Ids = std::vector<std::string>;
using testing::makeSession;

struct SessionsReloadTest : testing::SessionsModelTest {
    // Kept in the fixture so that a case can change one title before the tabs are applied again.
    std::vector<Tab> tabs;
};

TEST_F(SessionsReloadTest, BeforeTheFirstReloadListsAreEmptyButStateIsLoaded) {
    store.stored.order = {"a"};
    auto& m = make();
    EXPECT_EQ(store.loads, 1);
    EXPECT_EQ(m.state().order, Ids{"a"});
    EXPECT_TRUE(m.sessions().empty());
    EXPECT_TRUE(m.rows().empty());
    // Answered from the stored order alone, since no file has been listed yet.
    EXPECT_TRUE(m.has("a"));
    EXPECT_FALSE(m.has("b"));
    EXPECT_EQ(source.lists, 0);
}

TEST_F(SessionsReloadTest, RealisticFilesBecomeTitledOrderedSessions) {
    // The resumed session replaces the one waiting on its permission prompt.
    source.files = {fixture("permission-prompt.json"), fixture("notification-during-tool.json"),
                    fixture("resumed.json"), fixture("missing-cwd.json")};
    auto& m = make();
    // No reload() follows: applying the tabs also reads the files, which is how the sessions below
    // appear.
    m.applyTabs({{"/dev/ttys004", "\u2733 Migrate the schema"},
                 {"/dev/ttys005", "Claude Code"},
                 {"/dev/ttys004", "second tab, same tty"}},
                "/dev/ttys009", false);

    const std::string tool = "9b1e7d20-55aa-4f0e-8c3b-2a6d9e0f1c77", resumed = "c3d4e5f6-0a1b-4c2d-8e3f-405162738495",
                      nocwd = "0e9d8c7b-6a5f-4e3d-2c1b-0a9f8e7d6c5b";
    // Newcomers join by `started`: resumed (…560000), tool (…564600), no-cwd (…568900).
    EXPECT_EQ(sessionIds(), (Ids{resumed, tool, nocwd}));
    EXPECT_EQ(rowIds(), (Ids{"live:" + resumed, "live:" + tool, "live:" + nocwd}));
    // Two tabs share ttys004; the first one gives the title, with its leading glyph and space
    // taken off.
    EXPECT_EQ(live(tool)->title, "Migrate the schema");
    EXPECT_EQ(live(resumed)->title, "app");  // "Claude Code" tab, no label: the folder
    EXPECT_EQ(live(nocwd)->title, "?");
    EXPECT_FALSE(live(tool)->unread);  // working
    EXPECT_TRUE(live(resumed)->unread);
    EXPECT_EQ(m.state().order, (Ids{resumed, tool, nocwd}));
    EXPECT_EQ(m.state().knownTitles,
              (std::map<std::string, std::string>{{tool, "Migrate the schema"}, {resumed, "app"}, {nocwd, "?"}}));
}

TEST_F(SessionsReloadTest, SavesAndAnnouncesOnlyWhatChanged) {
    auto a = makeSession("a", "done", 50, 10);
    a.label = "lbl";
    source.files = {a};
    auto& m = make();
    m.reload();
    // One announcement for the session list and one for the rows.
    EXPECT_EQ(announced, 2);
    ASSERT_EQ(store.saves.size(), 1u);
    SessionsState want;
    want.order = {"a"};
    want.knownTitles = {{"a", "lbl"}};
    EXPECT_EQ(store.saves[0], want);

    // Nothing changed in the files, so this reload must neither announce nor save.
    m.reload();
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(store.saves.size(), 1u);

    // A new state changes the session and its row: both lists are announced again.
    source.files[0].state = "working";
    m.reload();
    EXPECT_EQ(announced, 4);
    EXPECT_EQ(m.sessions()[0].state, "working");
}

TEST_F(SessionsReloadTest, CustomNameWinsAndMarksComeFromTheTidiedState) {
    auto done = makeSession("done", "done", 50, 1), work = makeSession("work", "working", 60, 2);
    done.tty = "/dev/ttys003";
    source.files = {done, work};
    // Two of these three flags must go: "work" because it is working, "vanished" because it has no
    // file. The seen mark of "vanished" goes for the same reason.
    store.stored.flagged = {"done", "work", "vanished"};
    store.stored.seen = {{"done", 50}, {"vanished", 3}};
    nameStore.stored = {{"done", "My name"}};
    auto& m = make();
    m.applyTabs({{"/dev/ttys003", "\u2733 Tab title"}}, "", false);
    EXPECT_EQ(live("done")->title, "My name");
    EXPECT_TRUE(live("done")->flagged);
    // The seen mark (50) equals the session's `since` (50), so this finished turn has been read.
    EXPECT_FALSE(live("done")->unread);
    EXPECT_FALSE(live("work")->flagged);
    EXPECT_EQ(m.state().flagged, (std::set<std::string>{"done"}));
    EXPECT_EQ(m.state().seen, (std::map<std::string, double>{{"done", 50}}));
    ASSERT_NE(m.knownTitleOf("done"), nullptr);
    EXPECT_EQ(*m.knownTitleOf("done"), "Tab title");  // the live title is remembered, not the custom name
}

TEST_F(SessionsReloadTest, ArchivedSessionBecomesADormantRowInItsPlace) {
    source.files = {makeSession("a", "done", 0, 1), makeSession("b", "done", 0, 2), makeSession("c", "done", 0, 3)};
    auto& m = make();
    m.reload();
    source.files.erase(source.files.begin() + 1);
    // The ending brings a label and a folder, yet neither becomes the row's title: b was already
    // remembered as "?" while it was live.
    source.history = {ending("b", 1714599990, "label b", "/w/b", Agent::codex)};
    m.reload();
    EXPECT_EQ(rowIds(), (Ids{"live:a", "ended:b", "live:c"}));
    const Dormant* b = dormant("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->title, "?");  // the remembered title comes first
    EXPECT_EQ(b->ended, 1714599990);
    EXPECT_EQ(b->agent, Agent::codex);
    EXPECT_EQ(b->cwd, "/w/b");
    // Only b is looked up in the history, because a and c still have their files.
    EXPECT_EQ(source.endingQueries.back(), Ids{"b"});
}

TEST_F(SessionsReloadTest, DormantTitlesAndRestarts) {
    const double boot = 1714590000;
    probe.boot = boot;
    store.stored.order = {"named", "known", "label", "folder", "noentry"};
    store.stored.knownTitles = {{"known", "Remembered"}, {"named", "old"}};
    nameStore.stored = {{"named", "Custom"}};
    source.history = {ending("named", boot - 60), ending("known", boot - 61, "lbl"), ending("label", boot + 5, "lbl"),
                      ending("folder", boot + 5, std::nullopt, "/w/app")};
    source.history[0].updated = boot - 100;
    source.history[2].updated = boot - 1;
    auto& m = make();
    m.reload();
    EXPECT_EQ(rowIds(), (Ids{"ended:named", "ended:known", "ended:label", "ended:folder"}));
    // Each row shows one source of the title winning: the custom name over the remembered "old",
    // the remembered title over the label "lbl", then a label with nothing above it, and last the
    // final part of the folder, "/w/app" giving "app".
    EXPECT_EQ(dormant("named")->title, "Custom");
    EXPECT_EQ(dormant("known")->title, "Remembered");
    EXPECT_EQ(dormant("label")->title, "lbl");
    EXPECT_EQ(dormant("folder")->title, "app");
    // "named" ended 60 s before the boot and was last active before it, so the restart ended it.
    // "label" ended 5 s after the boot, but its last activity was 1 s before it, which counts too.
    // "folder" ended at the same moment with no activity time to show that, so it does not count.
    EXPECT_TRUE(dormant("named")->byRestart);
    EXPECT_FALSE(dormant("known")->byRestart);
    EXPECT_TRUE(dormant("label")->byRestart);
    EXPECT_FALSE(dormant("folder")->byRestart);
    EXPECT_EQ(m.state().order, (Ids{"named", "known", "label", "folder"}));  // no ending: dropped
}

TEST_F(SessionsReloadTest, ReplacedAndIncineratedFilesGetNoRow) {
    auto old = makeSession("old", "done", 0, 1), fresh = makeSession("new", "working", 0, 2),
         burnt = makeSession("burnt", "done", 0, 3);
    fresh.replaces = "old";
    source.files = {old, fresh, burnt};
    // "burnt" has a file and "inhistory" has an ending, so both stay incinerated and get no row.
    // "ghost" has neither, so its mark is dropped.
    store.stored.incinerated = {"burnt", "ghost", "inhistory"};
    store.stored.order = {"endedold"};
    source.history = {ending("inhistory", 5), ending("endedold", 6)};
    auto lateFile = makeSession("late", "done", 0, 4);
    lateFile.replaces = "endedold";  // a dormant row is not hidden by a replacement
    source.files.push_back(lateFile);
    auto& m = make();
    m.reload();
    // "endedold" holds its stored place, then the newcomers follow by start time: new (2), late
    // (4). "old" is hidden by the session that replaces it, and "burnt" by its mark.
    EXPECT_EQ(rowIds(), (Ids{"ended:endedold", "live:new", "live:late"}));
    EXPECT_EQ(m.state().incinerated, (std::set<std::string>{"burnt", "inhistory"}));
    // One call for the order's ended ids, then one per incinerated id without a file.
    EXPECT_EQ(source.endingQueries, (std::vector<Ids>{{"endedold"}, {"ghost"}, {"inhistory"}}));
}

TEST_F(SessionsReloadTest, RepeatedIdsGiveOneRow) {
    store.stored.order = {"a", "x", "a"};
    auto first = makeSession("a", "done", 1, 1), second = makeSession("a", "working", 2, 1);
    // Two files and two endings carry a repeated id. In both cases the first one listed gives the
    // row: state "done", not "working", and ended 5, not 6.
    source.files = {first, second};
    source.history = {ending("x", 5), ending("x", 6)};
    auto& m = make();
    m.reload();
    EXPECT_EQ(rowIds(), (Ids{"live:a", "ended:x"}));
    EXPECT_EQ(m.rows()[0].session()->state, "done");
    EXPECT_EQ(m.rows()[1].dormant()->ended, 5);
    EXPECT_EQ(m.state().order, (Ids{"a", "x", "a"}));  // the stored order keeps its repeats
}

TEST_F(SessionsReloadTest, ReopeningMarkLastsUntilLiveAgainOrEndingGone) {
    store.stored.order = {"a", "b"};
    source.history = {ending("a", 5), ending("b", 6)};
    auto& m = make();
    m.reload();
    // "a" is passed twice but must be resumed once: the terminal gets one call holding two
    // sessions.
    m.reopen({*dormant("a"), *dormant("b"), *dormant("a")});
    ASSERT_EQ(terminal.resumed.size(), 1u);
    EXPECT_EQ(terminal.resumed[0].size(), 2u);
    EXPECT_TRUE(dormant("a")->reopening);
    EXPECT_TRUE(dormant("b")->reopening);

    m.reopen({*dormant("a")});  // already under way: no terminal call
    EXPECT_EQ(terminal.resumed.size(), 1u);

    // Each mark is cleared by a different route here: "a" is live again, while "b" has neither a
    // file nor an ending.
    source.files = {makeSession("a", "working", 0, 1)};
    source.history = {};  // b's ending is gone too
    m.reload();
    source.history = {ending("a", 7), ending("b", 8)};
    source.files.clear();
    store.stored.order = {};
    // b left the order when its ending went, so adopt() is what gives it a row again. The files
    // and history are read anew as well, which turns a back into an ended row. Both rows must come
    // back without the old mark.
    m.adopt("b");
    EXPECT_FALSE(dormant("a")->reopening);
    EXPECT_FALSE(dormant("b")->reopening);
}

TEST_F(SessionsReloadTest, ReopeningMarkLapsesSoTheReopenCanBeAskedAgain) {
    store.stored.order = {"a"};
    source.history = {ending("a", 5)};
    auto& m = make();
    m.reload();
    m.reopen({*dormant("a")});
    // One second short of the lapse the mark still holds; at exactly reopenLapse it is gone.
    clock.t += Config::Sessions::reopenLapse - 1;
    m.reload();
    EXPECT_TRUE(dormant("a")->reopening);
    // This ignored request must not renew the mark. If it did, the mark would still stand one
    // second later, and the reopen below would be swallowed too.
    m.reopen({*dormant("a")});
    EXPECT_EQ(terminal.resumed.size(), 1u);

    clock.t += 1;  // the terminal never opened it
    m.reload();
    EXPECT_FALSE(dormant("a")->reopening);
    m.reopen({*dormant("a")});
    EXPECT_EQ(terminal.resumed.size(), 2u);
    EXPECT_TRUE(dormant("a")->reopening);
}

// A file cut short while the hook rewrites it is still the session's: it keeps its place in
// the order, its flag and its seen mark, and counts as present for the places, without a row.
TEST_F(SessionsReloadTest, FileUnreadableForOneListingKeepsItsPlaceAndMarks) {
    auto a = makeSession("a", "done", 10, 1), b = makeSession("b", "done", 20, 2);
    source.files = {a, b};
    // The reverse of the start order (a 1, b 2), so a session that lost its place and rejoined as
    // a newcomer would show up in the wrong position.
    store.stored.order = {"b", "a"};
    store.stored.flagged = {"b"};
    store.stored.seen = {{"b", 20}};
    auto& m = make();
    m.reload();
    const SessionsState before = m.state();

    source.files = {a};
    // Naming the id as unreadable is what separates this from a deleted file; without it, b would
    // lose its flag, its seen mark and its place.
    source.unreadable = {"b"};
    m.reload();
    EXPECT_EQ(rowIds(), Ids{"live:a"});
    EXPECT_EQ(m.state().order, before.order);
    EXPECT_EQ(m.state().flagged, before.flagged);
    EXPECT_EQ(m.state().seen, before.seen);
    EXPECT_EQ(m.presentWithoutRow(), std::set<std::string>{"b"});

    // Once the file can be read again, b returns to the first row with its flag, as if nothing had
    // happened.
    source.files = {a, b};
    source.unreadable.clear();
    m.reload();
    EXPECT_EQ(rowIds(), (Ids{"live:b", "live:a"}));
    EXPECT_TRUE(live("b")->flagged);
    EXPECT_TRUE(m.presentWithoutRow().empty());
}

TEST_F(SessionsReloadTest, FolderThatCannotBeListedKeepsEverything) {
    source.files = {makeSession("a", "done", 10, 1)};
    store.stored.flagged = {"a"};
    auto& m = make();
    m.reload();
    const auto rows = m.rows();
    const auto state = m.state();
    const int announcedBefore = announced;
    // A listing that failed says nothing about which files are gone, so the reload keeps rows and
    // state and announces nothing, and the sweep reports no files to act on.
    source.complete = false;
    m.reload();
    EXPECT_EQ(m.rows(), rows);
    EXPECT_EQ(m.state(), state);
    EXPECT_EQ(announced, announcedBefore);
    EXPECT_TRUE(m.sweep().files.empty());
}

TEST_F(SessionsReloadTest, ASessionBeingReplacedIsPresentWithoutARow) {
    auto old = makeSession("old", "done", 0, 1), fresh = makeSession("new", "working", 0, 2);
    fresh.replaces = "old";
    source.files = {old, fresh};
    auto& m = make();
    m.reload();
    EXPECT_EQ(rowIds(), Ids{"live:new"});
    // The replaced session's file still exists, so its id counts as present although its row is
    // hidden.
    EXPECT_EQ(m.presentWithoutRow(), std::set<std::string>{"old"});
}

// A reload remakes only the rows whose session or dormant entry changed; every other row is the
// very entry the last reload published, and the list equals what a model made afresh over the same
// files and state shows.
TEST_F(SessionsReloadTest, OnlyTheChangedRowIsMadeAgain) {
    struct Case {
        const char* what;
        std::string changed;  // the one row made again
        // Takes the whole fixture because a change may go through the files, the tabs, the names
        // or the model.
        std::function<void(SessionsReloadTest&)> change;
    };
    // The indexes rely on the setup in the loop below: files[0] is a, tabs[1] is b's tab and
    // history[1] is d's ending.
    const std::vector<Case> cases = {
        {"a live file rewritten", "a", [](auto& t) { t.source.files[0].state = "working"; }},
        {"a tab's title", "b", [](auto& t) { t.tabs[1].title = "\u2733 Other task"; }},
        {"a session named", "a", [](auto& t) { t.names->rename("a", "Mine"); }},
        {"a dormant session named", "c", [](auto& t) { t.names->rename("c", "Mine"); }},
        {"a history file rewritten", "d", [](auto& t) { t.source.history[1].label = "relabelled"; }},
        {"a finished turn seen", "a", [](auto& t) { t.model->markSeen(*t.live("a")); }},
        {"a session flagged", "b", [](auto& t) { t.model->toggleFlag(*t.live("b")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so a name, flag or seen mark left by the case before would
        // alter this one's starting rows.
        store.stored = SessionsState{};
        nameStore.stored.clear();
        auto a = makeSession("a", "done", 50, 1), b = makeSession("b", "done", 60, 2);
        a.tty = "/dev/ttys001";
        b.tty = "/dev/ttys002";
        source.files = {a, b};
        store.stored.order = {"a", "c", "b", "d"};
        source.history = {ending("c", 1714599000, "label c"), ending("d", 1714599100, "label d")};
        tabs = {{"/dev/ttys001", "\u2733 Task a"}, {"/dev/ttys002", "\u2733 Task b"}};
        auto& m = make();
        m.applyTabs(tabs, "", false);
        ASSERT_EQ(rowIds(), (Ids{"live:a", "ended:c", "live:b", "ended:d"}));
        // A copy of the list that keeps hold of the published entries, so they can be compared by
        // identity after the change.
        const std::vector<Row> before = m.rows();

        c.change(*this);
        // The same call for every case: it passes on a changed title and also rereads the files,
        // names and marks.
        m.applyTabs(tabs, "", false);
        ASSERT_EQ(m.rows().size(), before.size());
        // sameEntry() must hold for every row except the changed one: a true result there means a
        // stale row, a false one elsewhere means needless work.
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(m.rows()[i].sameEntry(before[i]), m.rows()[i].id() != c.changed) << m.rows()[i].id();
        // Guards against a change that had no effect on what the rows show.
        EXPECT_NE(m.rows(), before);

        // A second model shares no entries with the first and starts from the stored names and
        // state. Equal rows therefore mean equal content, and show that no reused entry missed a
        // change.
        Names freshNames(nameStore);
        Sessions fresh(source, probe, terminal, store, freshNames, clock);
        fresh.applyTabs(tabs, "", false);
        EXPECT_EQ(m.rows(), fresh.rows());
    }
}

}  // namespace
}  // namespace brindlecove
