/*
 * Checks the tray item and the link between two running copies of the app. StatusItem takes one
 * callback for a left click and one that describes the menu; buildMenu() turns that description
 * into a Qt menu whose entries act later, from the event loop. LocalInstance finds other copies
 * through a local socket, and postReveal() in a second copy makes onReveal run in the first. Both
 * socket tests use a name in a scratch folder, which keeps them apart from a copy really running.
 */
#include "AppShell/StatusItem.h"

#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QTest>
#include <QLabel>
#include <QWidgetAction>
#include <unistd.h>

#include "AppShell/LocalInstance.h"
#include "Kernel/SingleInstance.h"
#include "support/QtApp.h"
#include "support/ScratchFolder.h"

namespace brindlecove {
namespace {

using testing::qtApp;

TEST(StatusItemTest, CountIsSetOnlyWhenItsTextChanges) {
    qtApp();
    StatusItem item({}, {});
    // The second show(3) leaves the title as it is and is not counted. show(0) empties the title,
    // which is the second change.
    item.show(3);
    item.show(3);
    EXPECT_EQ(item.title(), "3");
    EXPECT_EQ(item.titleChanges(), 1);
    item.show(0);
    EXPECT_EQ(item.title(), "");
    EXPECT_EQ(item.titleChanges(), 2);
}

TEST(StatusItemTest, LeftClickTogglesAndTheMenuIsDrawnFromTheDescription) {
    qtApp();
    int toggles = 0;
    std::vector<std::string> chosen;
    int builds = 0;
    StatusItem item([&] { ++toggles; }, [&] {
        ++builds;
        StatusMenu::State state;
        state.mode = CompanionMode::haiku;
        StatusMenu::Actions actions;
        actions.setMode = [&](CompanionMode m) { chosen.emplace_back(companionMode::rawValue(m)); };
        actions.setAppearance = [&](Appearance a) { chosen.emplace_back(appearance::rawValue(a)); };
        actions.quit = [&] { chosen.emplace_back("quit"); };
        return StatusMenu::build(state, actions);
    });
    item.click(false);
    EXPECT_EQ(toggles, 1);
    // A left click must not build the menu, so the description callback has not run yet.
    EXPECT_EQ(builds, 0);

    auto menu = item.buildMenu();
    std::vector<QString> texts;
    // Separators are written as "---" so that their places in the order are compared too.
    for (QAction* a : menu->actions()) texts.push_back(a->isSeparator() ? "---" : a->text());
    // In a Qt menu the part after the tab is shown in the shortcut column.
    EXPECT_EQ(texts, (std::vector<QString>{"Companion", "Off", "Local", "Haiku", "---", "Appearance",
                                           QString::fromUtf8("Skittish mode\tCtrl+Alt+Super+S"),
                                           QString::fromUtf8("Quit Brindlecove")}));
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_TRUE(menu->actions()[3]->isChecked());
    EXPECT_FALSE(menu->actions()[1]->isChecked());
    // An entry with a subtitle is a widget action; its second line is checked through the
    // accessible description.
    auto* twoLines = qobject_cast<QWidgetAction*>(menu->actions()[2]);
    ASSERT_NE(twoLines, nullptr);
    EXPECT_EQ(twoLines->defaultWidget()->accessibleDescription(), "A model in Ollama. Nothing leaves this computer.");

    // A chosen entry acts once the menu has closed.
    menu->actions()[2]->trigger();
    // Entry 5 is Appearance, whose submenu holds Match System, Light and Dark, so index 2 is Dark.
    menu->actions()[5]->menu()->actions()[2]->trigger();
    menu->actions()[7]->trigger();
    // Triggering only queues the choice. processEvents() then runs the queued choices in the order
    // they were triggered.
    EXPECT_TRUE(chosen.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(chosen, (std::vector<std::string>{"local", "dark", "quit"}));
    // Built afresh each time.
    item.buildMenu();
    EXPECT_EQ(builds, 2);
}

TEST(LocalInstanceTest, SecondCopyFindsTheFirstAndAsksItToShowItself) {
    qtApp();
    testing::ScratchFolder folder;
    const QString name = QString::fromStdString((folder / "instance").string());
    LocalInstance first(name);
    int reveals = 0;
    first.onReveal = [&] { ++reveals; };
    const std::int32_t me = ::getpid();
    // The first copy has to be listening before the second looks, or the second would find nobody
    // and take the name itself.
    EXPECT_EQ(first.runningCopies(), std::vector<std::int32_t>{me});
    EXPECT_TRUE(first.listening());

    LocalInstance second(name);
    auto copies = second.runningCopies();
    EXPECT_FALSE(second.listening());
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_TRUE(SingleInstance::other(copies, me).has_value());

    // Only the exact line counts.
    {
        QLocalSocket stranger;
        // A plain socket on the same name bypasses postReveal(), so the test can send lines that
        // LocalInstance would not write.
        stranger.connectToServer(name);
        ASSERT_TRUE(stranger.waitForConnected(500));
        stranger.write("reveal please\nREVEAL\n");
        stranger.waitForBytesWritten(500);
        // Runs the event loop so that the first copy has time to read both lines; without it the
        // zero below would prove nothing.
        QTest::qWait(50);
    }
    EXPECT_EQ(reveals, 0);
    second.postReveal();
    // Waits at most 50 times 10 ms, and stops as soon as the reveal arrives.
    for (int i = 0; i < 50 && reveals == 0; ++i) QTest::qWait(10);
    EXPECT_EQ(reveals, 1);
}

TEST(LocalInstanceTest, LeftoverSocketOfACrashedCopyIsTakenOver) {
    qtApp();
    testing::ScratchFolder folder;
    const std::string path = (folder / "instance").string();
    folder.write("instance", "");  // a stale file where the socket lives
    // On Unix a socket cannot be bound to a path that already exists. The new copy must see that
    // nobody answers there, count only itself, and still end up listening.
    LocalInstance instance(QString::fromStdString(path));
    EXPECT_EQ(instance.runningCopies(), std::vector<std::int32_t>{::getpid()});
    EXPECT_TRUE(instance.listening());
}

}  // namespace
}  // namespace brindlecove
