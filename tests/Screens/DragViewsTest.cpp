/*
 * Sends made-up mouse and drag events to plain widgets wired as rows, group headers and a slot,
 * then checks the shared DragState and the triggers that reach the fake HUD. The source tests
 * press and move the mouse, and a fake run function notes the payload instead of starting a real
 * drag. The target tests set the dragged session or project by hand and send enter, move and drop
 * events directly. Each test calls wire() before any event, as the widgets do nothing with drags
 * until then.
 */
#include "Screens/DragViews.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <memory>

#include "Core/WindowTriggers.h"
#include "support/QtApp.h"
#include "support/ScreensModelFakes.h"

namespace brindlecove {
namespace {

// Made first, so the widgets below have their application.
struct WithApp {
    WithApp() { testing::qtApp(); }
};

struct DragRig : WithApp {
    // Sessions a and b belong to group A and c to none; the tests for joining, leaving and
    // reordering rely on this.
    DragRig()
        : rig(testing::snapshotWith(
              {testing::record("a", "A"), testing::record("b", "A"), testing::record("c")},
              {"a", "b", "c"})) {
        // The height of 40 matters: it puts the middle of a row at 20, which the reordering test
        // probes from both sides.
        for (auto* w : {&rowB, &rowC, &headerA, &headerNone, &slot}) w->resize(200, 40);
    }

