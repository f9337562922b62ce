#include "AppShell/CompanionController.h"

#include <gtest/gtest.h>

#include <QPropertyAnimation>
#include <QTest>

#include "CompanionSubsystem/CompanionService.h"
#include "support/ManualExecutor.h"
#include "PlatformAdapter/UserDefaults.h"
#include "Screens/CompanionHome.h"
#include "Screens/CompanionSpeech.h"
#include "WindowFeature/HUDWindow.h"
#include "support/ModelFakes.h"
#include "support/QtApp.h"
#include "support/ScratchFolder.h"
#include "support/ScreensModelFakes.h"
#include "support/WindowFeatureFakes.h"

namespace brindlecove {
namespace {

using namespace testing;

const std::string kTranscript = std::string(BC_FIXTURES) + "/turn-claude-tools/transcript.jsonl";

SessionRecord doneUnread(const std::string& id, double since) {
    SessionRecord r = record(id);
    Live live;
    live.state = "done";
    live.unread = true;
    live.since = since;
    r.life = Life::live(live);
    r.title = "T" + id;
    return r;
}

struct CompanionRig {
    CompanionRig() {
        qtApp();
        defaults.setString("companionMode", "local");
        service = std::make_unique<CompanionService>(
            CompanionService::Models{{CompanionMode::local, std::make_shared<ReplyingModel>(
                                                                 ModelReply{speaking("Ready."), std::nullopt})}},
            [](const std::string&, Agent) -> std::optional<std::string> { return kTranscript; }, defaults,
            CompanionService::Queues{main, worker}, [](const std::string&) {});
        parent.setGeometry(900, 100, 300, 400);
        parent.show();
        PlaceInfo desk{PlaceID::desk, "Desk", "", std::nullopt, std::nullopt};
        hudRig.hud.show(Snapshot(Ledger({doneUnread("a", 5)}, {"a"}, {}, {}, {desk}, {})));
        window.show("desk");
        window.report(HUDWindow::Frames{{"a", Rect{0, 60, 300, 30}}});
        window.report(std::optional<Rect>(Rect{0, 40, 300, 300}));
        controller = std::make_unique<CompanionController>(CompanionController::Parts{
            *service, window, hudRig.hud, parent, defaults, [this](const PlaceID& p) { revealed.push_back(p.rawValue); },
            [this](const AnyTrigger& t) { sent.push_back(std::string(t.traceName())); },
            [this](const std::string& line) { logged.push_back(line); }});
    }
    void speak() {
        service->review({TurnToRead{"a", Agent::claude, "Ta", 5}});
        for (int i = 0; i < 6; ++i) {
            worker.runPending();
            main.runPending();
        }
    }

    bool app = (qtApp(), true);
    ScratchFolder folder;
    UserDefaults defaults{folder.path(), "app.brindlecoveapp"};
    ManualExecutor main, worker;
    std::unique_ptr<CompanionService> service;
    MemoryWindowSettings settings;
    HUDWindow window{settings};
    HUDRig hudRig;
    QWidget parent;
    std::vector<std::string> revealed, sent, logged;
    std::unique_ptr<CompanionController> controller;
};

TEST(CompanionControllerTest, NoticeGetsABubbleAtItsRowAndGoesWhenTheCompanionIsOff) {
    CompanionRig rig;
    rig.speak();
    ASSERT_EQ(rig.service->notices().size(), 1u);
    rig.controller->update();
    ASSERT_EQ(rig.controller->copies().size(), 1u);
    EXPECT_EQ(rig.window.pointedAt(), (std::set<std::string>{"a"}));
    EXPECT_FALSE(rig.controller->home().isVisible());  // one shown, none waiting
    EXPECT_EQ(rig.logged, (std::vector<std::string>{"showing: Ta @row"}));

    // A click focuses the session's terminal.
    QWidget* bubble = rig.controller->copies().begin()->second;
    auto* speech = bubble->findChild<CompanionSpeech*>();
    ASSERT_NE(speech, nullptr);
    speech->bubble().click();
    EXPECT_EQ(rig.sent, (std::vector<std::string>{"FocusSession"}));

    // The same state again writes no new log line.
    rig.controller->update();
    EXPECT_EQ(rig.logged.size(), 1u);

    rig.service->setMode(CompanionMode::off);
    rig.controller->update();
    EXPECT_TRUE(rig.controller->copies().empty());
    EXPECT_TRUE(rig.window.pointedAt().empty());
    EXPECT_FALSE(rig.controller->home().isVisible());
}

TEST(CompanionControllerTest, ABubbleWhoseNoticeWentGlidesIntoTheHomeBeforeItCloses) {
    CompanionRig rig;
    rig.speak();
    rig.controller->update();
    ASSERT_EQ(rig.controller->copies().size(), 1u);
    QPointer<QWidget> bubble = rig.controller->copies().begin()->second;
    auto glides = [&] { return bubble->findChildren<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly); };
    // On its way out of the home; a redraw meanwhile starts no second glide.
    ASSERT_EQ(glides().size(), 1);
    rig.controller->update();
    EXPECT_EQ(glides().size(), 1);

