/*
 * Sends presses, moves and releases to the header, its tabs and the width grips, and checks what
 * each becomes: a click, a move of the panel, a resize or nothing. GrabRig installs the grabs with
 * two fake window-system callbacks, which log each request and answer with a flag the test can
 * set. That flag decides whether the window system takes over or the program follows the pointer
 * itself. Time comes from an executor that the tests advance by hand, so a hold ends without
 * sleeping.
 */
#include "Screens/PanelGrabs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include "support/ManualExecutor.h"
#include "Screens/HUDContent.h"
#include "Screens/Header.h"
#include "Screens/TabLabel.h"
#include "support/QtApp.h"
#include "support/ScreensFixture.h"
#include "support/ScreensRig.h"

namespace brindlecove {
namespace {

struct WithApp {
    WithApp() { testing::qtApp(); }
};

// Delivers one event straight to the widget, before returning. Callers give global positions and
// the local one is worked out anew each time, so a gesture stays correct while the panel moves
// under the pointer. A move should pass NoButton as its button, and a left release NoButton as the
// buttons still held.
void mouse(QWidget* w, QEvent::Type type, QPointF global, Qt::MouseButton button = Qt::LeftButton,
           Qt::MouseButtons held = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPointF local = w->mapFromGlobal(global);
    QMouseEvent e(type, local, local, global, button, held, mods);
    QApplication::sendEvent(w, &e);
}

// The base class runs first, so the application exists before the panel member is constructed.
// Member order matters too: the scheduler refers to main and env refers to rig, so each must
// follow what it uses. On destruction the panel and its header go before the environment they were
// built with.
struct GrabRig : WithApp {
    GrabRig() : rig(testing::screensSnapshot({}, {})) {
        rig.window.resizing(500);
        installPanelGrabs(
            env, scheduler,
            [this] {
                ++systemMoves;
                // Returning true means the window system took the move; false leaves the panel to
                // follow the pointer.
                return systemMoveWorks;
            },
            [this](Qt::Edge edge) {
                resizes.push_back(edge);
                return systemResizeWorks;
            });
        panel.setGeometry(100, 100, 520, 60);
        auto* layout = new QVBoxLayout(&panel);
        // Made after the grabs are installed in env, and owned by the panel through its parent.
        header = new Header(env, &panel);
        layout->addWidget(header);
        panel.show();
        QApplication::processEvents();
    }
    TabLabel* tab(std::size_t i) const { return header->tabs().at(i); }
    QPointF centreOf(QWidget* w) const { return QPointF(w->mapToGlobal(w->rect().center())); }

