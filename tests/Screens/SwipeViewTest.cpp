/*
 * Swipes rows with made-up wheel events and checks how far they move, which row Navigation names
 * as swiped, and whether the list would still get the event. Phased scrolling goes straight to the
 * row, while phase-less notches go through its window. Two kinds of time are involved: work on the
 * manual executor waits for the test to advance it, whereas the springs and the end of a notch run
 * need the real event loop. On release the model takes its resting offset at once, and the widgets
 * reach it later as the spring settles.
 */
#include "Screens/SwipeView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/ManualExecutor.h"
#include "Screens/ClickGlow.h"
#include "ScreensModel/Navigation.h"
#include "support/QtApp.h"

namespace brindlecove {
namespace {

struct SwipeViewRig {
    SwipeViewRig() { testing::qtApp(); }

    ManualExecutor main;
    // Refers to `main`, so it must stay declared after it.
    ExecutorScheduler scheduler{main};
    Navigation nav;
    std::vector<std::string> slid;
    std::vector<std::string> ejected;

    std::unique_ptr<SwipeToIncinerateView> view(const std::string& id) {
        // The callbacks below capture this rig, so it has to outlive the views; the tests declare
        // it before them.
        auto v = std::make_unique<SwipeToIncinerateView>(
            new QLabel("row"), id, nav, scheduler, [] { return 1.0; },
            [this](const std::string& s, std::function<void()> then) {
                // Stands in for the slide animation: it notes the row and calls `then` 0.34
                // seconds later on the manual clock, so the test decides when the slide is over.
                slid.push_back(s);
                scheduler.after(0.34, std::move(then));
            },
            [this](const std::string& s) { ejected.push_back(s); });
        v->resize(300, 40);
        v->show();
        return v;
    }