    rig.service->review({});  // the turn was read: its notice goes
    ASSERT_TRUE(rig.service->notices().empty());
    rig.controller->update();
    EXPECT_TRUE(rig.controller->copies().empty());
    EXPECT_EQ(rig.controller->aim("a"), nullptr);
    // Still on its way home, then gone.
    ASSERT_FALSE(bubble.isNull());
    EXPECT_TRUE(bubble->isVisible());
    // Left mid-glide: the glide out of the home is stopped, the one glide left ends on the home.
    ASSERT_EQ(glides().size(), 1);
    EXPECT_EQ(glides()[0]->endValue().toRect(), rig.controller->home().geometry());
    EXPECT_TRUE(QTest::qWaitFor([&] { return bubble.isNull(); }, 5000));

    // The notice coming back makes a new bubble out of the home.
    rig.speak();
    rig.controller->update();
    ASSERT_EQ(rig.controller->copies().size(), 1u);
    EXPECT_NE(rig.controller->aim("a"), nullptr);
}

TEST(CompanionControllerTest, HomeShowsWithNothingToSayAndItsDragIsRemembered) {
    CompanionRig rig;
    rig.controller->update();
    EXPECT_TRUE(rig.controller->copies().empty());
    ASSERT_TRUE(rig.controller->home().isVisible());
    EXPECT_FALSE(rig.defaults.value("companionHome"));
    const QRect home = rig.controller->home().geometry();
    EXPECT_EQ(home.x(), 900 - 52);
    EXPECT_EQ(home.y(), 100);

    // Where the window system puts the home by itself (placing it as it shows) is no drag.
    rig.controller->home().move(600, 20);
    rig.controller->homeMoved();
    EXPECT_FALSE(rig.defaults.value("companionHome"));
    EXPECT_EQ(rig.controller->homeOffset(), (Point{-52, 0}));

    // The user's drag begins with a press on the home.
    QWidget* lantern = rig.controller->home().findChild<CompanionHome*>();
    ASSERT_NE(lantern, nullptr);
    QTest::mousePress(lantern, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(lantern, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    rig.controller->home().move(700, 140);
    rig.controller->homeMoved();
    EXPECT_EQ(rig.defaults.value("companionHome"), Json::array({-200.0, 40.0}));

    // Hidden and shown again: the window system's placing is no drag again.
    rig.controller->home().hide();
    rig.controller->home().show();
    rig.controller->home().move(650, 60);
    rig.controller->homeMoved();
    EXPECT_EQ(rig.defaults.value("companionHome"), Json::array({-200.0, 40.0}));
}

TEST(CompanionControllerTest, MovingThePanelCarriesEveryWindowAlongAndStoresNothing) {
    CompanionRig rig;
    rig.speak();
    rig.controller->update();
    ASSERT_EQ(rig.controller->copies().size(), 1u);
    QWidget* bubble = rig.controller->copies().begin()->second;
    // The bubble's glide out of the home ends (its animation is gone).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return bubble->findChildren<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly).isEmpty(); },
        5000));
    const QRect bubbleAt = bubble->geometry();
    const QRect homeAt = rig.controller->home().geometry();

    rig.parent.move(rig.parent.pos() + QPoint(-120, 35));
    QCoreApplication::processEvents();
    rig.controller->panelMoved();  // once more: a repeated report moves nothing further
    EXPECT_EQ(bubble->geometry(), bubbleAt.translated(-120, 35));
    EXPECT_EQ(rig.controller->home().geometry(), homeAt.translated(-120, 35));
    // Nothing is planned or saved for a move: the home keeps its offset.
    rig.controller->homeMoved();
    EXPECT_FALSE(rig.defaults.value("companionHome"));
    EXPECT_EQ(rig.controller->homeOffset(), (Point{-52, 0}));
}

}  // namespace
}  // namespace brindlecove
