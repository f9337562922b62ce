// The HUD's root view with the hooks the launch installs, changed by its
// models in the middle of an interaction: a menu, a drag, a swipe, a tooltip
// or an eject slide that is under way must survive the change, and the
// widgets must stay the same ones.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <functional>
#include <memory>

#include "AppShell/HUDViews.h"
#include "AppShell/PanelController.h"
#include "AppShell/QtPlatform.h"
#include "AppShellModel/StatusMenu.h"
#include "Core/WindowTriggers.h"
#include "Screens/AmbientSection.h"
#include "Screens/DragViews.h"
#include "Screens/HUDContent.h"
#include "Screens/HUDTips.h"
#include "Screens/Header.h"
#include "Screens/InteractionHooks.h"
#include "Screens/ListRow.h"
#include "Screens/NewSessionPlus.h"
#include "Screens/PlaceList.h"
#include "Screens/RowWidget.h"
#include "Screens/SessionRow.h"
#include "Screens/SwipeView.h"
#include "Screens/TabLabel.h"
#include "Screens/TooltipView.h"
#include "Screens/ViewLife.h"
#include "support/QtApp.h"
#include "support/ScreensMenusFakes.h"
#include "support/WindowFeatureFakes.h"

namespace brindlecove {
namespace {

using testing::described;
using testing::filed;
using testing::group;
using testing::MenuRig;
using testing::menuSnapshot;

// Turns the event loop until the condition holds or five seconds have passed.
bool waitFor(const std::function<bool()>& condition) {
    // The condition is tested before the deadline, so one that already holds returns without
    // turning the loop, and one that comes true in the last turn still counts. Five seconds is
    // only the ceiling.
    QDeadlineTimer deadline(5000);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// One pass can post events that only a later pass delivers, such as a redraw asked for by a model
// change, so the loop is turned a few times. It waits for no timer or animation; waitFor is for
// those.
void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

Snapshot withUndo(std::vector<SessionRecord> records, std::vector<ProjectRecord> projects,
                  std::vector<UndoEntry> undo) {
    // The ids are copied out before the records are moved into the ledger below. The order of the
    // rows is therefore the order in which the caller lists the records.
    std::vector<std::string> order;
    for (const auto& r : records) order.push_back(r.id);
    return Snapshot(Ledger(std::move(records), std::move(order), {}, std::move(projects), testing::menuPlaces(),
                           std::move(undo)));
}

// The fixture joins fake models to a real HUDContent. Each test opens an interaction, publishes
// another snapshot under it and then finishes the interaction, checking the commands collected in
// menus.sent(). That list grows through a test, so later checks count the earlier commands too.
struct InUse : ::testing::Test {
    InUse() : menus(menuSnapshot(rows(), {group("api", {"g"})})) {
        testing::qtApp();
        HUDViews::installHooks(env, menus.context, menus.hud.scheduler, {}, {});
        // Drags run through a hook: offscreen a real drag returns at once.
        installInteractionHooks(env, menus.hud.scheduler, [this](QWidget& source, QMimeData* payload) {
            // The payload belongs to the hook here, so it is freed even when the test has set no
            // duringDrag. A test that needs mime data for a drop makes its own.
            delete payload;
            if (duringDrag) duringDrag(source);
        });
        // The content is built last, when both calls above have put their hooks into env.
        content = std::make_unique<HUDContent>(env);
        content->show();
        settle();
    }
    ~InUse() override {
        // The content goes while the models it draws from are still alive, and the sweep follows
        // so that retired views are not carried into the next test.
        content.reset();
        ViewLife::sweep();
    }

    // Tests edit this list by position: index 1 is "a" and index 2 is "b". "g" comes first and is
    // the one row with a project, which is why the api group lists it.
    static std::vector<SessionRecord> rows() {
        return {filed("g", PlaceID::desk, "api", "/work/api"), filed("a", PlaceID::desk, std::nullopt, "/work/a"),
                filed("b", PlaceID::desk, std::nullopt, "/work/b")};
    }
    void publish(Snapshot next) {
        // The views have caught up when this returns, so a test may look at the rows straight
        // away. It also runs inside nested loops and open prompts.
        menus.hud.hud.show(std::move(next));
        settle();
    }
    PlaceList& list() { return *content->list(); }
    // The result is null for an id that is listed no more, even while its old widget is still
    // alive.
    ListRow* row(const std::string& id) { return list().listRow(id); }
    // The row's menu as a right click opens it.
    QMenu* openRowMenu(const std::string& id) {
        // The event is sent, not posted, so the menu is already up when sendEvent returns. The id
        // must be listed, because the row is used unchecked.
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
        QApplication::sendEvent(row(id)->row(), &e);
        return ViewLife::openMenu();
    }
    // The text must match exactly, so an item ending in an ellipsis needs the single character
    // U+2026 and not three dots. Without a match the result is null.
    static QAction* action(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
    // Chooses an item as a click does: the menu closes, the choice runs after it.
    void choose(QMenu* menu, const QString& text) {
        QAction* a = action(menu, text);
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_NE(a, nullptr) << text.toStdString();
        a->trigger();
        menu->hide();
        settle();
    }

    MenuRig menus;
    testing::MemoryWindowSettings settings;
    HUDWindow window{settings};
    DragState drag{[] { return 0u; }};
    // Members are initialised in the order they are declared, so the models named here must stay
    // above env.
    HUDEnvironment env{
        .hud = menus.hud.hud,
        .window = window,
        .nav = menus.nav,
        .drag = drag,
        .now = [] { return 5000.0; },
    };
    // Run in place of the toolkit's drag, with the source widget. Left empty, a drag ends as soon
    // as it starts.
    std::function<void(QWidget&)> duringDrag;
    std::unique_ptr<HUDContent> content;
};

TEST_F(InUse, RowsHeadersAndTabsAreKeptAcrossChanges_AndGoneRowsGoLater) {
    ASSERT_NE(content->list(), nullptr);
    // A QPointer turns null when its widget is destroyed. The comparisons below therefore fail if
    // a widget was replaced, even if the new one happened to get the old address.
    QPointer<ListRow> a = row("a");
    QPointer<QWidget> header = list().groupHeader("api");
    QPointer<TabLabel> desk = content->header().tabs()[0];
    ASSERT_TRUE(a && header && desk);
    auto next = rows();
    // One publication carries a changed row, a removed one and an added one, so keeping "a" is
    // tested while its neighbours come and go.
    next[1].title = "renamed";
    next.erase(next.begin() + 2);  // b goes
    next.push_back(filed("c", PlaceID::desk, std::nullopt, "/work/c"));
    publish(menuSnapshot(next, {group("api", {"g"})}));
    EXPECT_EQ(row("a"), a.data());
    EXPECT_EQ(qobject_cast<SessionRow*>(a->row())->title(), "renamed");
    EXPECT_EQ(list().groupHeader("api"), header.data());
    EXPECT_EQ(content->header().tabs()[0], desk.data());
    EXPECT_EQ(row("b"), nullptr);
    ASSERT_NE(row("c"), nullptr);
    // The lookup forgets "b" at once, but its widget is only retired and goes in a later turn of
    // the loop.
    EXPECT_TRUE(waitFor([] { return ViewLife::retiring() == 0; }));
}

TEST_F(InUse, ASnapshotChangeUnderARowMenu_KeepsTheMenuAndItsChoiceWorks) {
    QMenu* menu = openRowMenu("a");
    ASSERT_NE(menu, nullptr);
    // Qt deletes children along with their parent. A menu without a parent cannot be taken down by
    // the row that opened it.
    EXPECT_EQ(menu->parent(), nullptr);
    publish(menuSnapshot({filed("g", PlaceID::desk, "api", "/work/api")}, {group("api", {"g"})}));  // a goes
    ASSERT_TRUE(menu->isVisible());
    EXPECT_TRUE(ViewLife::retiring() >= 1);  // a is kept while its menu shows
    // The command must still name "a", though the current snapshot no longer holds that session.
    choose(menu, "Mark unread");
    EXPECT_EQ(described(menus.sent()), described({FlagSession{"a"}}));
    EXPECT_TRUE(waitFor([] { return ViewLife::retiring() == 0; }));
}

TEST_F(InUse, TheUndoOfferExpiringUnderAMenu_LeavesTheMenuWorking) {
    publish(withUndo(rows(), {group("api", {"g"})}, {testing::undoEntry(1, true)}));
    ASSERT_TRUE(menus.hud.hud.offer());
    QMenu* menu = openRowMenu("b");
    ASSERT_NE(menu, nullptr);
    // This moves the fake scheduler's clock, so the offer runs out without any real waiting.
    // Expiry changes the model and so redraws the content beneath the open menu.
    menus.hud.main.advance(7);  // the offer expires
    settle();
    EXPECT_FALSE(menus.hud.hud.offer());
    ASSERT_TRUE(menu->isVisible());
    choose(menu, "Mark unread");
    EXPECT_EQ(described(menus.sent()), described({FlagSession{"b"}}));
}

TEST_F(InUse, AChoiceThatOpensAPrompt_RunsAfterTheMenuClosed) {
    QMenu* menu = openRowMenu("a");
    ASSERT_NE(menu, nullptr);
    QPointer<QMenu> watched = menu;
    bool menuShownDuringPrompt = true;
    // The answer has to be scripted before the choice runs, since the dialog fake replies from
    // this list.
    menus.dialogs.answers = {testing::DialogScript::button(0, "fresh")};
    QAction* rename = action(menu, QString::fromUtf8("Rename\u2026"));
    ASSERT_NE(rename, nullptr);
    // Triggering and hiding are done by hand here instead of through choose(), so that the moment
    // between them can be checked: the item has been chosen, yet no prompt has been asked.
    rename->trigger();
    EXPECT_TRUE(menus.dialogs.asked.empty());  // not inside the menu
    menu->hide();
    menuShownDuringPrompt = false;
    settle();
    ASSERT_EQ(menus.dialogs.asked.size(), 1u);
    EXPECT_FALSE(menuShownDuringPrompt);
    EXPECT_EQ(described(menus.sent()), described({RenameSession{"a", "fresh"}}));
}

TEST_F(InUse, ASessionFileRewrittenWhileRenameIsOpen_LeavesThePromptWorking) {
    QMenu* menu = openRowMenu("a");
    ASSERT_NE(menu, nullptr);
    // This runs while the prompt is up. The first publication gives "a" another title and the
    // second drops the row, so the prompt outlives both the text and the row it was opened for.
    menus.dialogs.whileAsked = [this](const Alert&) {
        auto next = rows();
        next[1].title = "rewritten by the hook";
        publish(menuSnapshot(next, {group("api", {"g"})}));
        publish(menuSnapshot({filed("g", PlaceID::desk, "api", "/work/api")}, {group("api", {"g"})}));  // a goes
    };
    menus.dialogs.answers = {testing::DialogScript::button(0, "kept")};
    choose(menu, QString::fromUtf8("Rename\u2026"));
    ASSERT_EQ(menus.dialogs.asked.size(), 1u);
    // The command carries the typed name and the id taken when the menu opened, not the title that
    // was published meanwhile.
    EXPECT_EQ(described(menus.sent()), described({RenameSession{"a", "kept"}}));
    EXPECT_EQ(row("a"), nullptr);
    EXPECT_TRUE(waitFor([] { return ViewLife::retiring() == 0; }));
}

TEST_F(InUse, TabMoreAndPlusMenus_SurviveAChange) {
    window.resizing(260);  // the Bin goes under "More"
    settle();
    Header& header = content->header();
    ASSERT_NE(header.more(), nullptr);
    QMenu* more = header.openMore();
    ASSERT_NE(more, nullptr);
    publish(menuSnapshot({filed("a", PlaceID::desk, std::nullopt, "/work/a")}));
    ASSERT_TRUE(more->isVisible());
    // If the menu has no "Bin" item, its last one is chosen. Either way the choice must lead away
    // from the desk, which is all the next check asks.
    choose(more, action(more, "Bin") ? "Bin" : more->actions().back()->text());
    EXPECT_NE(menus.nav.tab().place, PlaceID::desk);

    // The first part left the panel narrow and on another tab. Both are put back so that the tabs
    // and the desk's list are there for the next two menus.
    menus.nav.setTab({PlaceID::desk});
    window.resizing(350);
    settle();
    ASSERT_FALSE(header.tabs().empty());
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(3, 3), QPoint(3, 3));
    QApplication::sendEvent(header.tabs()[0], &e);
    QMenu* tabMenu = ViewLife::openMenu();
    if (tabMenu) {
        publish(menuSnapshot(rows(), {group("api", {"g"})}));
        EXPECT_TRUE(tabMenu->isVisible());
        tabMenu->hide();
    }

    // The snapshot published under the "More" menu had no groups, so the api header has to be
    // brought back before its plus button can be looked up.
    publish(menuSnapshot(rows(), {group("api", {"g"})}));
    ASSERT_NE(list().groupHeader("api"), nullptr);
    auto* plus = list().groupHeader("api")->findChild<NewSessionPlus*>();
    ASSERT_NE(plus, nullptr);
    QMenu* plusMenu = plus->openMenu();
    ASSERT_NE(plusMenu, nullptr);
    publish(menuSnapshot({filed("a", PlaceID::desk, std::nullopt, "/work/a")}));  // the group's header goes
    ASSERT_TRUE(plusMenu->isVisible());
    menus.dialogs.answers = {testing::DialogScript::button(0, "")};
    choose(plusMenu, "Claude");
    // Exactly one command also shows that the choice in the "More" menu only changed the
    // navigation and sent nothing.
    ASSERT_EQ(menus.sent().size(), 1u);
    EXPECT_TRUE(menus.sent()[0].is<NewSessionFrom>());
}

TEST_F(InUse, ADragKeepsItsSourceAliveAcrossChanges_AndDropsOnAGroupHeader) {
    QPointer<RowWidget> source = row("a")->row();
    QPointer<QWidget> header = list().groupHeader("api");
    bool ranNested = false;
    // The function captures locals by reference. That holds because it runs inside the sendEvent
    // call near the end of this test, before they go out of scope.
    duringDrag = [&](QWidget& from) {
        EXPECT_EQ(&from, source.data());
        EXPECT_TRUE(DragRun::running());
        EXPECT_TRUE(menuOpen());  // the shell holds back its scans meanwhile
        // A nested loop, as the toolkit's drag runs one; the models change meanwhile.
        QEventLoop loop;
        // A zero timer fires only once a loop turns, so this body runs inside loop.exec() below,
        // in the middle of the drag.
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(drag.session(), "a");
            publish(menuSnapshot({filed("g", PlaceID::desk, "api", "/work/api")}, {group("api", {"g"})}));
            EXPECT_TRUE(source);  // listed no more, yet alive while the drag runs
            ASSERT_TRUE(header);
            // The pointer enters the group's header and drops there.
            QMimeData data;
            data.setText("a");
            // The header gets the enter before the drop, as in a real drag.
            QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(header, &enter);
            QDropEvent dropped(QPointF(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(header, &dropped);
            ranNested = true;
            loop.quit();
        });
        loop.exec();
    };
    // The press at x = 10 and the move to x = 40 with the button held are 30 pixels apart, far
    // enough to start a drag. The whole drag, nested loop included, is over when sendEvent
    // returns.
    QTest::mousePress(source, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QMouseEvent far(QEvent::MouseMove, QPointF(40, 10), QPointF(40, 10), Qt::NoButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(source, &far);
    EXPECT_TRUE(ranNested);
    EXPECT_FALSE(DragRun::running());
    // The drop is delivered for "a" although the snapshot lost it halfway through the drag.
    EXPECT_EQ(described(menus.sent()), described({DropSession{"a", "api"}}));
    EXPECT_FALSE(drag.active());
    // While the drag ran, the source had to stay alive because the code that started it was still
    // on the stack. Now it may be destroyed.
    EXPECT_TRUE(waitFor([&] { return !source; }));  // retired once the drag is over
}

TEST_F(InUse, AnEmptyPinnedGroupTakesADrop_AndADraggedGroupReordersOnEnteringAHeader) {
    // "web" has no sessions. It gets a header only because it is listed for the desk.
    publish(menuSnapshot(rows(), {group("api", {"g"}), group("web", {}, std::nullopt, {PlaceID::desk})}));
    QWidget* web = list().groupHeader("web");
    QWidget* api = list().groupHeader("api");
    ASSERT_TRUE(web && api);
    QMimeData data;
    // The text differs on purpose from the dragged id. The command below names "a", so what was
    // dropped is read from the drag state and not from the payload.
    data.setText("x");
    drag.setSession("a");
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(web, &enter);
    QDropEvent dropped(QPointF(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(web, &dropped);
    EXPECT_EQ(described(menus.sent()), described({DropSession{"a", "web"}}));

    // Now a group is dragged. Entering another group's header is enough to send the reorder; no
    // drop event follows.
    drag.setProject("web");
    QDragEnterEvent overApi(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(api, &overApi);
    ASSERT_EQ(menus.sent().size(), 2u);
    EXPECT_EQ(described({menus.sent()[1]}), described({ReorderProject{"web", "api"}}));
    // The new order moves the headers with the reorder animation.
    publish(menuSnapshot(rows(), {group("web", {}, std::nullopt, {PlaceID::desk}), group("api", {"g"})}));
    // publish() only turns the loop a few times, so the animation is still under way here.
    // Positions are compared once it has ended, as the headers are between places until then.
    EXPECT_TRUE(list().reordering());
    EXPECT_TRUE(waitFor([&] { return !list().reordering(); }));
    EXPECT_LT(list().groupHeader("web")->y(), list().groupHeader("api")->y());
}

TEST_F(InUse, PhaselessWheelRunsSwipeARow_WhichStaysOpenAcrossANavigationChange) {
    auto* swipe = qobject_cast<SwipeToIncinerateView*>(row("a")->inner());
    ASSERT_NE(swipe, nullptr);
    // This imitates a plain notched wheel: no pixel delta, no scroll phase, and an angle of 120,
    // which is one notch in Qt's units. The result tells whether the event was accepted.
    auto wheel = [&](QWidget* at, int angle) {
        const QPoint p(at->width() / 2, at->height() / 2);
        QWheelEvent e(QPointF(p), QPointF(at->mapToGlobal(p)), QPoint(), QPoint(angle, 0), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(at, &e);
        return e.isAccepted();
    };
    // Three notches to the left, the pointer wandering to another row meanwhile.
    EXPECT_TRUE(wheel(swipe->content(), 120));
    EXPECT_EQ(menus.nav.swiped(), "a");
    EXPECT_TRUE(wheel(swipe->content(), 120));
    // The third notch lands on "b" but must count for "a", where the run began: 3 notches of 15
    // points give the -45 checked next.
    EXPECT_TRUE(wheel(row("b")->row(), 120));
    EXPECT_DOUBLE_EQ(swipe->model().offset(), -45);  // 15 points a notch
    // Without phases no event marks the end of a run, so the test waits for it to time out. From
    // -45 the row then settles at its open position, -104.
    EXPECT_TRUE(waitFor([&] { return !SwipeCatcherApp::shared().inRun(); }));  // the run ends by itself
    EXPECT_TRUE(swipe->model().open());
    EXPECT_DOUBLE_EQ(swipe->model().offset(), -104);

    // Neither call concerns row "a", yet both touch the navigation model the content draws from.
    // The swipe must keep its widget and its offset.
    menus.nav.setTab({PlaceID::desk});
    menus.nav.acknowledge({"x"}, PlaceID("drawer"));
    settle();
    EXPECT_EQ(row("a")->inner(), swipe);
    EXPECT_TRUE(swipe->model().open());
    EXPECT_DOUBLE_EQ(swipe->model().offset(), -104);
}

TEST_F(InUse, AListTooltipSurvivesItsOwnPublication) {
    auto* plus = list().groupHeader("api")->findChild<NewSessionPlus*>();
    ASSERT_NE(plus, nullptr);
    auto* tip = plus->findChild<TooltipFilter*>();
    ASSERT_NE(tip, nullptr);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(plus, &enter);
    // The tooltip's delay runs on the fake scheduler, so 0.6 seconds pass at once.
    menus.hud.main.advance(0.6);
    ASSERT_TRUE(window.tip());
    EXPECT_EQ(window.tip()->text, "New session in api");
    settle();  // the content redraws for the window model's change
    // The tip belongs to a hover over this very button. A redraw that replaced the button would
    // lose the hover and the tip with it.
    EXPECT_EQ(list().groupHeader("api")->findChild<NewSessionPlus*>(), plus);
    ASSERT_TRUE(window.tip());
    EXPECT_EQ(window.tip()->text, "New session in api");
}

TEST_F(InUse, EjectSlidesTheRowOutThenDeliversAndCloses) {
    ListRow* a = row("a");
    // The height is read before the slide, as the row shrinks to 0 and must later return to
    // exactly this value.
    const int height = a->height();
    ASSERT_GT(height, 0);
    QMenu* menu = openRowMenu("a");
    ASSERT_NE(menu, nullptr);
    choose(menu, QString::fromUtf8("Eject \u23CF"));
    EXPECT_TRUE(menus.nav.ejecting().count("a"));
    settle();
    EXPECT_TRUE(a->sliding());
    // The slide runs in real time while the delivery waits on the fake scheduler. The command
    // therefore cannot arrive before advance() below, however slow the machine is.
    EXPECT_TRUE(waitFor([&] { return a->slideOffset() < -10 && a->height() < height; }));
    EXPECT_EQ(row("a"), a);  // still listed during the slide
    EXPECT_TRUE(menus.sent().empty());
    EXPECT_TRUE(waitFor([&] { return !a->sliding(); }));
    EXPECT_EQ(a->height(), 0);
    // The row ends one full window width to the left, completely out of view.
    EXPECT_DOUBLE_EQ(a->slideOffset(), -window.width());
    menus.hud.main.advance(0.34);
    EXPECT_EQ(described(menus.sent()), described({MoveSession{"a", PlaceID::bin}}));
    settle();
    EXPECT_FALSE(menus.nav.ejecting().count("a"));
    // Still listed (the move has not landed): it comes back.
    EXPECT_TRUE(waitFor([&] { return !a->sliding() && a->height() == height && a->slideOffset() == 0; }));
}

TEST_F(InUse, TwoHundredRowsVanishingWhileTheHideButtonIsClicked) {
    std::vector<SessionRecord> many;
    for (int i = 0; i < 200; ++i) many.push_back(filed("r" + std::to_string(i), PlaceID::desk, std::nullopt, "/w/r"));
    publish(menuSnapshot(many));
    ASSERT_EQ(list().rows().size(), 200u);
    QToolButton* hide = content->header().hideButton();
    // The button is held down while the list empties. The release counts as a click only if it
    // reaches the same button, so the header must not be rebuilt.
    QTest::mousePress(hide, Qt::LeftButton);
    publish(menuSnapshot({}));
    QTest::mouseRelease(hide, Qt::LeftButton);
    settle();
    EXPECT_TRUE(window.hidden());
    // With no sessions the content shows a hint in place of the list.
    EXPECT_EQ(content->list(), nullptr);
    ASSERT_NE(content->hint(), nullptr);
    EXPECT_TRUE(waitFor([] { return ViewLife::retiring() == 0; }));
}

TEST_F(InUse, AClickOnTheAmbientHeaderOpensAndClosesIt) {
    // The record must be a live one, as its live state is copied, marked ambient and put back as a
    // new life.
    auto ambient = [](std::string id) {
        SessionRecord r = filed(std::move(id), PlaceID::desk, std::nullopt, "/work/amb");
        Live live = *r.life.live();
        live.ambient = true;
        r.life = Life::live(live);
        return r;
    };
    auto records = rows();
    records.push_back(ambient("x"));
    records.push_back(ambient("y"));
    publish(menuSnapshot(records, {group("api", {"g"})}));
    auto* section = list().findChild<AmbientSection*>();
    ASSERT_NE(section, nullptr);
    ASSERT_FALSE(section->open());
    const QRect head = section->headerRect();
    ASSERT_FALSE(head.isEmpty());
    // Near the header's bottom edge, below where the rows would start if they had ever been laid out.
    QTest::mouseClick(section, Qt::LeftButton, {}, QPoint(head.right() - 3, head.bottom() - 1));
    settle();
    EXPECT_TRUE(section->open());
    EXPECT_EQ(section->rows().size(), 2u);
    EXPECT_TRUE(waitFor([&] { return !section->rows().empty() && section->rows().front()->isVisible(); }));
    QTest::mouseClick(section, Qt::LeftButton, {}, section->headerRect().center());
    settle();
    EXPECT_FALSE(section->open());
    // A click on an open section's rows does not fold it.
    section->toggle();
    settle();
    QWidget* first = section->rows().front();
    // The click goes to the section itself, so the row's centre is translated into the section's
    // coordinates.
    QTest::mouseClick(section, Qt::LeftButton, {}, first->mapTo(section, first->rect().center()));
    settle();
    EXPECT_TRUE(section->open());
}

// The three buttons' frames in the content view.
std::vector<QRect> buttonFrames(Header& header, QWidget* in) {
    // The frames are listed as eye, hide, stub and measured in an ancestor of the header, so a
    // shift of the whole header shows up as well as a shift within it.
    std::vector<QRect> out;
    for (QWidget* b : {static_cast<QWidget*>(header.eyeButton()), static_cast<QWidget*>(header.hideButton()),
                       static_cast<QWidget*>(header.stubButton())})
        out.push_back(QRect(b->mapTo(in, QPoint(0, 0)), b->size()));
    return out;
}

// The event is made up and sent directly, so the test does not depend on where the real pointer
// is.
void enter(QWidget* w) {
    QEnterEvent e(QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &e);
}

void leave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

TEST_F(InUse, TheStubButtonsHintFollowsItsLabelAfterTheClick) {
    Header& header = content->header();
    QToolButton* stub = header.stubButton();
    enter(stub);
    settle();
    ASSERT_TRUE(header.hovered());
    EXPECT_EQ(*header.hovered(), stub->toolTip().toStdString());
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // hint begins with the word.
    EXPECT_EQ(header.hovered()->rfind("Minimize", 0), 0u);
    QTest::mouseClick(stub, Qt::LeftButton);
    settle();
    EXPECT_TRUE(window.stub());
    // No new enter event was sent: the pointer still rests on the button, and the click alone must
    // refresh the hint.
    ASSERT_TRUE(header.hovered());
    EXPECT_EQ(header.hovered()->rfind("Expand", 0), 0u) << *header.hovered();
    EXPECT_EQ(header.hintLabel()->text().toStdString(), *header.hovered());
    QTest::mouseClick(stub, Qt::LeftButton);
    settle();
    EXPECT_EQ(header.hovered()->rfind("Minimize", 0), 0u) << *header.hovered();
}

TEST_F(InUse, AHintNeverWidensTheHeaderNorMovesTheButtons_AndIsCutWithAnEllipsis) {
    struct Case {
        int zoom;        // steps of 0.1 from a scale of 1
        double width;    // the panel's chosen width
    };
    // The first three cases are the same panel at three scales: 350 x 1, 350 x 1.5 = 525 and 350 x
    // 2 = 700. The others hold the width at 260 with scales of 1, 1.5 and 0.7, where room is
    // shortest in the second.
    for (const Case c : {Case{0, 350}, Case{5, 525}, Case{10, 700}, Case{0, 260}, Case{5, 260}, Case{-3, 260}}) {
        // Going back to a scale of 1 first keeps the steps of one case from adding to those of the
        // case before.
        window.zoom(0);
        if (c.zoom) window.zoom(c.zoom);
        window.resized(c.width);
        settle();
        Header& header = content->header();
        const int contentWidth = content->width();
        const int headerWidth = header.width();
        // The frames are taken with no button hovered, as the reference for all three hovers.
        const auto before = buttonFrames(header, content.get());
        for (QToolButton* b : {header.eyeButton(), header.hideButton(), header.stubButton()}) {
            enter(b);
            settle();
            ASSERT_TRUE(header.hovered()) << c.zoom << " " << c.width;
            EXPECT_EQ(content->width(), contentWidth) << c.zoom << " " << c.width;
            EXPECT_EQ(header.width(), headerWidth) << c.zoom << " " << c.width;
            EXPECT_EQ(buttonFrames(header, content.get()), before) << c.zoom << " " << c.width;
            for (const QRect& r : before)
                EXPECT_TRUE(QRect(QPoint(0, 0), content->size()).contains(r)) << c.zoom << " " << c.width << " " << r.x() << "+" << r.width() << " in " << content->width();
            QLabel* hint = header.hintLabel();
            EXPECT_TRUE(hint->isVisible());
            EXPECT_LE(hint->geometry().right(), header.eyeButton()->geometry().left());
            // The label keeps the whole text; what it draws is cut when the room is short.
            EXPECT_EQ(hint->text().toStdString(), *header.hovered());
            leave(b);
            settle();
        }
    }
    // At the narrowest width the eye's long hint does not fit: it is drawn cut, with an ellipsis.
    window.zoom(0);
    window.resized(260);
    settle();
    Header& header = content->header();
    enter(header.eyeButton());
    settle();
    QLabel* hint = header.hintLabel();
    const QFontMetrics metrics(hint->font());
    // The text must really be too wide, or the elision below would return it whole and prove
    // nothing.
    ASSERT_GT(metrics.horizontalAdvance(hint->text()), hint->contentsRect().width());
    const QString drawn = metrics.elidedText(hint->text(), Qt::ElideRight, hint->contentsRect().width());
    EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
    EXPECT_EQ(header.eyeButton()->toolTip(), hint->text());  // the tooltip holds the whole text
}

TEST_F(InUse, MovingFromButtonToButtonKeepsTheHintOfTheButtonUnderThePointer) {
    Header& header = content->header();
    QToolButton* eye = header.eyeButton();
    QToolButton* hide = header.hideButton();
    QToolButton* stub = header.stubButton();
    // The usual order, leave then enter, and the other one.
    enter(stub);
    leave(stub);
    enter(hide);
    settle();
    EXPECT_EQ(header.hovered(), hide->toolTip().toStdString());
    // Here the new button's enter comes before the old one's leave. The late leave must not clear
    // a hint that already belongs to another button.
    enter(eye);
    leave(hide);
    settle();
    EXPECT_EQ(header.hovered(), eye->toolTip().toStdString());
    // The hint takes the place of the tabs, which come back once no button is hovered.
    EXPECT_FALSE(header.tabs().front()->isVisible());
    leave(eye);
    settle();
    EXPECT_FALSE(header.hovered());
    EXPECT_TRUE(header.tabs().front()->isVisible());
}

TEST_F(InUse, DarkAtRunTimeDrawsThePanelAsAFreshStartInDark_AndMatchSystemRestoresTheDesktopsPalette) {
    const QPalette desktop = QApplication::palette();
    // Both contents are brought to their size hint, so the pictures can be compared pixel by
    // pixel.
    content->resize(content->sizeHint());
    settle();
    const QImage light = content->grab().toImage();
    QtDesktop::applyAppearance(Appearance::dark);
    settle();
    const QImage switched = content->grab().toImage();
    // This view is built after the switch and has never seen the light palette, so it serves as
    // the reference for the one that was switched.
    auto fresh = std::make_unique<HUDContent>(env);
    fresh->show();
    fresh->resize(fresh->sizeHint());
    settle();
    const QImage started = fresh->grab().toImage();
    fresh.reset();
    // The palette belongs to the whole application, so it is put back here for the checks below
    // and for the tests that follow.
    QtDesktop::applyAppearance(Appearance::system);
    settle();
    // Without this, a switch that changed nothing would pass, since both later pictures would be
    // alike anyway.
    EXPECT_NE(light, switched);
    EXPECT_EQ(switched.size(), started.size());
    EXPECT_TRUE(switched == started) << "a view kept a colour of the light palette";
    EXPECT_TRUE(QApplication::palette() == desktop);
    EXPECT_TRUE(content->grab().toImage() == light);
}

}  // namespace
}  // namespace brindlecove
