/*
 * Builds rows for live and ended sessions and checks what a record turns into on screen and what a
 * click sends. Each row gets a HUDEnvironment made from a test rig, whose list of sent triggers
 * the tests read back after a click. The environment's clock is a plain function returning a fixed
 * or test-driven time, so elapsed times in the subtitles are exact. One test also counts layout
 * requests, to tell a repainted label from a row that is laid out again.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <QTest>

#include "Core/WindowTriggers.h"
#include "Screens/AgentTagView.h"
#include "Screens/DormantRow.h"
#include "Screens/SessionRow.h"
#include "support/QtApp.h"
#include "support/ScreensFixture.h"
#include "support/ScreensRig.h"

namespace brindlecove {
namespace {

// The agent tags a row shows (a row without a tag keeps a hidden one).
int shownTags(const QWidget& row) {
    int n = 0;
    // isHidden looks at the tag's own flag, while isVisible would also be false for each tag of a
    // row that was never shown, as in the flagged row's test.
    for (auto* tag : row.findChildren<AgentTagView*>()) n += tag->isHidden() ? 0 : 1;
    return n;
}

struct RowFixture : ::testing::Test {
    // The members below are built before this body runs, so only widgets made in the test bodies
    // can count on the application being there.
    RowFixture() { testing::qtApp(); }
    testing::ScreensRig rig;
    // Has to follow the rig, since its initializer takes the HUD, window, navigation and drag
    // state from it.
    HUDEnvironment env{
        .hud = rig.hud(),
        .window = rig.window,
        .nav = rig.nav,
        .drag = rig.drag,
        .now = [] { return 1042.0; },
    };
};

TEST_F(RowFixture, SessionRowShowsItsTextsAndFocusesOnClick) {
    auto live = testing::liveState("working", 1000, std::string("Bash"));
    auto record = testing::liveRecord("s1", live);
    record.agent = Agent::codex;
    SessionRow row(record, live, env);
    row.resize(300, 50);
    row.show();
    EXPECT_EQ(row.title(), "Session s1");
    // The state began at 1000 and the fixture's clock reads 1042, which gives 42s.
    EXPECT_EQ(row.subtitle(), QString::fromUtf8("working \u00B7 Bash \u00B7 42s"));
    EXPECT_EQ(row.objectName(), "row-s1");
    EXPECT_EQ(row.mark().look(), MarkLook::working);
    EXPECT_EQ(shownTags(row), 1);

    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(100, 20));
    ASSERT_EQ(rig.sent().size(), 1u);
    EXPECT_EQ(rig.sent()[0], AnyTrigger(FocusSession{"s1"}));
}

// Counts the layout requests that reach a widget.
struct LayoutRequests : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest) ++count;
        // Returning false passes the event on, so counting does not change how the widget behaves.
        return false;
    }
};

// The subtitle of a working row ticks every second: each tick repaints its label alone, with no
// layout pass over the row or the list it stands in; a new record still lays the row out.
TEST(SessionRowTicks, AnUnchangedRowsTickRepaintsItsSubtitleWithoutALayoutPass) {
    testing::qtApp();
    testing::ScreensRig rig;
    // The environment's clock reads this variable by reference, so assigning to it moves time for
    // the row.
    double now = 1042;
    HUDEnvironment env{
        .hud = rig.hud(),
        .window = rig.window,
        .nav = rig.nav,
        .drag = rig.drag,
        .now = [&now] { return now; },
    };
    auto live = testing::liveState("working", 1000, std::string("Bash"));
    auto record = testing::liveRecord("s1", live);
    QWidget list;
    auto* column = new QVBoxLayout(&list);
    // The layout gives the row to `list`, which deletes it. `list` is declared after the
    // environment and the rig, so the row goes before what it uses.
    auto* row = new SessionRow(record, live, env);
    column->addWidget(row);
    column->addWidget(new QLabel("below"));
    list.resize(300, 120);
    list.show();
    // Handles the first layout pass before the filters go in; otherwise its requests would be
    // counted against the ticks.
    QCoreApplication::processEvents();
    const QRect frame = row->geometry();
    LayoutRequests requests;
    list.installEventFilter(&requests);
    row->installEventFilter(&requests);

    // From the start at 1000, 1043 gives 43s and 1100 gives 100 seconds, shown as the whole minute
    // 1m. The second text differs in length from the first and still must not cause a layout.
    for (const auto& [at, text] : {std::pair{1043.0, "working \u00B7 Bash \u00B7 43s"},
                                   std::pair{1100.0, "working \u00B7 Bash \u00B7 1m"}}) {
        now = at;
        row->tick();
        // Layout requests are posted, not sent at once, so a tick's request would only be seen
        // after this.
        QCoreApplication::processEvents();
        EXPECT_EQ(row->subtitle(), QString::fromUtf8(text));
    }
    EXPECT_EQ(requests.count, 0);
    EXPECT_EQ(row->geometry(), frame);

    auto waiting = testing::liveState("waiting", 1000, std::string("permission"));
    row->setRecord(testing::liveRecord("s1", waiting), waiting);
    QCoreApplication::processEvents();
    // Also proves the filters do see requests, so the zero above means something.
    EXPECT_GT(requests.count, 0);
}

TEST_F(RowFixture, FlaggedRowShowsTheUnreadMarkAndItsMenuComesFromTheProvider) {
    auto live = testing::liveState("waiting");
    auto record = testing::liveRecord("s2", live);
    record.flagged = true;
    SessionRow row(record, live, env);
    EXPECT_EQ(row.mark().look(), MarkLook::unread);
    // The mark draws the unread look in place of the waiting one, but its accessible name keeps
    // both the state and the flag.
    EXPECT_EQ(row.mark().accessibleName(), "waiting unread");
    EXPECT_EQ(shownTags(row), 0);
    row.setMenuProvider([](QMenu& m) { m.addAction("Mark unread"); });
    QMenu menu;
    row.fillMenu(menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), "Mark unread");
}

TEST_F(RowFixture, DormantRowResumesFromTheRowAndTheButtonOnce) {
    auto record = testing::endedRecord("d1", 1000, true);
    record.agent = Agent::codexApp;
    DormantRow row(record, *record.dormant(), env);
    row.resize(300, 50);
    row.show();
    EXPECT_TRUE(row.subtitle().startsWith(QString::fromUtf8("paused by a restart \u00B7 ")));
    EXPECT_EQ(row.mark().accessibleName(), "ended");
    EXPECT_EQ(shownTags(row), 1);
    ASSERT_NE(row.resumeButton(), nullptr);

    QTest::mouseClick(row.resumeButton(), Qt::LeftButton);
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(60, 20));
    const AnyTrigger reopen = ReopenSessions{{"d1"}};
    // Two clicks give exactly two triggers: the button's click must not reach the row as well,
    // which would make three.
    ASSERT_EQ(rig.sent().size(), 2u);
    EXPECT_EQ(rig.sent()[0], reopen);
    EXPECT_EQ(rig.sent()[1], reopen);
}

TEST_F(RowFixture, ReopeningDormantRowHasNoButtonButStillClicks) {
    // Unlike "d1", this record is already being reopened, which takes away the button and changes
    // the subtitle and the mark's name.
    auto record = testing::endedRecord("d2", 1000, false, true);
    DormantRow row(record, *record.dormant(), env);
    row.resize(300, 50);
    row.show();
    EXPECT_EQ(row.subtitle(), QString::fromUtf8("resuming\u2026"));
    EXPECT_EQ(row.mark().accessibleName(), "resuming");
    EXPECT_EQ(row.resumeButton(), nullptr);
    EXPECT_EQ(shownTags(row), 0);
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(60, 20));
    ASSERT_EQ(rig.sent().size(), 1u);
    // A click on the row still asks for the reopening, even while the row says it is resuming.
    EXPECT_EQ(rig.sent()[0], AnyTrigger(ReopenSessions{{"d2"}}));
}

}  // namespace
}  // namespace brindlecove
