#include "AppShell/PanelController.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QToolButton>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "PlatformAdapter/ManualExecutor.h"
#include "PlatformAdapter/UserDefaults.h"
#include "Screens/OfferLabel.h"
#include "WindowFeature/HUDWindow.h"
#include "support/QtApp.h"
#include "support/ScratchFolder.h"
#include "support/ScreensModelFakes.h"
#include "support/WindowFeatureFakes.h"

namespace brindlecove {
namespace {

using namespace testing;

// Content of a fixed size.
class Box : public QWidget {
public:
    QSize hint{300, 60};
    QSize sizeHint() const override { return hint; }
};

struct PanelRig {
    PanelRig() {
        qtApp();
        box = new Box();
    }
    PanelController& make() {
        controller = std::make_unique<PanelController>(PanelController::Parts{
            box, window, hudRig.hud, defaults,
            [this](double size, std::function<void()> show) {
                buttonSize = size;
                auto* b = new QPushButton("eye");
                b->setFixedSize(int(size), int(size));
                QObject::connect(b, &QPushButton::clicked, [show] { show(); });
                return b;
            },
            [this] {
                ++introductions;
                return suppress;
            },
            {},
            writer,
            frameClock});
        return *controller;
    }
    static void settle() { QTest::qWait(1); QCoreApplication::processEvents(); }

    ScratchFolder folder;
    UserDefaults defaults{folder.path(), "app.brindlecoveapp"};
    MemoryWindowSettings settings;
    HUDWindow window{settings};
    HUDRig hudRig;
    Box* box;
    Executor* writer = nullptr;
    Scheduler* frameClock = nullptr;  // none: the main loop's timers
    double buttonSize = 0;
    int introductions = 0;
    bool suppress = false;
    std::unique_ptr<PanelController> controller;
};

TEST(PanelControllerTest, FirstLaunchPutsThePanelNearTheTopRightAndKeepsThatCornerWhileContentGrows) {
    PanelRig rig;
    PanelController& c = rig.make();
    QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(c.panel().geometry().topLeft(), QPoint(avail.right() + 1 - 320, avail.top() + 20));

    c.show(false);
    c.layout();
    const QRect first = c.panel().geometry();
    rig.box->hint = {400, 200};
    c.layout();
    const QRect grown = c.panel().geometry();
    EXPECT_EQ(grown.size(), QSize(400, 200));
    EXPECT_EQ(grown.top(), first.top());
    EXPECT_EQ(grown.right(), first.right());
    // The room below the panel's top reaches the bottom of the usable screen.
    EXPECT_EQ(rig.window.room(), double(avail.bottom() + 1 - grown.top()));
    // The frame is kept and comes back.
    c.flushFrame();
    auto saved = rig.defaults.string(PanelController::kFrameKey);
    ASSERT_TRUE(saved);
    rig.controller.reset();
    rig.box = new Box();
    EXPECT_EQ(rig.make().panel().geometry(), grown);
}

TEST(PanelControllerTest, AMoveIsSavedOffTheMainThreadOnceThePanelRestsAndTheTipTravelsAlong) {
    PanelRig rig;
    ManualExecutor writer;
    ManualExecutor time;  // the rest before a save, on a clock of the test's own
    ExecutorScheduler clock{time};
    rig.writer = &writer;
    rig.frameClock = &clock;
    PanelController& c = rig.make();
    c.show(false);
    c.layout();
    PanelRig::settle();
    time.advance(PanelController::kFrameSaveDelay);
    ASSERT_FALSE(c.frameSavePending());
    writer.runPending();
    rig.window.setTip(Tip{"Hint", Rect{10, 10, 20, 20}});
    ASSERT_NE(c.tipWindow(), nullptr);
    const QPoint tipAt = c.tipWindow()->pos();
    const auto before = rig.defaults.string(PanelController::kFrameKey);

    // A drag: many moves in a row, each within 0.5 seconds of the last (0.3 s apart, so the
    // drag lasts longer than one rest).
    const QPoint start = c.panel().pos();
    for (int i = 1; i <= 5; ++i) {
        c.panel().move(start + QPoint(-10 * i, 4 * i));
        PanelRig::settle();
        time.advance(0.3);
        EXPECT_TRUE(c.frameSavePending()) << "move " << i;
    }
    EXPECT_EQ(c.tipWindow()->pos(), tipAt + QPoint(-50, 20));
    writer.runPending();
    EXPECT_EQ(rig.defaults.string(PanelController::kFrameKey), before);  // not yet: the move goes on
    EXPECT_TRUE(c.frameSavePending());

    time.advance(PanelController::kFrameSaveDelay);
    EXPECT_FALSE(c.frameSavePending());
    EXPECT_EQ(rig.defaults.string(PanelController::kFrameKey), before);  // posted, not written here
    EXPECT_EQ(writer.runPending(), 1u);
    const QRect g = c.panel().geometry();
    const std::string expected = std::to_string(g.x()) + " " + std::to_string(g.y()) + " " +
                                 std::to_string(g.width()) + " " + std::to_string(g.height());
    EXPECT_EQ(rig.defaults.string(PanelController::kFrameKey), expected);

    // At quit a frame still waiting is posted at once.
    c.panel().move(start);
    PanelRig::settle();
    ASSERT_TRUE(c.frameSavePending());
    c.flushFrame();
    EXPECT_FALSE(c.frameSavePending());
    EXPECT_EQ(writer.runPending(), 1u);
    EXPECT_NE(rig.defaults.string(PanelController::kFrameKey), expected);
}

TEST(PanelControllerTest, FollowsTheContentWhenItAsksForANewSizeAfterRedrawing) {
    // The content may redraw after the panel's own layout pass (both wait for
    // the same change announcement): its geometry request is enough.
    PanelRig rig;
    PanelController& c = rig.make();
    c.show(false);
    c.layout();
    PanelRig::settle();
    const QRect tall = c.panel().geometry();
    rig.box->hint = {300, 40};
    rig.box->updateGeometry();
    PanelRig::settle();
    PanelRig::settle();
    EXPECT_EQ(c.panel().geometry().size(), QSize(300, 40));
    EXPECT_EQ(c.panel().geometry().topRight(), tall.topRight());
}

TEST(PanelControllerTest, KeysZoomUndoOrAreSwallowed) {
    PanelRig rig;
    PanelController& c = rig.make();
    int undos = 0;
    c.panel().onUndo = [&] { ++undos; };
    QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, "\x1a");
    EXPECT_TRUE(QCoreApplication::sendEvent(&c.panel(), &undo));
    EXPECT_EQ(undos, 1);
    QKeyEvent larger(QEvent::KeyPress, Qt::Key_Plus, Qt::ControlModifier, "+");
    QCoreApplication::sendEvent(&c.panel(), &larger);
    EXPECT_GT(rig.window.textScale(), 1.0);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_TRUE(QCoreApplication::sendEvent(&c.panel(), &letter));
    EXPECT_EQ(KeyPanel::charactersOf(QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::ShiftModifier)), "Z");
    EXPECT_EQ(KeyPanel::charactersOf(QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier)), std::nullopt);
}

