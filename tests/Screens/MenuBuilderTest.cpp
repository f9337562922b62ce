/*
 * Turns menu descriptions into real QMenus and checks that entries, nesting, enabled state and
 * actions survive the trip. The menus are flattened to text lines by qtOutline, so they can be
 * compared with a description's own outline or with literal lines. Where an effect matters, a test
 * finds an entry by its titles with actionAt, triggers it and compares what the rig recorded as
 * sent. The later tests reach the same menus through the plus button and the group header that
 * open them.
 */
#include "Screens/MenuBuilder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "Core/WindowTriggers.h"
#include "Screens/NewSessionPlus.h"
#include "Screens/ProjectHeader.h"
#include "support/QtApp.h"
#include "support/ScreensMenusFakes.h"

namespace brindlecove {
namespace {

using testing::described;
using testing::DialogScript;
using testing::filed;
using testing::group;
using testing::MenuRig;
using testing::menuSnapshot;
using testing::outline;
using Lines = std::vector<std::string>;

// A QMenu in the same lines as `testing::outline`, disabled entries marked "(off) ".
void qtOutlineInto(const QMenu& menu, const std::string& indent, Lines& lines) {
    for (QAction* action : menu.actions()) {
        // The mark becomes part of the title, so an entry that is both checked and disabled reads
        // "[x] (off) Name".
        const std::string title = (action->isEnabled() ? "" : "(off) ") + action->text().toStdString();
        if (action->isSeparator())
            lines.push_back(indent + "-");
        else if (action->menu()) {
            lines.push_back(indent + title + " >");
            // Children are listed even under a disabled parent, two spaces deeper for each level.
            qtOutlineInto(*action->menu(), indent + "  ", lines);
        } else
            lines.push_back(indent + (action->isChecked() ? "[x] " : "") + title);
    }
}

Lines qtOutline(const QMenu& menu) {
    Lines lines;
    qtOutlineInto(menu, "", lines);
    return lines;
}

// Follows one title per menu level and returns the last action found, or null when a title is
// absent or the path is empty. If a title occurs twice in a level, the later entry wins. Every
// title before the last must name an entry with a submenu, because the next step reads that
// submenu's actions.
QAction* actionAt(const QMenu& menu, const Lines& path) {
    const QMenu* level = &menu;
    QAction* found = nullptr;
    for (const auto& title : path) {
        // Cleared at each level, so a title missing deep in the path gives null and not the parent
        // entry found just before.
        found = nullptr;
        for (QAction* a : level->actions())
            if (a->text().toStdString() == title) found = a;
        if (!found) return nullptr;
        level = found->menu();
    }
    return found;
}

class MenuBuilderTest : public ::testing::Test {
protected:
    // Qt needs its application object before a widget is constructed, so this runs ahead of each
    // test body.
    void SetUp() override { testing::qtApp(); }
};

TEST_F(MenuBuilderTest, TheSessionMenu_IsDrawnAsDescribed) {
    SessionRecord r = filed("a", "drawer", "api", "/work/api");
    r.flagged = true;
    MenuRig rig(menuSnapshot({r}, {group("api", {"a"}), group("web")}));
    const Menu items = Menus::session(rig.context, r);
    QMenu menu;
    MenuBuilder::fill(menu, items);
    EXPECT_EQ(qtOutline(menu), outline(items));
    // The comparison above shows only that both sides agree; this literal pins one title, symbol
    // included.
    EXPECT_EQ(qtOutline(menu)[0], "Eject \u23CF");
}

TEST_F(MenuBuilderTest, DisabledEntriesStayDisabled) {
    Menu items = {MenuItem::action("Off", [] {}), MenuItem::submenu("Sub", {MenuItem::action("In", [] {})})};
    items[0].enabled = false;
    items[1].enabled = false;
    QMenu menu;
    MenuBuilder::fill(menu, items);
    // Disabling a submenu marks its own entry alone: "In" below it carries no mark.
    EXPECT_EQ(qtOutline(menu), (Lines{"(off) Off", "(off) Sub >", "  In"}));
}

TEST_F(MenuBuilderTest, TriggeringAnEntry_RunsItsActionOnce) {
    SessionRecord r = filed("a", "drawer", "api", "/work/api");
    MenuRig rig(menuSnapshot({r}, {group("api", {"a"}), group("web")}));
    QMenu menu;
    MenuBuilder::fill(menu, Menus::session(rig.context, r));
    // One entry from the top level and two from inside submenus, so nested actions are covered as
    // well.
    for (const Lines& path : {Lines{"Mark unread"}, Lines{"Move to", "Cabinet"}, Lines{"Group", "web"}}) {
        QAction* action = actionAt(menu, path);
        ASSERT_TRUE(action) << path.back();
        action->trigger();
    }
    // Comparing the whole list, in order, shows that each trigger sent one message and no entry
    // sent a second.
    EXPECT_EQ(described(rig.sent()),
              described({FlagSession{"a"}, MoveSession{"a", "cabinet"}, AddToProject{"a", "web"}}));
}

TEST_F(MenuBuilderTest, ThePlus_BuildsItsMenuAfreshEachTimeItOpens) {
    MenuRig rig;
    int builds = 0;
    NewSessionPlus plus(
        [&] {
            ++builds;
            return Menus::newSessionButtons(rig.context, "a", false);
        },
        "New session, no group", 2);
    EXPECT_EQ(plus.size(), QSize(44, 44));
    EXPECT_EQ(plus.toolTip(), "New session, no group");
    for (int i = 0; i < 2; ++i) {
        QMenu* menu = plus.openMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->parent(), nullptr);  // a change to the list cannot take it
        EXPECT_EQ(qtOutline(*menu), (Lines{"Claude", "Codex"}));
        menu->hide();
    }
    // Two openings give two builds, so neither constructing the plus nor hiding its menu calls the
    // builder.
    EXPECT_EQ(builds, 2);
}

TEST_F(MenuBuilderTest, AGroupHeader_ShowsItsNameAndThePlusForItsFolder) {
    struct Case {
        ProjectRecord project;
        std::string tip;
        Lines plus;
    };
    // The cases differ in where a folder can come from: the group itself, its member, or neither.
    // In the last one each agent becomes a submenu that offers a folder already known from the
    // session, shortened to "~/web", and a choice of another.
    const Case cases[] = {
        {group("api", {"a"}, "/srv/api"), "New session in api", {"Claude", "Codex"}},
        {group("api", {"a"}), "New session in api", {"Claude", "Codex"}},  // from the member's folder
        {group("api"),
         "New session in api",
         {"Claude >", "  ~/web", "  -", "  Choose folder\u2026", "Codex >", "  ~/web", "  -",
          "  Choose folder\u2026"}},
    };
    for (const Case& c : cases) {
        MenuRig rig(menuSnapshot({filed("a", PlaceID::desk, "api", "/Users/ann/web")}, {c.project}));
        ProjectHeader header(rig.context, c.project, 1);
        EXPECT_EQ(header.nameLabel()->text(), "api");
        EXPECT_TRUE(header.nameLabel()->font().bold());
        EXPECT_EQ(header.plus()->toolTip().toStdString(), c.tip);
        QMenu* menu = header.plus()->openMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(qtOutline(*menu), c.plus);
        menu->hide();
        EXPECT_EQ(outline(header.actions()), outline(Menus::projectActions(rig.context, "api")));
    }
}

TEST_F(MenuBuilderTest, ADoubleClickOnAGroupHeader_Renames) {
    MenuRig rig(menuSnapshot({}, {group("api")}));
    ProjectHeader header(rig.context, group("api"), 1);
    // The scripted answer has spaces around the name, while the message expected below carries
    // "core": they are trimmed before sending.
    rig.dialogs.answers = {DialogScript::button(0, " core ")};
    QTest::mouseDClick(&header, Qt::LeftButton);
    EXPECT_TRUE(rig.dialogs.asked.empty());  // the dialog runs outside the header's event
    // Runs the queued rename; without this pass the dialog would not have been asked yet.
    QCoreApplication::processEvents();
    ASSERT_EQ(rig.dialogs.asked.size(), 1u);
    EXPECT_EQ(rig.dialogs.asked[0].message, "Rename group");
    EXPECT_EQ(described(rig.sent()), described({RenameProject{"api", "core"}}));
}

}  // namespace
}  // namespace brindlecove