    testing::ScreensRig rig;
    ManualExecutor main;
    ExecutorScheduler scheduler{main};
    HUDEnvironment env{.hud = rig.hud(), .window = rig.window, .nav = rig.nav, .drag = rig.drag};
    int systemMoves = 0;
    bool systemMoveWorks = true;
    std::vector<Qt::Edge> resizes;
    // False by default, so a grip does its own dragging unless a test sets this.
    bool systemResizeWorks = false;
    QWidget panel;
    Header* header;
};

TEST(PanelGrabsTest, AQuickPressOnATabIsItsClick) {
    GrabRig t;
    const QPointF at = t.centreOf(t.tab(2));
    mouse(t.tab(2), QEvent::MouseButtonPress, at);
    EXPECT_EQ(t.rig.nav.tab().place, PlaceID::desk);  // nothing yet
    // Three pixels of travel still make a click, and the tab is selected on release, not on press.
    mouse(t.tab(2), QEvent::MouseButtonRelease, at + QPointF(3, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(t.rig.nav.tab().place, PlaceID("cabinet"));
    EXPECT_EQ(t.systemMoves, 0);
    t.main.advance(1);  // the wait's end finds the press gone
    EXPECT_EQ(t.systemMoves, 0);
}

TEST(PanelGrabsTest, ATabClickThroughTheWindowSystemSelectsOnce) {
    GrabRig t;
    int clicks = 0;
    // Replaces whatever callback the tab had, so the count stands in for the selection.
    t.tab(1)->clicked = [&] { ++clicks; };
    QTest::mouseClick(t.tab(1), Qt::LeftButton, Qt::NoModifier, t.tab(1)->rect().center());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(t.systemMoves, 0);
}

TEST(PanelGrabsTest, APressThatMovesOnATabMovesThePanelInstead) {
    GrabRig t;
    const QPointF at = t.centreOf(t.tab(2));
    mouse(t.tab(2), QEvent::MouseButtonPress, at);
    mouse(t.tab(2), QEvent::MouseMove, at + QPointF(3, 0), Qt::NoButton);
    EXPECT_EQ(t.systemMoves, 0);
    // The move starts somewhere above three and at most five pixels from the press. From then on
    // the gesture is no longer a click, so the release below leaves the tab unselected.
    mouse(t.tab(2), QEvent::MouseMove, at + QPointF(5, 0), Qt::NoButton);
    EXPECT_EQ(t.systemMoves, 1);
    mouse(t.tab(2), QEvent::MouseButtonRelease, at + QPointF(5, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(t.rig.nav.tab().place, PlaceID::desk);
}

TEST(PanelGrabsTest, ATabHeldForTheWholeWaitMovesThePanel) {
    GrabRig t;
    QTest::mousePress(t.tab(2), Qt::LeftButton, Qt::NoModifier, t.tab(2)->rect().center());
    // The wait ends after 0.2 and no later than 0.25: nothing has moved at the first step, and the
    // second brings the total to 0.25. The pointer stays still throughout, so time alone starts
    // this move.
    t.main.advance(0.2);
    EXPECT_EQ(t.systemMoves, 0);
    t.main.advance(0.05);
    EXPECT_EQ(t.systemMoves, 1);
    QTest::mouseRelease(t.tab(2), Qt::LeftButton, Qt::NoModifier, t.tab(2)->rect().center());
    EXPECT_EQ(t.rig.nav.tab().place, PlaceID::desk);
}

TEST(PanelGrabsTest, WithoutTheWindowSystemsMoveThePanelFollowsThePointer) {
    GrabRig t;
    t.systemMoveWorks = false;
    const QPoint start = t.panel.pos();
    const QPointF at = t.centreOf(t.tab(0));
    mouse(t.tab(0), QEvent::MouseButtonPress, at);
    mouse(t.tab(0), QEvent::MouseMove, at + QPointF(-20, 7), Qt::NoButton);
    EXPECT_EQ(t.panel.pos(), start + QPoint(-20, 7));
    // Offsets count from the press, not from the last event: the panel ends at -30, not at -20 and
    // -30 added together.
    mouse(t.tab(0), QEvent::MouseMove, at + QPointF(-30, 10), Qt::NoButton);
    EXPECT_EQ(t.panel.pos(), start + QPoint(-30, 10));
    mouse(t.tab(0), QEvent::MouseButtonRelease, at + QPointF(-30, 10), Qt::LeftButton, Qt::NoButton);
    // Still claims the left button is held, so only the earlier release can explain why the panel
    // stays put.
    mouse(t.tab(0), QEvent::MouseMove, at + QPointF(0, 0), Qt::NoButton);
    EXPECT_EQ(t.panel.pos(), start + QPoint(-30, 10));  // the release ends the move
    EXPECT_EQ(t.rig.nav.tab().place, PlaceID::desk);
}

TEST(PanelGrabsTest, RightAndControlClicksOnATabAreNeitherClickNorMove) {
    GrabRig t;
    const QPointF at = t.centreOf(t.tab(2));
    mouse(t.tab(2), QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    mouse(t.tab(2), QEvent::MouseMove, at + QPointF(10, 0), Qt::NoButton, Qt::RightButton);
    mouse(t.tab(2), QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    mouse(t.tab(2), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    mouse(t.tab(2), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    // Lets any hold wait run out, which shows that neither kind of press started one.
    t.main.advance(1);
    EXPECT_EQ(t.rig.nav.tab().place, PlaceID::desk);
    EXPECT_EQ(t.systemMoves, 0);
}

TEST(PanelGrabsTest, DraggingTheHeadersBackgroundMovesThePanelOnce) {
    GrabRig t;
    const QPointF at = QPointF(t.header->mapToGlobal(QPoint(t.header->width() / 2 + 40, 10)));
    mouse(t.header, QEvent::MouseButtonPress, at);
    EXPECT_EQ(t.systemMoves, 0);  // a press alone moves nothing, so a double click stays one
    mouse(t.header, QEvent::MouseMove, at + QPointF(1, 0), Qt::NoButton);
    // A second move event in the same drag must not ask the window system again, hence the count
    // of one.
    mouse(t.header, QEvent::MouseMove, at + QPointF(9, 0), Qt::NoButton);
    EXPECT_EQ(t.systemMoves, 1);
    mouse(t.header, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);

    t.systemMoveWorks = false;
    // Read again for the second drag. The fake system move only counts, so the panel has not
    // shifted, and the release above has closed the first drag.
    const QPoint start = t.panel.pos();
    mouse(t.header, QEvent::MouseButtonPress, at);
    mouse(t.header, QEvent::MouseMove, at + QPointF(12, -4), Qt::NoButton);
    EXPECT_EQ(t.panel.pos(), start + QPoint(12, -4));
    mouse(t.header, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

TEST(PanelGrabsTest, ADoubleClickOnTheHeaderTogglesTheStubOnce) {
    GrabRig t;
    const QPoint local(t.header->width() / 2 + 40, 10);
    // A double click brings presses and releases of its own; together they must toggle once and
    // start no move.
    QTest::mouseDClick(t.header, Qt::LeftButton, Qt::NoModifier, local);
    EXPECT_TRUE(t.rig.window.stub());
    EXPECT_EQ(t.systemMoves, 0);
    QTest::mouseDClick(t.header, Qt::LeftButton, Qt::NoModifier, local);
    EXPECT_FALSE(t.rig.window.stub());
}

TEST(PanelGrabsTest, DraggingTheGripResizesThroughTheContentView) {
    GrabRig t;
    t.rig.window.resized(350);
    HUDContent content(t.env);
    content.show();
    auto* grip = content.findChild<WidthGrip*>("widthGrip");
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(grip->geometry(), QRect(0, 0, 10, content.height()));
    const QPointF at = QPointF(grip->mapToGlobal(QPoint(3, 5)));
    mouse(grip, QEvent::MouseButtonPress, at);
    // The grip sits on the left edge, so pulling it 30 to the left widens 350 to 380.
    mouse(grip, QEvent::MouseMove, at - QPointF(30, 0), Qt::NoButton);
    EXPECT_EQ(t.rig.window.width(), 380);
    EXPECT_TRUE(grip->dragging());
    mouse(grip, QEvent::MouseMove, at + QPointF(200, 0), Qt::NoButton);
    EXPECT_EQ(t.rig.window.width(), 260);  // the live width stops at the narrowest
    // Going back to 30 left gives 380 again, because the width is worked out from the press.
    // Counting from the stopped width of 260 would give another result.
    mouse(grip, QEvent::MouseMove, at - QPointF(30, 0), Qt::NoButton);
    mouse(grip, QEvent::MouseButtonRelease, at - QPointF(30, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(t.rig.window.width(), 380);
    EXPECT_EQ(t.systemMoves, 0);
}

TEST(PanelGrabsTest, EachEdgesGripStartsTheWindowSystemsResizeFromItsEdge) {
    GrabRig t;
    t.rig.window.resized(350);
    t.systemResizeWorks = true;
    HUDContent content(t.env);
    content.show();
    QApplication::processEvents();
    auto* left = content.findChild<WidthGrip*>("widthGrip");
    auto* right = content.findChild<WidthGrip*>("edgeGrip");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // The right grip lies over the content's right padding, the full height.
    EXPECT_EQ(right->geometry(), QRect(content.width() - 4, 0, 4, content.height()));
    for (WidthGrip* grip : {left, right}) {
        const QPointF at = QPointF(grip->mapToGlobal(QPoint(2, 5)));
        mouse(grip, QEvent::MouseButtonPress, at);
        EXPECT_EQ(t.resizes.back(), grip->edge());
        // The window system has the pointer now: the grip itself changes nothing.
        mouse(grip, QEvent::MouseMove, at - QPointF(30, 0), Qt::NoButton);
        // The fake accepted the resize, so the grip never begins a drag and the 30 pixel move
        // leaves 350 alone.
        EXPECT_FALSE(grip->dragging());
        EXPECT_EQ(t.rig.window.width(), 350);
        mouse(grip, QEvent::MouseButtonRelease, at - QPointF(30, 0), Qt::LeftButton, Qt::NoButton);
    }
    // One request for each grip, in the order they were pressed; the moves and releases added
    // none.
    EXPECT_EQ(t.resizes, (std::vector<Qt::Edge>{Qt::LeftEdge, Qt::RightEdge}));
    EXPECT_EQ(t.rig.window.settings().width, 350);
    EXPECT_EQ(t.systemMoves, 0);
}

}  // namespace
}  // namespace brindlecove