    // One drag event of plain text at height y on a widget; whether it was taken.
    static bool send(QWidget& w, QEvent::Type type, double y, bool text = true) {
        // A local is enough for the payload, since sendEvent() delivers the event before it
        // returns.
        QMimeData mime;
        if (text)
            mime.setText("ignored");
        else
            mime.setData("application/octet-stream", "x");
        const QPoint at(10, static_cast<int>(y));
        if (type == QEvent::DragEnter) {
            QDragEnterEvent e(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&w, &e);
            return e.isAccepted();
        }
        if (type == QEvent::DragMove) {
            QDragMoveEvent e(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&w, &e);
            return e.isAccepted();
        }
        // Anything other than enter or move ends up here as a drop, so a leave event cannot be
        // sent through this helper.
        QDropEvent e(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
        return e.isAccepted();
    }

    // There is no row for a, as tests only ever use it as the dragged session. All the targets
    // share one DragState, which is how a hover over one widget can affect a drop on another.
    void wire() {
        reorderable(&rowB, "b", drag, rig.hud, fakeRun());
        reorderable(&rowC, "c", drag, rig.hud, fakeRun());
        projectDropTarget(&headerA, "A", true, drag, rig.hud, fakeRun());
        projectDropTarget(&headerNone, "", false, drag, rig.hud, fakeRun());
        slotDropTarget(&slot, drag, rig.hud);
    }
    DragSourceFilter::Run fakeRun() {
        return [this](QWidget&, QMimeData* payload) {
            payloads.push_back(payload->text().toStdString());
            // The run function owns the payload it is handed, so the fake has to delete it after
            // copying the text.
            delete payload;
        };
    }

    testing::HUDRig rig;
    DragState drag{[] { return 0u; }};
    QWidget rowB, rowC, headerA, headerNone, slot;
    std::vector<std::string> payloads;
};

TEST(DragViewsTest, PressingAndMovingARow_StartsAPlainTextDragOfItsId) {
    DragRig t;
    t.wire();
    QTest::mousePress(&t.rowB, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // One pixel from the press is below Qt's start distance for a drag, so no payload may appear
    // yet.
    QMouseEvent small(QEvent::MouseMove, QPointF(11, 10), QPointF(11, 10), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&t.rowB, &small);
    EXPECT_TRUE(t.payloads.empty());
    // Thirty pixels down is well past the start distance, so this move begins the drag, with the
    // row's id as its text.
    QMouseEvent far(QEvent::MouseMove, QPointF(10, 40), QPointF(10, 40), Qt::NoButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(&t.rowB, &far);
    EXPECT_EQ(t.payloads, std::vector<std::string>{"b"});
    EXPECT_EQ(t.drag.session(), "b");
}

TEST(DragViewsTest, AHeaderThatIsNotDraggable_IsOnlyATarget) {
    DragRig t;
    t.wire();
    // This header was wired with its draggable flag false, so the same press and move that start a
    // drag on headerA must do nothing here.
    QTest::mousePress(&t.headerNone, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QMouseEvent far(QEvent::MouseMove, QPointF(10, 40), QPointF(10, 40), Qt::NoButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(&t.headerNone, &far);
    EXPECT_TRUE(t.payloads.empty());
    QTest::mousePress(&t.headerA, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The same event object can be sent again, because its position is local to whichever widget
    // receives it.
    QApplication::sendEvent(&t.headerA, &far);
    EXPECT_EQ(t.payloads, std::vector<std::string>{"A"});
    EXPECT_EQ(t.drag.project(), "A");
}

TEST(DragViewsTest, OverARow_ReordersByTheHalfThePointerIsIn) {
    DragRig t;
    t.wire();
    t.drag.setSession("a");
    EXPECT_TRUE(DragRig::send(t.rowB, QEvent::DragEnter, 20));
    EXPECT_TRUE(DragRig::send(t.rowB, QEvent::DragMove, 21));
    ASSERT_EQ(t.rig.sent.size(), 2u);
    // The last field tells whether the session goes after the row: y 20 of 40 still counts as the
    // upper half and gives false, while 21 gives true.
    EXPECT_EQ(t.rig.sent[0].as<ReorderSession>(), (ReorderSession{"a", "b", false}));
    EXPECT_EQ(t.rig.sent[1].as<ReorderSession>(), (ReorderSession{"a", "b", true}));
    // A row of its own group: dropping there only reorders.
    EXPECT_FALSE(t.drag.target());
    EXPECT_TRUE(DragRig::send(t.rowB, QEvent::Drop, 21));
    // The count is still two: the order was already sent while hovering, so the drop adds no
    // trigger and merely ends the drag.
    EXPECT_EQ(t.rig.sent.size(), 2u);
    EXPECT_FALSE(t.drag.active());
}

TEST(DragViewsTest, TheUngroupedHeader_TakesAGroupedSessionOutOfItsGroup) {
    DragRig t;
    t.wire();
    t.drag.setSession("a");
    DragRig::send(t.headerNone, QEvent::DragEnter, 5);
    EXPECT_EQ(t.drag.target(), "");
    DragRig::send(t.headerNone, QEvent::Drop, 5);
    // Entering the header only sets the target; the single trigger comes from the drop.
    ASSERT_EQ(t.rig.sent.size(), 1u);
    EXPECT_EQ(t.rig.sent[0].as<DropSession>(), (DropSession{"a", ""}));
}

TEST(DragViewsTest, DroppedOnItsOwnSlot_JoinsTheGroupLastHovered) {
    DragRig t;
    t.wire();
    t.drag.setSession("c");
    DragRig::send(t.headerA, QEvent::DragEnter, 5);
    // Leaving the header must not clear the target, or the drop on the slot would have no group to
    // join.
    QEvent leave(QEvent::DragLeave);
    QApplication::sendEvent(&t.headerA, &leave);
    // The slot accepts the drag but sets no target of its own, so A from the header stays in
    // force.
    EXPECT_TRUE(DragRig::send(t.slot, QEvent::DragEnter, 5));
    EXPECT_TRUE(DragRig::send(t.slot, QEvent::Drop, 5));
    ASSERT_EQ(t.rig.sent.size(), 1u);
    EXPECT_EQ(t.rig.sent[0].as<DropSession>(), (DropSession{"c", "A"}));
}

TEST(DragViewsTest, AGroupOverTheUngroupedHeader_DeliversNothing) {
    DragRig t;
    t.wire();
    t.drag.setProject("A");
    DragRig::send(t.headerNone, QEvent::DragEnter, 5);
    DragRig::send(t.headerNone, QEvent::Drop, 5);
    EXPECT_TRUE(t.rig.sent.empty());
    // Although nothing is sent, the drop still has to end the drag, or its state would linger into
    // the next one.
    EXPECT_FALSE(t.drag.active());
    // Over a named header it reorders the groups.
    t.drag.setProject("B");
    DragRig::send(t.headerA, QEvent::DragEnter, 5);
    // Groups are reordered on entering the header, with no drop needed, just as sessions are over
    // a row.
    ASSERT_EQ(t.rig.sent.size(), 1u);
    EXPECT_EQ(t.rig.sent[0].as<ReorderProject>(), (ReorderProject{"B", "A"}));
}

TEST(DragViewsTest, ADragWithoutText_IsRefused) {
    DragRig t;
    t.wire();
    t.drag.setSession("a");
    // The last argument replaces the text with binary data. The same drag with text would reorder
    // at once, so the refusal has to come before any trigger is sent.
    EXPECT_FALSE(DragRig::send(t.rowB, QEvent::DragEnter, 5, false));
    EXPECT_TRUE(t.rig.sent.empty());
}

}  // namespace
}  // namespace brindlecove
