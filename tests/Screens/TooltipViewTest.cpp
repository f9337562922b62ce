/*
 * Follows a hover tip from the control to the window state. A filter on a control reacts to enter,
 * leave, click and menu events, waits on the scheduler and then publishes the tip's text and frame
 * to HUDWindow, which holds one tip at a time. The tests send the events by hand and move the
 * manual clock themselves, so the waiting time can be checked closely. The bubble that draws the
 * text is measured separately.
 */
#include "Screens/TooltipView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "support/ManualExecutor.h"
#include "Screens/ViewStyle.h"
#include "support/QtApp.h"
#include "support/WindowFeatureFakes.h"

namespace brindlecove {
namespace {

// Made first, so the widgets below have their application.
struct WithApp {
    WithApp() { testing::qtApp(); }
};

struct TipViewRig : WithApp {
    TipViewRig() {
        panel.resize(200, 100);
        auto* layout = new QVBoxLayout(&panel);
        // The left and top margins differ, so a frame with x and y swapped, or one taken relative
        // to the control itself, would not match.
        layout->setContentsMargins(10, 20, 10, 10);
        a = new QPushButton("a");
        b = new QPushButton("b");
        layout->addWidget(a);
        layout->addWidget(b);
        panel.show();
    }

    // Delivers the event at once and without a real pointer, so the result does not depend on
    // where the cursor is.
    static void send(QWidget* w, QEvent::Type type) {
        QEvent e(type);
        QApplication::sendEvent(w, &e);
    }
    std::optional<std::string> shown() const {
        if (!window.tip()) return std::nullopt;
        return window.tip()->text;
    }

    testing::MemoryWindowSettings store;
    HUDWindow window{store};
    ManualExecutor main;
    ExecutorScheduler scheduler{main};
    // Declared after the window and the scheduler so that it is destroyed before them, together
    // with the buttons its layout put into it. The filters on those buttons use both.
    QWidget panel;
    QPushButton* a;
    QPushButton* b;
};

TEST(TooltipViewTest, RestingOnAControl_PublishesItsTipWithItsFrameInThePanel) {
    TipViewRig t;
    auto* tip = new TooltipFilter(t.a, "New session", t.window, t.scheduler);
    (void)tip;
    TipViewRig::send(t.a, QEvent::Enter);
    // Nothing shows at 0.59 seconds and the tip is there at 0.61, which pins the delay between the
    // two.
    t.main.advance(0.59);
    EXPECT_FALSE(t.window.tip());
    t.main.advance(0.02);
    ASSERT_TRUE(t.window.tip());
    EXPECT_EQ(t.window.tip()->text, "New session");
    // The frame is expected in the panel's coordinates, not the screen's or the button's own.
    const QPoint at = t.a->mapTo(&t.panel, QPoint());
    EXPECT_EQ(t.window.tip()->frame,
              (Rect{double(at.x()), double(at.y()), double(t.a->width()), double(t.a->height())}));
    TipViewRig::send(t.a, QEvent::Leave);
    EXPECT_FALSE(t.window.tip());
}

TEST(TooltipViewTest, AClickWhileWaiting_CancelsTheTipButTheControlStillActs) {
    TipViewRig t;
    new TooltipFilter(t.a, "New session", t.window, t.scheduler);
    int clicks = 0;
    QObject::connect(t.a, &QPushButton::clicked, [&] { ++clicks; });
    TipViewRig::send(t.a, QEvent::Enter);
    QTest::mouseClick(t.a, Qt::LeftButton);
    // Goes well past the delay, so a tip that was only postponed by the click would show up here.
    t.main.advance(1);
    EXPECT_FALSE(t.window.tip());
    // One click arrives, so the filter watches the press without swallowing it.
    EXPECT_EQ(clicks, 1);
}

TEST(TooltipViewTest, AMenuOpening_RemovesAShownTip) {
    TipViewRig t;
    new TooltipFilter(t.a, "New session", t.window, t.scheduler);
    TipViewRig::send(t.a, QEvent::Enter);
    t.main.advance(1);
    ASSERT_TRUE(t.window.tip());
    QMenu menu;
    menu.addAction("x");
    // popup returns at once, unlike exec, so the test can look at the tip while the menu is open.
    menu.popup(QPoint(0, 0));
    EXPECT_FALSE(t.window.tip());
    menu.hide();
}

TEST(TooltipViewTest, AControlThatGoes_TakesOnlyItsOwnTip) {
    TipViewRig t;
    new TooltipFilter(t.a, "A", t.window, t.scheduler);
    new TooltipFilter(t.b, "B", t.window, t.scheduler);
    TipViewRig::send(t.a, QEvent::Enter);
    t.main.advance(1);
    // No leave event was sent to the first button: B's tip replaces A's simply by being published
    // later.
    TipViewRig::send(t.b, QEvent::Enter);
    t.main.advance(1);
    EXPECT_EQ(t.shown(), "B");
    delete t.a;  // A's tip was already replaced
    // A filter that goes may clear the tip only if it is its own; clearing without that check
    // would wipe B's here.
    EXPECT_EQ(t.shown(), "B");
    delete t.b;
    EXPECT_FALSE(t.window.tip());
}

TEST(TooltipViewTest, TheBubble_FitsItsTextWithThePadding) {
    testing::qtApp();
    TooltipBubble bubble("New Claude session here");
    const QSize hint = bubble.sizeHint();
    const QFontMetricsF m(ViewStyle::font(12));  // 12 pixels, whatever the text scale
    // The 14 across and 6 down are the whole padding, added before rounding up to full pixels so
    // that the text is not cut.
    EXPECT_EQ(hint.width(), int(std::ceil(m.horizontalAdvance("New Claude session here") + 14)));
    EXPECT_EQ(hint.height(), int(std::ceil(m.height() + 6)));
    // Keeps the bubble from taking the pointer away from the control under it.
    EXPECT_TRUE(bubble.testAttribute(Qt::WA_TransparentForMouseEvents));
}

}  // namespace
}  // namespace brindlecove
