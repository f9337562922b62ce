#include "AppShell/PanelController.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPointer>
#include <QToolButton>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "Core/Undo.h"
#include "support/ManualExecutor.h"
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

// Content of a fixed size, or as wide as the window model's width (and the grip's strip) when it follows one.
class Box : public QWidget {
public:
    QSize hint{300, 60};
    const HUDWindow* follows = nullptr;
    QSize sizeHint() const override {
        return follows ? QSize(static_cast<int>(follows->width()) + 6, hint.height()) : hint;
    }
};

struct PanelRig {
    PanelRig() {
        qtApp();
        box = new Box();
    }
    PanelController& make() {
        PanelController::Parts parts{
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
            frameClock};
        parts.pointerHeld = [this] { return held; };
        parts.systemResize = [this](QWidget&, Qt::Edge edge) {
            resizeEdges.push_back(edge);
            return systemResizes;
        };
        parts.systemFrame = [this](const QWidget& panel) -> std::optional<QRect> {
            ++systemFrameLooks;
            return systemFrame ? systemFrame : panel.geometry();
        };
        controller = std::make_unique<PanelController>(std::move(parts));
        return *controller;
    }
    // Shown and laid out, its content as wide as the window model's width.
    PanelController& makeShownAtTheModelsWidth() {
        box->follows = &window;
        PanelController& c = make();
        c.show(false);
        c.layout();
        return c;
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
    bool held = false;            // a mouse button held (the user drags the panel)
    bool systemResizes = true;    // the window system takes an edge resize
    std::vector<Qt::Edge> resizeEdges;
    std::optional<QRect> systemFrame;  // where the window system has put the panel; none: where it is
    int systemFrameLooks = 0;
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
    rig.held = true;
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

    // The button turns invisible mode off; the panel is itself again. Its window goes after
    // the click, never inside it.
    QPointer<QWidget> button = c.showWindow();
    c.showWindow()->findChild<QPushButton*>()->click();
    EXPECT_FALSE(button.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(button.isNull());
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

    // The offer's button takes back the offered entry through the HUD, once however often it is
    // clicked before the toast goes. A toast taken down goes on a later turn.
    QPointer<QWidget> toast = c.toastWindow();
    QToolButton* undo = c.toastWindow()->findChild<OfferLabel*>()->undoButton();
    undo->click();
    undo->click();
    ASSERT_EQ(rig.hudRig.sent.size(), 1u);
    const auto* sent = rig.hudRig.sent[0].get<UndoClick>();
    ASSERT_NE(sent, nullptr) << rig.hudRig.sent[0].toJson().dump();
    EXPECT_EQ(sent->id, std::optional<std::int64_t>(1));
    c.show(true);
    EXPECT_FALSE(toast.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(toast.isNull());
    c.show(false);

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

// The frame as saved: "x y width height".
std::string frameText(const QRect& g) {
    return std::to_string(g.x()) + " " + std::to_string(g.y()) + " " + std::to_string(g.width()) + " " +
           std::to_string(g.height());
}

TEST(PanelControllerTest, AMoveTheWindowSystemMadeByItselfIsUndoneAndNeverSaved) {
    // The window system may place a re-shown panel where it likes (the top-left corner of the
    // screen), or report a passing frame while it wraps the window: no button is held then.
    PanelRig rig;
    ManualExecutor time;
    ExecutorScheduler clock{time};
    rig.frameClock = &clock;
    rig.box->hint = {320, 80};
    PanelController& c = rig.make();
    c.show(false);
    c.layout();
    c.flushFrame();
    const QRect home = c.panel().geometry();
    const auto saved = rig.defaults.string(PanelController::kFrameKey);
    ASSERT_EQ(saved, frameText(home));

    for (const QRect& elsewhere : {QRect(QPoint(0, 0), home.size()), QRect(home.topLeft() + QPoint(-40, 30), home.size())}) {
        c.show(true);
        c.show(false);
        c.panel().setGeometry(elsewhere);
        PanelRig::settle();
        PanelRig::settle();
        EXPECT_EQ(c.panel().geometry(), home) << elsewhere.x() << "," << elsewhere.y();
        EXPECT_EQ(c.frame(), home);
        // The content changing meanwhile lays the panel out from where it was, not from the passing frame.
        c.layout();
        EXPECT_EQ(c.panel().geometry(), home);
        EXPECT_FALSE(c.frameSavePending());
        time.advance(PanelController::kFrameSaveDelay);
        c.flushFrame();
        EXPECT_EQ(rig.defaults.string(PanelController::kFrameKey), saved);
    }

    // A window system that keeps moving the panel wins in the end, yet its place is never saved.
    const QRect insisted(QPoint(20, 20), home.size());
    for (int i = 0; i <= PanelController::kPutBacks; ++i) {
        c.panel().setGeometry(insisted);
        PanelRig::settle();
    }
    EXPECT_EQ(c.panel().geometry(), insisted);
    EXPECT_EQ(c.frame(), insisted);
    c.flushFrame();
    EXPECT_EQ(rig.defaults.string(PanelController::kFrameKey), saved);

    // The user's drag (the button held) moves it at once, and that is saved.
    rig.held = true;
    const QRect dragged(QPoint(60, 70), home.size());
    c.panel().setGeometry(dragged);
    PanelRig::settle();
    rig.held = false;
    PanelRig::settle();
    EXPECT_EQ(c.panel().geometry(), dragged);
    c.flushFrame();
    EXPECT_EQ(rig.defaults.string(PanelController::kFrameKey), frameText(dragged));

    // Once the panel has been shown a while, a move the window system tells (its own move under
    // the user's hand is told once the button is up) is the user's.
    time.advance(PanelController::kPlacementTime);
    const QRect moved(QPoint(90, 50), home.size());
    c.panel().setGeometry(moved);
    PanelRig::settle();
    PanelRig::settle();
    EXPECT_EQ(c.panel().geometry(), moved);
    c.flushFrame();
    EXPECT_EQ(rig.defaults.string(PanelController::kFrameKey), frameText(moved));
    // Hidden, it is placed by the window system only: shown again, it is where it was.
    c.show(true);
    c.panel().setGeometry(QRect(QPoint(0, 0), home.size()));
    PanelRig::settle();
    c.show(false);
    PanelRig::settle();
    PanelRig::settle();
    EXPECT_EQ(c.frame(), moved);
    EXPECT_EQ(c.panel().geometry(), moved);
}

TEST(PanelControllerTest, ASavedFrameThatIsEmptyOrOnNoScreenIsNotRestored) {
    qtApp();
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint first(avail.right() + 1 - 320, avail.top() + 20);
    for (const char* stored : {"0 0 0 0", "-5000 -5000 356 400", "90000 20 356 400", "12 12 356"}) {
        PanelRig rig;
        rig.defaults.setString(PanelController::kFrameKey, stored);
        PanelController& c = rig.make();
        EXPECT_EQ(c.panel().geometry().topLeft(), first) << stored;
    }
}

TEST(PanelControllerTest, AnEdgeDragThroughTheWindowSystemChangesTheWidthOnlyAndStoresItOnRelease) {
    PanelRig rig;
    PanelController& c = rig.makeShownAtTheModelsWidth();
    const QRect start = c.panel().geometry();
    ASSERT_EQ(start.width(), 356);

    // Only the left and right edges resize, and only where the window system takes it.
    EXPECT_FALSE(c.startResize(Qt::TopEdge));
    rig.systemResizes = false;
    EXPECT_FALSE(c.startResize(Qt::LeftEdge));
    EXPECT_FALSE(c.liveResize());
    rig.systemResizes = true;

    struct Case {
        Qt::Edge edge;
        int by;            // how far the edge is dragged outwards
        double stored;     // the width the window model keeps
    };
    for (const Case& k : {Case{Qt::LeftEdge, 60, 410}, Case{Qt::RightEdge, -100, 310}}) {
        const QRect before = c.panel().geometry();
        const std::optional<double> storedBefore = rig.window.settings().width;
        rig.held = true;
        ASSERT_TRUE(c.startResize(k.edge));
        EXPECT_EQ(rig.resizeEdges.back(), k.edge);
        EXPECT_TRUE(c.liveResize());
        // The window system's steps, offering another height as well.
        for (int step = 1; step <= 3; ++step) {
            const int dw = k.by * step / 3;
            QRect g = before.adjusted(k.edge == Qt::LeftEdge ? -dw : 0, 0, k.edge == Qt::RightEdge ? dw : 0, 40);
            c.panel().setGeometry(g);
            PanelRig::settle();
            EXPECT_EQ(c.panel().height(), before.height()) << "step " << step;
            EXPECT_EQ(rig.window.width(), before.width() + dw - 6) << "step " << step;  // unlimited while dragging
            c.layout();  // layout passes wait for the end
            EXPECT_EQ(c.panel().width(), before.width() + dw);
        }
        EXPECT_EQ(rig.window.settings().width, storedBefore);  // nothing stored while the button is held
        // The release ends it: the width is stored within its limits and the panel laid out once.
        rig.held = false;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !c.liveResize(); }, 5000));
        ASSERT_TRUE(rig.window.settings().width.has_value());
        EXPECT_EQ(*rig.window.settings().width, k.stored);
        EXPECT_FALSE(rig.window.dragging().has_value());
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.panel().width() == int(k.stored) + 6; }, 5000));
        // The left edge keeps the right edge; the right edge's drag moved the right edge.
        EXPECT_EQ(c.panel().geometry().right(), before.right() + (k.edge == Qt::RightEdge ? k.by : 0));
        EXPECT_EQ(c.panel().geometry().top(), before.top());
        c.flushFrame();
        EXPECT_EQ(rig.defaults.string(PanelController::kFrameKey), frameText(c.panel().geometry()));
    }
}

