/*
 * Checks the decorateRow hook that installInteractionHooks puts in the environment: it wraps a row
 * in a swipe view and makes a live row a drop target as well. Each test passes a row and its
 * placement through the hook and looks at the wrapper that comes back. Ejecting from the wrapper
 * marks the session in the navigation at once, and the move is sent after a delay on the rig's
 * hand-moved clock.
 */
#include "Screens/InteractionHooks.h"
#include "Screens/SessionRow.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "Core/WindowTriggers.h"
#include "Screens/RowWidget.h"
#include "Screens/SwipeView.h"
#include "support/QtApp.h"
#include "support/ScreensModelFakes.h"
#include "support/WindowFeatureFakes.h"

namespace brindlecove {
namespace {

struct HooksRig {
    HooksRig() : rig(testing::snapshotWith({record("a")}, {"a"})) { testing::qtApp(); }
    // Static because the constructor's initializer list calls it before any member exists.
    static SessionRecord record(std::string id) {
        SessionRecord r = testing::record(std::move(id));
        r.place = PlaceID{"drawer"};
        return r;
    }

    testing::HUDRig rig;
    testing::MemoryWindowSettings store;
    HUDWindow window{store};
    Navigation nav;
    DragState drag{[] { return 0u; }};
    HUDEnvironment env{.hud = rig.hud, .window = window, .nav = nav, .drag = drag};
};

TEST(InteractionHooksTest, ALiveRow_CanBeSwipedToEjectIntoTheBin) {
    HooksRig t;
    installInteractionHooks(t.env, t.rig.scheduler);
    ASSERT_TRUE(t.env.hooks.decorateRow);
    auto* row = new RowWidget("a", nullptr);
    const SessionRecord a = HooksRig::record("a");
    RowPlacement placement{&a, RowPlacement::Look::live, "", false, false};
    std::unique_ptr<QWidget> shown(t.env.hooks.decorateRow(row, placement));
    auto* swipe = qobject_cast<SwipeToIncinerateView*>(shown.get());
    ASSERT_NE(swipe, nullptr);
    EXPECT_EQ(swipe->content(), row);
    EXPECT_TRUE(row->acceptDrops());  // a drop target for reorders
    swipe->resize(300, 40);
    swipe->show();
    swipe->model().began();
    swipe->model().moved(-60);
    swipe->model().ended();
    QTest::mouseClick(swipe->ejectButton(), Qt::LeftButton);
    // The mark is there before the clock moves at all; the MoveSession has gone out once 0.34 s
    // have passed.
    EXPECT_TRUE(t.nav.ejecting().count("a"));
    t.rig.main.advance(0.34);
    ASSERT_EQ(t.rig.sent.size(), 1u);
    EXPECT_EQ(t.rig.sent[0].as<MoveSession>(), (MoveSession{"a", PlaceID::bin}));
    EXPECT_FALSE(t.nav.swiped());
}

TEST(InteractionHooksTest, ADormantRow_IsSwipedButNeitherDraggedNorDroppedOn) {
    HooksRig t;
    installInteractionHooks(t.env, t.rig.scheduler);
    auto* row = new RowWidget("a", nullptr);
    const SessionRecord a = HooksRig::record("a");
    RowPlacement placement{&a, RowPlacement::Look::dormant, "", false, false};
    std::unique_ptr<QWidget> shown(t.env.hooks.decorateRow(row, placement));
    EXPECT_NE(qobject_cast<SwipeToIncinerateView*>(shown.get()), nullptr);
    EXPECT_FALSE(row->acceptDrops());
    // A DragSourceFilter under the row would make it draggable, so none may be found there.
    EXPECT_EQ(row->findChildren<DragSourceFilter*>().size(), 0);
}

}  // namespace
}  // namespace brindlecove
