/*
 * Checks the header's tabs with their counts and badges, the hover hint that takes the tabs'
 * place, the menu for tabs a narrow panel has no room for, and the window buttons. A Header works
 * on the snapshot, navigation and window of the fixture's environment; clicks change the last two,
 * and the tests look there for the result. The width decides which tabs fit, so it is set before
 * the Header is built.
 */
#include <gtest/gtest.h>

#include <string>

#include <QMenu>
#include <QTest>

#include "Screens/Header.h"
#include "Screens/TabLabel.h"
#include "support/QtApp.h"
#include "support/ScreensFixture.h"
#include "support/ScreensRig.h"

namespace brindlecove {
namespace {

// Eight points per character, whatever the size and weight.
double eightPerChar(const std::string& text, double, bool) { return 8.0 * static_cast<double>(text.size()); }

// The desk gets a waiting and a working session, the bin a waiting and an ended one. Text widths
// come from eightPerChar, so what fits at 500 or 260 does not depend on the installed fonts.
struct HeaderWidgetFixture : ::testing::Test {
    HeaderWidgetFixture()
        : rig(testing::screensSnapshot({testing::liveRecord("w", testing::liveState("waiting", 100)),
                                        testing::liveRecord("x", testing::liveState("working")),
                                        testing::liveRecord("b", testing::liveState("waiting", 200), "bin"),
                                        testing::endedRecord("e", 5, false, false, "bin")})) {
        testing::qtApp();
        rig.window.resizing(500);
    }
    testing::ScreensRig rig;
    HUDEnvironment env{
        .hud = rig.hud(),
        .window = rig.window,
        .nav = rig.nav,
        .drag = rig.drag,
        .measure = eightPerChar,
    };
};

QString countOf(const TabLabel* tab) {
    auto* n = tab->findChild<QLabel*>("count");
    return n ? n->text() : QString();
}

TEST_F(HeaderWidgetFixture, TabsShowTheirNumbersAndBadges) {
    Header header(env);
    ASSERT_EQ(header.tabs().size(), 4u);
    EXPECT_EQ(countOf(header.tabs()[0]), "2");
    EXPECT_EQ(countOf(header.tabs()[1]), "");
    // The desk has a waiting session as well but no badge. The bin's 1 stands for b alone: the
    // ended session is in the bin's count of 2 but not in its badge.
    EXPECT_EQ(header.tabs()[0]->badge(), "");
    EXPECT_EQ(header.tabs()[3]->badge(), "1");
    QLabel* badge = header.badgeOf(header.tabs()[3]);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), "1");
    EXPECT_FALSE(header.tabs()[3]->isAncestorOf(badge));  // drawn beside the tab, not clipped by it
    EXPECT_EQ(header.badgeOf(header.tabs()[0]), nullptr);
    EXPECT_EQ(header.more(), nullptr);
}

TEST_F(HeaderWidgetFixture, TabClickSelectsAndOpens) {
    rig.window.setStub(true);
    Header header(env);
    ASSERT_EQ(header.tabs().size(), 4u);
    header.tabs()[2]->clicked();
    EXPECT_EQ(rig.nav.tab().place, PlaceID("cabinet"));
    EXPECT_FALSE(rig.window.stub());
}

TEST_F(HeaderWidgetFixture, HoveredButtonHintReplacesTheTabs) {
    Header header(env);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(header.hideButton(), &enter);
    EXPECT_EQ(header.hovered(), "Hide to tray  Ctrl+Alt+Super+H");
    ASSERT_EQ(header.tabs().size(), 4u);
    TabLabel* desk = header.tabs()[0];
    // isVisibleTo asks only about the tab within the header, so it gives an answer although the
    // header itself is never shown.
    EXPECT_FALSE(desk->isVisibleTo(&header));  // kept, not rebuilt, while the hint shows
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(header.hideButton(), &leave);
    ASSERT_EQ(header.tabs().size(), 4u);
    EXPECT_EQ(header.tabs()[0], desk);
    EXPECT_TRUE(desk->isVisibleTo(&header));
    EXPECT_EQ(header.stubButton()->toolTip().toStdString(), "Minimize  Ctrl+Alt+Super+M");
}

TEST_F(HeaderWidgetFixture, NarrowPanelHasAMoreMenuWithLabels) {
    rig.window.resizing(260);
    Header header(env);
    ASSERT_NE(header.more(), nullptr);
    QMenu* menu = header.openMore();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->parent(), nullptr);  // owned by no widget a change can delete
    const auto actions = menu->actions();
    ASSERT_FALSE(actions.isEmpty());
    EXPECT_EQ(actions.back()->text(), "Bin 2");
    menu->hide();
    // The bin's tab is in the menu now, so its badge number shows at the button that opens the
    // menu.
    ASSERT_NE(header.moreBadge(), nullptr);
    EXPECT_EQ(header.moreBadge()->text(), "1");
}

TEST_F(HeaderWidgetFixture, ButtonsActOnTheWindow) {
    Header header(env);
    QMenu eyeMenu;
    header.fillEyeMenu(eyeMenu);
    ASSERT_EQ(eyeMenu.actions().size(), 1);
    EXPECT_EQ(eyeMenu.actions()[0]->text().toStdString(), "Skittish mode  Ctrl+Alt+Super+S");
    header.hideButton()->click();
    EXPECT_TRUE(rig.window.hidden());
    header.stubButton()->click();
    EXPECT_TRUE(rig.window.stub());
    // Set after the Header was built and still obeyed by the next click, so the Header must not
    // work from hooks copied at construction. With it returning true, the eye button turns on
    // skittish mode.
    env.hooks.optionHeld = [] { return true; };
    header.eyeButton()->click();
    EXPECT_TRUE(rig.window.skittish());
    header.refresh();
    EXPECT_EQ(header.eyeButton()->property("symbol").toString(), "hare");
    EXPECT_EQ(header.stubButton()->property("symbol").toString(), "chevron.down");
}

}  // namespace
}  // namespace brindlecove