TEST(PanelControllerTest, InvisibleModeFadesThePanelAndPutsTheShowButtonOverTheEye) {
    PanelRig rig;
    PanelController& c = rig.make();
    c.show(false);
    rig.window.setEyeFrame({250, 10, 20, 18});
    // The eye's tip, up when the pointer rests on it as the panel turns faint, goes.
    rig.window.setTip(Tip("Invisible", {250, 10, 20, 18}));
    ASSERT_NE(c.tipWindow(), nullptr);
    rig.window.setInvisible(true);
    EXPECT_EQ(rig.window.tip(), std::nullopt);
    EXPECT_EQ(c.tipWindow(), nullptr);
    rig.window.setTip(Tip("Invisible", {250, 10, 20, 18}));  // a wait ending under the faint panel
    EXPECT_EQ(c.tipWindow(), nullptr);
    EXPECT_NEAR(c.panel().windowOpacity(), 0.15, 0.01);
    EXPECT_TRUE(c.panel().windowFlags().testFlag(Qt::WindowTransparentForInput));
    ASSERT_NE(c.showWindow(), nullptr);
    EXPECT_EQ(c.showWindow()->size(), QSize(26, 26));
    EXPECT_EQ(rig.buttonSize, 20);
    const QRect p = c.panel().geometry();
    EXPECT_EQ(c.showWindow()->geometry().center(), QRect(p.x() + 250, p.y() + 10, 20, 18).center());

    // The button turns invisible mode off; the panel is itself again.
    c.showWindow()->findChild<QPushButton*>()->click();
    EXPECT_FALSE(rig.window.invisible());
    EXPECT_EQ(rig.window.tip(), std::nullopt);
    EXPECT_EQ(c.tipWindow(), nullptr);
    EXPECT_EQ(c.showWindow(), nullptr);
    EXPECT_DOUBLE_EQ(c.panel().windowOpacity(), 1.0);
    EXPECT_FALSE(c.panel().windowFlags().testFlag(Qt::WindowTransparentForInput));
}