    // Sends one wheel event to the row; true when the row kept it from the list.
    static bool wheel(QWidget& row, Qt::ScrollPhase phase, int dx, int dy, QPoint at = {150, 20}) {
        // The pixel distance is dx and dy, and the angle is eight times that, so both deltas agree
        // in direction. Positive dx opens the row to the left.
        QWheelEvent e(QPointF(at), QPointF(row.mapToGlobal(at)), QPoint(dx, dy), QPoint(dx * 8, dy * 8),
                      Qt::NoButton, Qt::NoModifier, phase, false);
        QApplication::sendEvent(&row, &e);
        return e.isAccepted();
    }
    // Sends a phase-less wheel event (a mouse wheel, or any wheel on X11) the
    // way the window system's events come: to the row's window, which hands
    // it to the widget under the pointer.
    static void notch(QWidget& row, QPoint angle, QPoint at = {150, 20}) {
        // The native window exists because view() has shown the row; a widget that was never shown
        // may have none.
        QWindow* window = row.window()->windowHandle();
        ASSERT_NE(window, nullptr);
        const QPoint inWindow = row.mapTo(row.window(), at);
        // The pixel delta stays empty, as with a plain mouse wheel, so the distance must come from
        // the angle alone.
        QWheelEvent e(QPointF(inWindow), QPointF(row.mapToGlobal(at)), QPoint(), angle, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window, &e);
    }
    // Turns the event loop until the run of phase-less events has ended by itself.
    static bool runEnded() {
        QDeadlineTimer deadline(5000);
        // The catcher is shared by the whole application, so an unfinished run would carry over
        // into the next case or test. The run ends in real time, which advancing the manual
        // executor cannot bring about; the deadline keeps a run that never ends from hanging the
        // test.
        while (SwipeCatcherApp::shared().inRun()) {
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    // The step that locks the axis counts as travel too, so swipe(row, 60) drags the row 65 points
    // before letting go.
    static void swipe(QWidget& row, int dx) {
        wheel(row, Qt::ScrollBegin, 0, 0);
        wheel(row, Qt::ScrollUpdate, 5, 0);  // locks the axis
        wheel(row, Qt::ScrollUpdate, dx, 0);
        wheel(row, Qt::ScrollEnd, 0, 0);
    }
};

TEST(SwipeViewTest, ASidewaysSwipe_IsKeptFromTheListAndOpensTheRow) {
    SwipeViewRig t;
    auto v = t.view("a");
    // Nothing has moved yet, so the direction is unknown and the list still gets the event.
    EXPECT_FALSE(SwipeViewRig::wheel(*v, Qt::ScrollBegin, 0, 0));
    EXPECT_TRUE(SwipeViewRig::wheel(*v, Qt::ScrollUpdate, 5, 0));
    // The row is named as swiped as soon as the axis is locked, before it is open.
    EXPECT_EQ(t.nav.swiped(), "a");
    EXPECT_TRUE(SwipeViewRig::wheel(*v, Qt::ScrollUpdate, 60, 0));
    EXPECT_TRUE(SwipeViewRig::wheel(*v, Qt::ScrollEnd, 0, 0));
    EXPECT_TRUE(SwipeViewRig::wheel(*v, Qt::ScrollMomentum, 10, 0));  // no scrolling after it
    EXPECT_TRUE(v->model().open());
    // The drag covered 5 + 60 = 65 points; letting go carries the row on to its resting place at
    // 104.
    EXPECT_DOUBLE_EQ(v->model().offset(), -104);
}

TEST(SwipeViewTest, AVerticalScroll_GoesToTheListAndNeverMovesTheRow) {
    SwipeViewRig t;
    auto v = t.view("a");
    SwipeViewRig::wheel(*v, Qt::ScrollBegin, 0, 0);
    // Six down against one across locks this gesture as vertical. The 40 sideways that follow are
    // therefore still left to the list, and so is the momentum.
    EXPECT_FALSE(SwipeViewRig::wheel(*v, Qt::ScrollUpdate, 1, 6));
    EXPECT_FALSE(SwipeViewRig::wheel(*v, Qt::ScrollUpdate, 40, 0));
    EXPECT_FALSE(SwipeViewRig::wheel(*v, Qt::ScrollMomentum, 0, 10));
    EXPECT_DOUBLE_EQ(v->model().offset(), 0);
    EXPECT_FALSE(t.nav.swiped());
}

TEST(SwipeViewTest, WheelNotchesThroughTheWindow_OpenTheRowOnlyToTheLeft) {
    struct Case {
        const char* what;
        QPoint angle;  // of each of three notches
        bool swipes;
    };
    const Case cases[] = {
        {"to the left (button 6)", {120, 0}, true},
        {"to the right (button 7)", {-120, 0}, false},  // never right of rest, so it springs back
        {"up", {0, 120}, false},
        {"down", {0, -120}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SwipeViewRig t;
        auto v = t.view("a");
        for (int i = 0; i < 3; ++i) SwipeViewRig::notch(*v, c.angle);
        const bool sideways = c.angle.y() == 0;
        // A run to the right claims the swipe as well, although the row does not move; up and down
        // never claim it.
        EXPECT_EQ(t.nav.swiped(), sideways ? std::optional<std::string>("a") : std::nullopt);
        // Three notches of 120 make 3 x 15 = 45 points to the left, while the run is still going
        // on.
        EXPECT_DOUBLE_EQ(v->model().offset(), c.swipes ? -45 : 0);  // 15 points a notch
        ASSERT_TRUE(SwipeViewRig::runEnded());
        // Runs what is already due on the manual executor, which turning Qt's event loop does not
        // do.
        t.main.advance(0);
        EXPECT_EQ(v->model().open(), c.swipes);
        EXPECT_DOUBLE_EQ(v->model().offset(), c.swipes ? -104 : 0);
        // Once the run has ended, the claim stays only with a row that opened; the one swiped to
        // the right has given it up.
        EXPECT_EQ(t.nav.swiped(), c.swipes ? std::optional<std::string>("a") : std::nullopt);
    }
}

TEST(SwipeViewTest, TheEjectButton_FillsTheGapAndEjectsAfterTheSlide) {
    SwipeViewRig t;
    auto v = t.view("a");
    SwipeViewRig::wheel(*v, Qt::ScrollBegin, 0, 0);
    SwipeViewRig::wheel(*v, Qt::ScrollUpdate, 5, 0);
    SwipeViewRig::wheel(*v, Qt::ScrollUpdate, 25, 0);
    EXPECT_TRUE(v->ejectButton()->isVisible());
    // 5 + 25 points of travel open a gap of 30. In a row 300 wide the button fills x 270 to 299,
    // and QRect::right names the last pixel inside, hence 299.
    EXPECT_EQ(v->ejectButton()->width(), 30);
    EXPECT_EQ(v->ejectButton()->geometry().right(), 299);
    EXPECT_EQ(v->content()->x(), -30);
    SwipeViewRig::wheel(*v, Qt::ScrollUpdate, 30, 0);
    // Lets go after 5 + 25 + 30 = 60 points, which is enough to open the row.
    SwipeViewRig::wheel(*v, Qt::ScrollEnd, 0, 0);
    // The spring settles with the row open.
    EXPECT_TRUE(QTest::qWaitFor([&] { return v->ejectButton()->width() == 104; }, 5000));
    EXPECT_EQ(v->ejectButton()->width(), 104);
    EXPECT_EQ(v->ejectButton()->text(), QString::fromUtf8("Eject \u23CF"));
    // A row's click glow under the button leaves the button's click alone.
    EXPECT_TRUE(NotARowClick::covers(v->ejectButton()->mapTo(v->window(), QPoint(10, 10)), v->window()));

    QTest::mouseClick(v->ejectButton(), Qt::LeftButton);
    // The click starts the slide only. The eject callback must wait for the slide's end, so it
    // stays empty until the clock has moved 0.34 seconds.
    EXPECT_EQ(t.slid, std::vector<std::string>{"a"});
    EXPECT_TRUE(t.ejected.empty());
    t.main.advance(0.34);
    EXPECT_EQ(t.ejected, std::vector<std::string>{"a"});
}

TEST(SwipeViewTest, AClickOnTheOpenRow_ClosesIt) {
    SwipeViewRig t;
    auto v = t.view("a");
    SwipeViewRig::swipe(*v, 60);
    // The closer's visibility is read after a turn of the event loop, here and again after the
    // click.
    QCoreApplication::processEvents();
    ASSERT_TRUE(v->closer()->isVisible());
    // The closer takes the click meant for the open row, so clicking the row shuts it and ejects
    // nothing.
    QTest::mouseClick(v->closer(), Qt::LeftButton);
    EXPECT_FALSE(v->model().open());
    EXPECT_FALSE(t.nav.swiped());
    EXPECT_TRUE(t.ejected.empty());
    QCoreApplication::processEvents();
    EXPECT_FALSE(v->closer()->isVisible());
}

TEST(SwipeViewTest, SwipingAnotherRow_SpringsTheFirstShut) {
    SwipeViewRig t;
    auto a = t.view("a");
    auto b = t.view("b");
    SwipeViewRig::swipe(*a, 60);
    // Navigation holds a single swiped row, so claiming it for "b" takes it from "a", which has to
    // close in answer.
    SwipeViewRig::swipe(*b, 60);
    t.main.advance(0);
    // The first row's spring settles shut.
    EXPECT_TRUE(QTest::qWaitFor([&] { return a->content()->x() == 0 && !a->ejectButton()->isVisible(); }, 5000));
    EXPECT_DOUBLE_EQ(a->model().offset(), 0);
    EXPECT_EQ(a->content()->x(), 0);
    EXPECT_FALSE(a->ejectButton()->isVisible());
    EXPECT_TRUE(b->model().open());
}

}  // namespace
}  // namespace brindlecove
