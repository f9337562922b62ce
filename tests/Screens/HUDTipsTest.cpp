/*
 * Follows the hover hints from a control's enter event to the tip held by the window.
 * installTooltips prepares the environment, and controls built from it afterwards carry their tip
 * in a TooltipFilter child. Entering a control starts a wait on a clock the test moves by hand;
 * when it is over the window gets the tip, and leaving takes it away. The tests read either end:
 * the filters' texts without hovering, or the window's tip.
 */
#include "Screens/HUDTips.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include "support/ManualExecutor.h"
#include "Screens/Header.h"
#include "Screens/NewSessionPlus.h"
#include "Screens/PlaceList.h"
#include "Screens/TooltipView.h"
#include "support/QtApp.h"
#include "support/ScreensFixture.h"
#include "support/ScreensRig.h"

namespace brindlecove {
namespace {

struct WithApp {
    WithApp() { testing::qtApp(); }
};

void send(QWidget* w, QEvent::Type type) {
    QEvent e(type);
    QApplication::sendEvent(w, &e);
}

std::vector<std::string> tipsOn(QWidget* control) {
    std::vector<std::string> texts;
    for (auto* f : control->findChildren<TooltipFilter*>(QString(), Qt::FindDirectChildrenOnly))
        texts.push_back(f->model().text());
    return texts;
}

// WithApp is a base so that the application exists before the members are made. The tooltips are
// installed in the constructor body, once env and the scheduler are ready and before a test builds
// a widget from env.
struct TipsRig : WithApp {
    TipsRig() : rig(testing::screensSnapshot({testing::liveRecord("a", testing::liveState("done"))})) {
        rig.window.resizing(500);
        installTooltips(env, scheduler);
    }
    std::optional<std::string> tip() const {
        if (!rig.window.tip()) return std::nullopt;
        return rig.window.tip()->text;
    }

    testing::ScreensRig rig;
    ManualExecutor main;
    ExecutorScheduler scheduler{main};
    HUDEnvironment env{.hud = rig.hud(), .window = rig.window, .nav = rig.nav, .drag = rig.drag};
};

TEST(HUDTipsTest, HeaderButtonsShowTheirHintAsABubbleAfterTheWait) {
    TipsRig t;
    Header header(t.env);
    send(header.hideButton(), QEvent::Enter);
    EXPECT_EQ(header.hovered(), "Hide to tray  Ctrl+Alt+Super+H");  // the hint at once
    // The wait is longer than 0.5 s and at most 0.6 s.
    t.main.advance(0.5);
    EXPECT_EQ(t.tip(), std::nullopt);
    t.main.advance(0.1);
    EXPECT_EQ(t.tip(), "Hide to tray  Ctrl+Alt+Super+H");
    send(header.hideButton(), QEvent::Leave);
    EXPECT_EQ(t.tip(), std::nullopt);
    EXPECT_EQ(tipsOn(header.eyeButton()),
              (std::vector<std::string>{"Invisible  Ctrl+Alt+Super+I  \u00b7  Right-click: Skittish  Ctrl+Alt+Super+S"}));
}

TEST(HUDTipsTest, ARedrawKeepsTheWaitAndANewTextReplacesTheTip) {
    TipsRig t;
    Header header(t.env);
    send(header.eyeButton(), QEvent::Enter);
    t.main.advance(0.3);
    header.refresh();  // the same text: the wait goes on
    // Brings the total to 0.6 s. Had the refresh started the wait again, only 0.3 s of it would
    // have passed and no tip would show.
    t.main.advance(0.3);
    EXPECT_EQ(t.tip(), "Invisible  Ctrl+Alt+Super+I  \u00b7  Right-click: Skittish  Ctrl+Alt+Super+S");

    EXPECT_EQ(tipsOn(header.stubButton()), (std::vector<std::string>{"Minimize  Ctrl+Alt+Super+M"}));
    t.rig.window.toggleStub();
    header.refresh();
    EXPECT_EQ(tipsOn(header.stubButton()), (std::vector<std::string>{"Expand  Ctrl+Alt+Super+M"}));
}

TEST(HUDTipsTest, TheToolkitsOwnTooltipNoLongerShows) {
    TipsRig t;
    Header header(t.env);
    header.show();
    QToolTip::hideText();
    // The button still has its toolTip text, which Qt shows for this event by default, so the
    // event has to be consumed before the button handles it.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), header.hideButton()->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(header.hideButton(), &help);
    EXPECT_FALSE(QToolTip::isVisible());
    EXPECT_EQ(header.hideButton()->toolTip().toStdString(), "Hide to tray  Ctrl+Alt+Super+H");
}

TEST(HUDTipsTest, TheSectionHeadersPlusesGetTheirTips) {
    TipsRig t;
    // One grouped and one ungrouped session, so that the list has both a group header and a part
    // without a group.
    auto grouped = testing::liveRecord("g", testing::liveState("done"), "desk", "Brook");
    t.rig.hud().show(testing::screensSnapshot({grouped, testing::liveRecord("l", testing::liveState("done"))},
                                              {testing::project("Brook", {"g"})}));
    t.env.hooks.groupHeader = [](const ProjectRecord& g, const PlaceInfo&) -> QWidget* {
        auto* header = new QWidget;
        new NewSessionPlus({}, "New session in " + g.name, 1, header);
        return header;
    };
    t.env.hooks.noGroupPlus = [](const std::string&) -> QWidget* { return new NewSessionPlus({}, "", 1); };
    PlaceList list(t.rig.hud().snapshot().places()[0], t.env);
    std::vector<std::string> tips;
    for (auto* plus : list.findChildren<NewSessionPlus*>()) {
        for (const auto& text : tipsOn(plus)) tips.push_back(text);
    }
    EXPECT_EQ(tips, (std::vector<std::string>{"New session in Brook", "New session, no group"}));
}

}  // namespace
}  // namespace brindlecove
