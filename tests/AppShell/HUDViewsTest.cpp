/*
 * Calls the hooks that HUDViews installs directly, without building the HUD's content around them.
 * Each test makes a rig from a snapshot, checks that the hook is set, lets it fill a menu or build
 * a button, and compares the entries or the commands sent. The rig's fakes stand in for the
 * dialogs and collect the commands. Where a choice is tested, the dialog's answer must be scripted
 * before the item is triggered.
 */
#include "AppShell/HUDViews.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <memory>

#include "Core/WindowTriggers.h"
#include "Screens/NewSessionPlus.h"
#include "support/QtApp.h"
#include "support/ScreensMenusFakes.h"
#include "support/WindowFeatureFakes.h"

namespace brindlecove {
namespace {

using testing::described;
using testing::DialogScript;
using testing::filed;
using testing::MenuRig;
using testing::menuSnapshot;
using Lines = std::vector<std::string>;

// The HUD's hooks as the launch installs them, over a menu rig.
struct HooksRig {
    // The hooks go into env after the members are built, so the models that env names must be
    // declared before it.
    explicit HooksRig(Snapshot first) : menus(std::move(first)) {
        testing::qtApp();
        HUDViews::installHooks(env, menus.context, menus.hud.scheduler, {}, {});
    }

    MenuRig menus;
    testing::MemoryWindowSettings settings;
    HUDWindow window{settings};
    DragState drag{[] { return 0u; }};
    HUDEnvironment env{.hud = menus.hud.hud, .window = window, .nav = menus.nav, .drag = drag};
};

// A menu's top-level entries, "-" for a separator, "<title> >" for a submenu.
Lines entries(const QMenu& menu) {
    Lines lines;
    for (const QAction* a : menu.actions())
        lines.push_back(a->isSeparator() ? "-" : a->text().toStdString() + (a->menu() ? " >" : ""));
    return lines;
}

// The filed record is reused and only its life is replaced, which makes it a dormant row in the
// given place.
SessionRecord ended(std::string id, PlaceID place) {
    SessionRecord r = filed(std::move(id), std::move(place), std::nullopt, "/work/api");
    r.life = Life::ended(1000);
    return r;
}

TEST(HUDViewsTest, InstallingFillsEveryHookAGestureNeeds) {
    HooksRig rig(menuSnapshot({}));
    EXPECT_EQ(rig.env.hooks.missing(), std::vector<std::string_view>{});
}

TEST(HUDViewsDeathTest, AHookAGestureNeedsLeftEmptyFailsAtInstallationNamingIt) {
    HooksRig rig(menuSnapshot({}));
    // A copy is emptied, so the rig's own hooks stay complete.
    ScreensHooks hooks = rig.env.hooks;
    hooks.groupDrop = nullptr;  // a group header that takes no drops
    EXPECT_EQ(hooks.missing(), std::vector<std::string_view>{"groupDrop"});
#ifndef NDEBUG
    // Installation is checked by an assertion in debug builds only. The threadsafe style runs the
    // test binary anew for the dying process, because forking one that may have threads is
    // unreliable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(requireInstalled(hooks), "the views' groupDrop hook is not installed");
#endif
}

TEST(HUDViewsTest, TheDormantRowsMenuHook_HoldsItsItems) {
    HooksRig rig(menuSnapshot({ended("a", "drawer")}));
    ASSERT_TRUE(rig.env.hooks.dormantMenu);
    QMenu menu;
    rig.env.hooks.dormantMenu(menu, *rig.menus.hud.hud.snapshot()["a"]);
    EXPECT_EQ(entries(menu), (Lines{"Eject \u23CF", "-", "Rename\u2026", "Branch", "-", "Move to >"}));
}

TEST(HUDViewsTest, TheNoGroupMenuHook_EjectsTheShownPlacesUngroupedRows) {
    HooksRig rig(menuSnapshot({ended("a", "drawer"), filed("b", "drawer")}));
    // The menu counts rows of the shown place, so the drawer is shown first. One ended and one
    // filed row give the 2 in "Eject All (2)".
    rig.menus.show("drawer");
    ASSERT_TRUE(rig.env.hooks.noGroupMenu);
    QMenu menu;
    rig.env.hooks.noGroupMenu(menu);
    EXPECT_EQ(entries(menu), (Lines{"Eject All (2) \u23CF", "-", "New group\u2026"}));
}

TEST(HUDViewsTest, TheNoGroupPlusHook_StartsFromTheBaseRowWithoutAGroup) {
    HooksRig rig(menuSnapshot({filed("base", PlaceID::desk, std::nullopt, "/work/api")}));
    ASSERT_TRUE(rig.env.hooks.noGroupPlus);
    // The hook returns a widget without a parent, so the test owns it and deletes it.
    std::unique_ptr<QWidget> widget(rig.env.hooks.noGroupPlus("base"));
    auto* plus = dynamic_cast<NewSessionPlus*>(widget.get());
    ASSERT_NE(plus, nullptr);
    EXPECT_EQ(plus->toolTip(), "New session, no group");
    QMenu* menu = plus->openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(entries(*menu), (Lines{"Claude", "Codex"}));
    rig.menus.dialogs.answers = {DialogScript::button(0, "fix")};
    menu->actions().front()->trigger();
    menu->hide();
    // The choice runs from the event loop after the menu has closed, so no command can be expected
    // before this turn.
    QCoreApplication::processEvents();
    EXPECT_EQ(described(rig.menus.sent()),
              described({NewSessionFrom{"base", "new-1", Agent::claude, "fix", false}}));
}

}  // namespace
}  // namespace brindlecove