TEST(PanelControllerTest, SkittishIntroductionOnceThenAFledPanelComesBackAfterStayingOutside) {
    PanelRig rig;
    rig.suppress = true;
    PanelController& c = rig.make();
    c.show(false);
    rig.window.setSkittish(true);
    PanelRig::settle();
    EXPECT_EQ(rig.introductions, 1);
    EXPECT_FALSE(rig.window.skittishIntro());

    rig.window.setFled(true);
    EXPECT_TRUE(c.watchingMoves());
    EXPECT_NEAR(c.panel().windowOpacity(), 0.15, 0.01);
    c.moved(false);
    EXPECT_TRUE(c.settling());
    c.moved(true);  // back inside within the time: stays fled
    EXPECT_FALSE(c.settling());
    c.moved(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.window.fled(); }, 5000));
    EXPECT_FALSE(c.watchingMoves());
    EXPECT_DOUBLE_EQ(c.panel().windowOpacity(), 1.0);

    // Skittish again: no introduction this time.
    rig.window.setSkittish(false);
    rig.window.setSkittish(true);
    PanelRig::settle();
    EXPECT_EQ(rig.introductions, 1);
}

// A shown panel with an undo offer.
PanelController& offering(PanelRig& rig) {
    PanelController& c = rig.make();
    c.show(false);
    c.layout();
    Ledger ledger;
    ledger.setUndo({undoEntry(1, true, "Moved to Drawer")});
    rig.hudRig.hud.show(Snapshot(ledger));
    return c;
}

TEST(PanelControllerTest, UndoOfferHangsUnderThePanelAndGoesWhileFledOrHidden) {
    PanelRig rig;
    PanelController& c = offering(rig);
    ASSERT_NE(c.toastWindow(), nullptr);
    auto* pill = c.toastWindow()->findChild<OfferLabel*>();
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->offer().did, "Moved to Drawer");
    const QRect p = c.panel().geometry();
    const QRect t = c.toastWindow()->geometry();
    EXPECT_EQ(t.right(), p.right());
    EXPECT_EQ(t.top(), p.bottom() + 1 + 6);

    rig.window.setSkittish(true);
    PanelRig::settle();
    rig.window.setFled(true);
    EXPECT_EQ(c.toastWindow(), nullptr);
    rig.window.setFled(false);
    EXPECT_NE(c.toastWindow(), nullptr);

    // The offer's button undoes through the HUD.
    c.toastWindow()->findChild<OfferLabel*>()->undoButton()->click();
    EXPECT_EQ(rig.hudRig.sent.size(), 1u);

    rig.window.setTip(Tip("Hide", {10, 10, 20, 20}));
    EXPECT_NE(c.tipWindow(), nullptr);
    c.show(true);
    EXPECT_EQ(c.toastWindow(), nullptr);
    EXPECT_EQ(c.tipWindow(), nullptr);
    EXPECT_FALSE(rig.window.tip());
    EXPECT_FALSE(c.visible());
}

TEST(PanelControllerTest, TheUndoToastOfAPanelAsTallAsTheScreenStaysOnTheScreen) {
    PanelRig rig;
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    rig.box->hint = {350, avail.height() + 200};
    PanelController& c = offering(rig);
    ASSERT_NE(c.toastWindow(), nullptr);
    const QRect t = c.toastWindow()->geometry();
    EXPECT_TRUE(avail.contains(t)) << t.x() << "," << t.y() << " " << t.width() << "x" << t.height();
    // Over the panel's lower edge, right edges aligned.
    const QRect p = c.panel().geometry().intersected(avail);
    EXPECT_EQ(t.right(), c.panel().geometry().right());
    EXPECT_EQ(t.bottom() + 1 + 6, p.bottom() + 1);
}

}  // namespace
}  // namespace brindlecove