// A busy main thread hears of the window system's last sizes after the button's release.
TEST(PanelControllerTest, AnEdgeDragEndsWithTheLastWidthTheWindowSystemGaveEvenWhenItComesAfterTheRelease) {
    PanelRig rig;
    PanelController& c = rig.makeShownAtTheModelsWidth();
    const QRect before = c.panel().geometry();
    rig.held = true;
    ASSERT_TRUE(c.startResize(Qt::RightEdge));
    c.panel().setGeometry(before.adjusted(0, 0, -20, 0));
    PanelRig::settle();
    // Released with the window system's last step (50 narrower than at the start) not yet heard of.
    const QRect last = before.adjusted(0, 0, -50, 0);
    rig.systemFrame = last;
    rig.held = false;
    const int looks = rig.systemFrameLooks;
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.systemFrameLooks >= looks + 3; }, 5000));
    EXPECT_TRUE(c.liveResize());
    EXPECT_FALSE(rig.window.settings().width.has_value());
    // It comes: the resize ends with that width, stored and kept through the layout.
    c.panel().setGeometry(last);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.liveResize(); }, 5000));
    EXPECT_EQ(rig.window.settings().width, std::optional<double>(last.width() - 6));
    c.layout();
    EXPECT_EQ(c.panel().geometry(), last);

    // A window system whose frame never matches holds the end back only for a while.
    rig.held = true;
    ASSERT_TRUE(c.startResize(Qt::LeftEdge));
    rig.systemFrame = last.adjusted(-30, 0, 0, 0);
    rig.held = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.liveResize(); }, 10000));
    EXPECT_GE(rig.systemFrameLooks, PanelController::kResizeCatchUp);
}

TEST(PanelControllerTest, ChangesOfTheScreenLayThePanelOutAgain) {
    PanelRig rig;
    PanelController& c = rig.make();
    c.show(false);
    c.layout();
    QScreen* screen = QGuiApplication::primaryScreen();
    int height = 60;
    for (auto change : {+[](QScreen* s) { Q_EMIT s->availableGeometryChanged(s->availableGeometry()); },
                        +[](QScreen* s) { Q_EMIT s->geometryChanged(s->geometry()); },
                        +[](QScreen* s) { Q_EMIT qApp->screenRemoved(s); }}) {
        height += 10;
        rig.box->hint = {300, height};  // nothing else asks for a layout pass
        change(screen);
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.panel().height() == height; }, 5000)) << height;
    }
}

}  // namespace
}  // namespace brindlecove
