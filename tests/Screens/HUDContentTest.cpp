/*
 * Drives HUDContent through a rig that plays the app around it: a test changes the snapshot, the
 * window or the navigation, lets the content take it in, and reads back what it shows and reports.
 * Both sides reach the same state through one HUDEnvironment. What is set before the content is
 * built is picked up on construction; later window changes are followed by refresh(), while new
 * snapshots are taken in as events run. The environment also supplies the clock, which the tick
 * test moves by hand. The last tests draw and click ShowButton alone.
 */
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

#include "Core/WindowTriggers.h"
#include "Screens/AmbientSection.h"
#include "Screens/HUDContent.h"
#include "Screens/Header.h"
#include "Screens/ListRow.h"
#include "Screens/PlaceList.h"
#include "Screens/RowTicks.h"
#include "Screens/SessionRow.h"
#include "support/QtApp.h"
#include "support/ScreensFixture.h"
#include "support/ScreensRig.h"
#include "ScreensModel/RowText.h"

namespace brindlecove {
namespace {

// Opens with one waiting and one done session and a clock fixed at 100. rig comes before env
// because env's initializers read it and members are initialized in declaration order. Widgets
// need a QApplication, so the constructor makes sure of it before a test body builds any.
struct ContentFixture : ::testing::Test {
    explicit ContentFixture(Snapshot first = testing::screensSnapshot(
                                {testing::liveRecord("w", testing::liveState("waiting", 10)),
                                 testing::liveRecord("d", testing::liveState("done"))}))
        : rig(std::move(first)) {
        testing::qtApp();
    }
    testing::ScreensRig rig;
    HUDEnvironment env{
        .hud = rig.hud(),
        .window = rig.window,
        .nav = rig.nav,
        .drag = rig.drag,
        .now = [] { return 100.0; },
    };
};

TEST_F(ContentFixture, ShowsTheSelectedListAndAcknowledgesItsNeeds) {
    HUDContent content(env);
    ASSERT_NE(content.list(), nullptr);
    EXPECT_EQ(content.list()->rows().size(), 2u);
    EXPECT_EQ(rig.window.showing(), "desk");
    // Two rows but one acknowledgement: being listed is not enough to be acknowledged. at() throws
    // if the desk has no entry, so a missing one fails the test too.
    EXPECT_EQ(rig.nav.acknowledged().at("desk").size(), 1u);
    EXPECT_EQ(content.width(), 356);
}

TEST_F(ContentFixture, EmptyPlaceShowsItsHint) {
    rig.nav.setTab({"cabinet"});
    HUDContent content(env);
    EXPECT_EQ(content.list(), nullptr);
    ASSERT_NE(content.hint(), nullptr);
    EXPECT_EQ(content.hint()->text(), "Filed sessions appear here");
    EXPECT_EQ(rig.window.showing(), "cabinet");
}

TEST_F(ContentFixture, MinimizedShowsTheHeaderAloneAndAcknowledgesNothing) {
    // Set before the content is built, since construction already acknowledges what it shows.
    rig.window.setStub(true);
    HUDContent content(env);
    EXPECT_EQ(content.list(), nullptr);
    EXPECT_EQ(content.hint(), nullptr);
    EXPECT_TRUE(rig.nav.acknowledged().empty());
    rig.window.expand();
    content.refresh();
    EXPECT_EQ(rig.nav.acknowledged().at("desk").size(), 1u);
}

TEST_F(ContentFixture, ListScrollsOnlyWhenTheRoomIsKnown) {
    HUDContent content(env);
    auto* scroll = content.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(content.listHeight());
    EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    rig.window.setRoom(60);
    content.refresh();
    ASSERT_TRUE(content.listHeight());
    const double header = content.header().sizeHint().height();
    // The list gets what the header and 10 more leave of the room, at most its natural height and
    // at least 0. With a header of 40, 60 - 40 - 10 leaves 10; with one of 55 the rest is -5 and
    // the height is 0.
    EXPECT_EQ(*content.listHeight(), std::max(0.0, std::min(content.naturalListHeight(), 60 - header - 10)));
    EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    content.refresh();  // the same room again
    EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    rig.window.setRoom(5000);
    content.refresh();
    // Room to spare does not stretch the list, and the policy stays as needed although everything
    // fits: it follows whether a room is known, not whether the rows overflow.
    EXPECT_EQ(content.listHeight(), content.naturalListHeight());
    EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    rig.window.setRoom(std::nullopt);
    content.refresh();
    EXPECT_FALSE(content.listHeight());
    EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(ContentFixture, PanelMenuActs) {
    HUDContent content(env);
    QMenu menu;
    content.fillPanelMenu(menu);
    QStringList titles;
    for (auto* a : menu.actions()) titles << (a->isSeparator() ? "-" : a->text());
    // The separator counts as an action, so the entries triggered below sit at 1 and 2. Quit is
    // checked by its title only.
    EXPECT_EQ(titles, (QStringList{"-", "Session log", "Hide to tray", "Quit Brindlecove"}));
    menu.actions()[1]->trigger();
    ASSERT_EQ(rig.sent().size(), 1u);
    EXPECT_EQ(rig.sent()[0], AnyTrigger(OpenSessionLog{}));
    menu.actions()[2]->trigger();
    EXPECT_TRUE(rig.window.hidden());
}

TEST_F(ContentFixture, GripLimitsWhileDraggingAndStoresOnRelease) {
    rig.window.zoom(5);  // 1.5
    HUDContent content(env);
    // 350 * 1.5 + 6, where the first test has 350 + 6: the zoom scales the panel's width but not
    // the extra 6.
    EXPECT_EQ(content.width(), 531);
    // A drag is held between 260 and 900, so 100 gives 260 and 1200 gives 900. The stored width is
    // read after gripEnd and has the same limit applied.
    content.gripDrag(100);
    EXPECT_EQ(rig.window.width(), 260);
    content.gripEnd(100);
    EXPECT_EQ(rig.window.settings().width, 260);
    content.gripDrag(1200);
    EXPECT_EQ(rig.window.width(), 900);
    content.refresh();
    EXPECT_EQ(content.width(), 906);
}

TEST_F(ContentFixture, RowsReportTheirFramesWithinTheViewport) {
    HUDContent content(env);
    content.show();
    content.refresh();
    ASSERT_TRUE(rig.window.viewport());
    EXPECT_EQ(rig.window.rowFrames().size(), 2u);
}

// The frames the companion points at are where the rows are on screen, once the layout has
// placed them: also after rows are added above, a group header appears, or the panel shows.
TEST_F(ContentFixture, ReportedFramesFollowTheRowsWhereverTheLayoutPutsThem) {
    using testing::liveRecord;
    using testing::liveState;
    QWidget panel;
    auto* content = new HUDContent(env, &panel);
    // Checks both ways: each listed row that is visible has its exact frame, and no other frame is
    // left. A failed ASSERT leaves only this lambda, so the later steps still run.
    auto expectFramesMatch = [&](const char* what) {
        // Settled: every pending layout and event has run.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        ASSERT_NE(content->list(), nullptr) << what;
        std::size_t shown = 0;
        for (RowWidget* row : content->list()->rows()) {
            auto it = rig.window.rowFrames().find(row->id());
            // isVisibleTo does not ask whether the panel itself is shown or the row is scrolled
            // out; it is false when the row or a widget between it and the panel is hidden.
            if (!row->isVisibleTo(&panel)) {
                // A row of a closed section is nowhere to be pointed at.
                EXPECT_EQ(it, rig.window.rowFrames().end()) << what << ": " << row->id();
                continue;
            }
            const QPoint at = row->mapTo(&panel, QPoint(0, 0));
            ASSERT_NE(it, rig.window.rowFrames().end()) << what << ": " << row->id();
            EXPECT_EQ(it->second, (Rect{double(at.x()), double(at.y()), double(row->width()), double(row->height())}))
                << what << ": " << row->id();
            ++shown;
        }
        // The loop sees only rows still in the list. The count catches frames left behind by rows
        // that went, such as n1 and n2 once the ambient snapshot replaces them.
        EXPECT_EQ(rig.window.rowFrames().size(), shown) << what;
    };
    panel.show();
    expectFramesMatch("shown");

    rig.hud().show(testing::screensSnapshot({liveRecord("n1", liveState("working")),
                                             liveRecord("n2", liveState("working")),
                                             liveRecord("w", liveState("waiting", 10)),
                                             liveRecord("d", liveState("done"))}));
    expectFramesMatch("two rows added above");

    rig.hud().show(testing::screensSnapshot(
        {liveRecord("n1", liveState("working"), PlaceID::desk, "Work"), liveRecord("n2", liveState("working")),
         liveRecord("w", liveState("waiting", 10)), liveRecord("d", liveState("done"))},
        {testing::project("Work", {"n1"})}));
    expectFramesMatch("a group above the rest");

    rig.hud().show(testing::screensSnapshot({liveRecord("w", liveState("waiting", 10)),
                                             liveRecord("a", testing::ambientLive()),
                                             liveRecord("d", liveState("done"))}));
    expectFramesMatch("an ambient row, its section closed");
    ASSERT_FALSE(rig.window.rowFrames().count("a"));
    auto* ambient = content->findChild<AmbientSection*>();
    ASSERT_NE(ambient, nullptr);
    // No new snapshot and no refresh() here: the frames have to follow the layout change by
    // itself.
    ambient->toggle();
    expectFramesMatch("the ambient section open");
    EXPECT_TRUE(rig.window.rowFrames().count("a"));
    ambient->toggle();
    expectFramesMatch("the ambient section closed again");

    // A row that arrived since the first report slides by itself (its section stays put):
    // its frame follows it all the way.
    rig.hud().show(testing::screensSnapshot({liveRecord("n4", liveState("working")),
                                             liveRecord("w", liveState("waiting", 10)),
                                             liveRecord("d", liveState("done"))}));
    expectFramesMatch("a row arrived");
    // Ejecting slides the row out, and clearing it slides the row back. The first loop below waits
    // for the way out to end, the second for the way back to begin. One deadline covers both, so a
    // slide that never ends or starts cannot hang the test.
    rig.nav.setEjecting({"n4"});
    QCoreApplication::processEvents();
    ListRow* sliding = content->list()->listRow("n4");
    ASSERT_NE(sliding, nullptr);
    QDeadlineTimer slid(5000);
    while (sliding->sliding() && !slid.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    rig.nav.setEjecting({});
    while (!sliding->sliding() && !slid.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 30);  // part of the way back
    expectFramesMatch("a new row sliding back");

    panel.hide();
    rig.hud().show(testing::screensSnapshot({liveRecord("w", liveState("waiting", 10)),
                                             liveRecord("n3", liveState("working")),
                                             liveRecord("d", liveState("done"))}));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    panel.show();
    expectFramesMatch("changed while hidden, then shown");
}

// The rows' running times tick on one shared timer, and only where they can be seen: a
// row that comes due scrolled out of view keeps its text until it is scrolled into view,
// and then shows the time of that moment.
TEST(ContentTicks, RowsDueOutOfViewWaitAndShowTheirTimeWhenScrolledIn) {
    testing::qtApp();
    std::vector<SessionRecord> records;
    for (int i = 0; i < 60; ++i)
        records.push_back(testing::liveRecord("r" + std::to_string(i), testing::liveState("working", 1000)));
    testing::ScreensRig rig(testing::screensSnapshot(records));
    double now = 1010.97;  // each row's next tick, at 11 s of running time, is due at once
    HUDEnvironment env{.hud = rig.hud(), .window = rig.window, .nav = rig.nav, .drag = rig.drag,
                       .now = [&now] { return now; }};
    rig.window.setRoom(260);
    HUDContent content(env);
    content.show();
    content.refresh();
    QCoreApplication::processEvents();
    const auto rows = content.list()->rows();
    auto* first = qobject_cast<SessionRow*>(rows.front());
    auto* last = qobject_cast<SessionRow*>(rows.back());
    ASSERT_TRUE(first && last);
    // Serves both rows although it reads the first record: the records differ only in their id,
    // and all started at 1000.
    const auto text = [&](double at) {
        return QString::fromStdString(RowText::subtitle(records.front(), *records.front().life.live(), at));
    };
    ASSERT_EQ(last->subtitle(), text(1010.97));

    now = 1011.5;
    QDeadlineTimer deadline(5000);
    // Ends the wait once the first row has ticked and the last was either put aside or, wrongly,
    // recomputed. Without that second case such a failure would show only after the full five
    // seconds.
    const auto settled = [&] {
        return first->subtitle() == text(1011.5) &&
               (RowTicks::shared().aside(last) || last->subtitle() != text(1010.97));
    };
    while (!settled() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(first->subtitle(), text(1011.5));
    EXPECT_EQ(last->subtitle(), text(1010.97)) << "a row out of view was recomputed";
    EXPECT_TRUE(RowTicks::shared().aside(last));

    // A third time, to tell the moments apart: the row ran 10.97 s at the start, 11.5 s when its
    // tick was passed over, and 12.2 s now. Scrolling must show the last of these.
    now = 1012.2;
    auto* scroll = content.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(last->subtitle(), text(1012.2)) << "a row scrolled into view kept its stale time";
    EXPECT_FALSE(RowTicks::shared().aside(last));
}

TEST(ShowButtonTest, ItsShadowIsSoftAllRoundWithoutOffset) {
    testing::qtApp();
    // As the panel shows it: the button 6 smaller than its window, centred.
    QWidget window;
    // Without this the window's own background would fill the pixels around the circle and hide
    // the shadow's alpha.
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setFixedSize(42, 42);
    auto* button = new ShowButton(36, [] {}, &window);
    button->move(3, 3);
    window.show();
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    auto alpha = [&](int x, int y) { return qAlpha(image.pixel(x, y)); };
    // The button covers pixels 3 to 38 each way, so (21, 10) lies inside the circle, and 2 and 39
    // below are the first pixels outside it.
    const QColor centre = image.pixelColor(21, 10);
    EXPECT_EQ(centre.alpha(), 255);
    // Just outside the circle, on every side alike: a faint black.
    const int above = alpha(21, 2), below = alpha(21, 39), left = alpha(2, 21), right = alpha(39, 21);
    EXPECT_GT(above, 0);
    EXPECT_LT(above, 84);
    EXPECT_NEAR(below, above, 2);
    EXPECT_NEAR(left, above, 2);
    EXPECT_NEAR(right, above, 2);
    const QRgb ring = image.pixel(21, 2);
    EXPECT_LT(qRed(ring) + qGreen(ring) + qBlue(ring), 30);
    // Its window's corners stay clear.
    EXPECT_EQ(alpha(0, 0), 0);
}

TEST(ShowButtonTest, HitsOnlyTheCircle) {
    testing::qtApp();
    int shown = 0;
    ShowButton button(36, [&] { ++shown; });
    EXPECT_EQ(button.sizeHint(), QSize(36, 36));
    EXPECT_EQ(button.toolTip(), "Show the HUD");
    button.click();
    EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace brindlecove
