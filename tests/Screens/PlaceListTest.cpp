#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "Core/WindowTriggers.h"
#include "Screens/AmbientSection.h"
#include "Screens/PlaceBarView.h"
#include "Screens/PlaceList.h"
#include "Screens/RowWidget.h"
#include "Screens/SessionRow.h"
#include "Screens/ViewStyle.h"
#include "support/QtApp.h"
#include "support/ScreensFixture.h"
#include "support/ScreensRig.h"

namespace brindlecove {
namespace {

TEST(PlaceListWidget, BinBarAsksBeforeDelivering) {
    testing::qtApp();
    auto places = testing::fourPlaces();
    places[3].bar = BarInfo{"1 ended", std::string("Empty Bin"), BarInfo::Confirm{"Delete 1?", "Deleted for good."}};
    testing::ScreensRig rig(testing::screensSnapshot({testing::endedRecord("e", 5, false, false, "bin")}, {}, places));
    HUDEnvironment env{.hud = rig.hud(), .window = rig.window, .nav = rig.nav, .drag = rig.drag};
    {
        PlaceList list(rig.hud().snapshot().places()[3], env);
        auto* bar = list.findChild<PlaceBarView*>();
        ASSERT_NE(bar, nullptr);
        bar->button()->click();
        EXPECT_TRUE(rig.sent().empty());
        EXPECT_EQ(bar->button()->text(), "Delete 1?");
        EXPECT_EQ(bar->note(), "Deleted for good.");
    }
    // A redrawn list keeps the question; the second click delivers.
    PlaceList list(rig.hud().snapshot().places()[3], env);
    auto* bar = list.findChild<PlaceBarView*>();
    EXPECT_EQ(bar->button()->text(), "Delete 1?");
    bar->button()->click();
    ASSERT_EQ(rig.sent().size(), 1u);
    EXPECT_EQ(rig.sent()[0], AnyTrigger(RunPlaceBar{"bin"}));
    EXPECT_EQ(bar->button()->text(), "Empty Bin");
}

TEST(PlaceListWidget, TheBarsButtonIsASmallControlAtEveryTextScale) {
    testing::qtApp();
    auto places = testing::fourPlaces();
    places[3].bar = BarInfo{"1 ended", std::string("Empty Bin"), std::nullopt};
    for (double k : {0.7, 1.0, 1.5, 2.0}) {
        testing::ScreensRig rig(testing::screensSnapshot({testing::endedRecord("e", 5, false, false, "bin")}, {}, places));
        while (rig.window.textScale() < k - 0.05) rig.window.zoom(+1);
        while (rig.window.textScale() > k + 0.05) rig.window.zoom(-1);
        HUDEnvironment env{.hud = rig.hud(), .window = rig.window, .nav = rig.nav, .drag = rig.drag};
        PlaceList list(rig.hud().snapshot().places()[3], env);
        auto* bar = list.findChild<PlaceBarView*>();
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->button(), nullptr);
        EXPECT_EQ(bar->button()->font().pixelSize(), std::lround(11 * k)) << k;
        // Lower than a button of the bar's own text size.
        QPushButton regular(bar->button()->text());
        regular.setFont(ViewStyle::font(TextScale::body(k)));
        EXPECT_LT(bar->button()->sizeHint().height(), regular.sizeHint().height()) << k;
    }
}

TEST(PlaceListWidget, BarConfirmationRevertsAndOutlivesItsEnvironment) {
    testing::qtApp();
    auto places = testing::fourPlaces();
    places[3].bar = BarInfo{"1 ended", std::string("Empty Bin"), BarInfo::Confirm{"Delete 1?", "Deleted for good."}};
    testing::ScreensRig rig(testing::screensSnapshot({testing::endedRecord("e", 5, false, false, "bin")}, {}, places));
    auto env = std::make_unique<HUDEnvironment>(HUDEnvironment{
        .hud = rig.hud(),
        .window = rig.window,
        .nav = rig.nav,
        .drag = rig.drag,
    });
    env->memory.barConfirmWait = 1;
    {
        PlaceList list(rig.hud().snapshot().places()[3], *env);
        auto* bar = list.findChild<PlaceBarView*>();
        ASSERT_NE(bar, nullptr);
        bar->button()->click();
        ASSERT_EQ(bar->button()->text(), "Delete 1?");
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->button()->text() == "Empty Bin"; }, 2000));
    }
    // The list and its environment go before the confirmation's timer fires.
    {
        auto list = std::make_unique<PlaceList>(rig.hud().snapshot().places()[3], *env);
        list->findChild<PlaceBarView*>()->button()->click();
    }
    env.reset();
    bool later = false;
    QTimer::singleShot(20, [&] { later = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return later; }, 2000));
    EXPECT_TRUE(rig.sent().empty());
}

TEST(PlaceListWidget, AmbientSectionToggles) {
    testing::qtApp();
    testing::ScreensRig rig(testing::screensSnapshot({testing::liveRecord("a", testing::ambientLive()),
                                                      testing::liveRecord("b", testing::ambientLive())}));
    HUDEnvironment env{.hud = rig.hud(), .window = rig.window, .nav = rig.nav, .drag = rig.drag};
    PlaceList list(rig.hud().snapshot().places()[0], env);
    auto* ambient = list.findChild<AmbientSection*>();
    ASSERT_NE(ambient, nullptr);
    EXPECT_EQ(ambient->headerText(), QString::fromUtf8("Ambient \u00B7 2"));
    EXPECT_FALSE(ambient->open());
    ambient->toggle();
    EXPECT_TRUE(ambient->open());
    EXPECT_EQ(list.findChild<QWidget*>("noGroup"), nullptr);
}

TEST(PlaceListWidget, RowsGoThroughTheHooks) {
    testing::qtApp();
    auto grouped = testing::liveRecord("g", testing::liveState("done"), "desk", "Brook");
    testing::ScreensRig rig(testing::screensSnapshot({grouped, testing::liveRecord("l", testing::liveState("done"))},
                                                     {testing::project("Brook", {"g"})}));
    HUDEnvironment env{.hud = rig.hud(), .window = rig.window, .nav = rig.nav, .drag = rig.drag};
    std::vector<std::string> decorated;
    std::vector<std::string> headers;
    env.hooks.decorateRow = [&](RowWidget* row, const RowPlacement&) -> QWidget* {
        decorated.push_back(row->id());
        return row;
    };
    env.hooks.groupHeader = [&](const ProjectRecord& g, const PlaceInfo&) -> QWidget* {
        headers.push_back(g.name);
        return new QLabel(QString::fromStdString(g.name));
    };
    env.hooks.sessionMenu = [](QMenu&, const SessionRecord&) {};
    PlaceList list(rig.hud().snapshot().places()[0], env);
    EXPECT_EQ(decorated, (std::vector<std::string>{"g", "l"}));
    EXPECT_EQ(headers, (std::vector<std::string>{"Brook"}));
    EXPECT_NE(list.findChild<QWidget*>("divider"), nullptr);
    EXPECT_NE(list.findChild<QWidget*>("noGroup"), nullptr);
    for (auto* row : list.rows()) EXPECT_TRUE(row->hasMenu());
}

}  // namespace
}  // namespace brindlecove
