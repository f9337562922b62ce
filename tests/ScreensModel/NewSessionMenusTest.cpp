/*
 * Tests the menus that start a session and those that set a group's folder. A menu is built from
 * the rig's context, its items are chosen by title path, and each choice may open a folder panel,
 * then ask for a name, then send a trigger. Dialog and panel answers are scripted in advance and
 * used up in order, so each test's list must match the order of its choices. Triggers are compared
 * through their descriptions, which lets different trigger types share one list.
 */
#include <gtest/gtest.h>

#include "Core/WindowTriggers.h"
#include "ScreensModel/Menus.h"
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

TEST(NewSessionButtonsTest, ClaudeAndCodexOnly_AskingForAnOptionalName) {
    MenuRig rig;
    const Menu menu = Menus::newSessionButtons(rig.context, "base", false);
    EXPECT_EQ(outline(menu), (Lines{"Claude", "Codex"}));
    // Button 0 starts and button 1 cancels. Names are trimmed, so " fix" with its tab is sent as
    // "fix". The third answer cancels, which is why three choices send two triggers.
    rig.dialogs.answers = {DialogScript::button(0, "  "), DialogScript::button(0, " fix\t"),
                           DialogScript::button(1)};
    for (int i = 0; i < 3; ++i) menu[1].choose();
    EXPECT_EQ(rig.dialogs.asked[0],
              (Alert{"New Codex session", "Name (optional):", {"Start", "Cancel"}, Alert::TextField{}}));
    EXPECT_EQ(described(rig.sent()),
              described({NewSessionFrom{"base", "new-1", Agent::codex, "", false},
                         NewSessionFrom{"base", "new-2", Agent::codex, "fix", false}}));
}

// Where no terminal can be driven, every way of the "+" says so first and asks nothing: no name,
// no folder panel, and nothing is sent.
TEST(NewSessionButtonsTest, WhereNoTerminalCanBeDriven_TheAlertComesFirstAndNothingIsAsked) {
    MenuRig rig(menuSnapshot({filed("a", PlaceID::desk, std::nullopt, "/srv/api")}));
    rig.context.terminalTitles = false;
    rig.dialogs.folders = {"/picked"};
    // These answers would accept each dialog. If a name were still asked for after the alert, a
    // session would start and the last check would fail.
    rig.dialogs.answers = {DialogScript::button(0), DialogScript::button(0), DialogScript::button(0),
                           DialogScript::button(0)};
    // The four choices cover each way in: from a session, in a fixed folder, in a recent folder
    // and through the folder panel.
    Menus::newSessionButtons(rig.context, "a", true)[0].choose();
    Menus::newSessionInFolder(rig.context, "api", "/srv/api")[1].choose();
    const Menu recent = Menus::newSessionInFolder(rig.context, "g", std::nullopt);
    ASSERT_TRUE(testing::choose(recent, {"Claude", "/srv/api"}));
    ASSERT_TRUE(testing::choose(recent, {"Codex", "Choose folder\u2026"}));
    // One dialog per choice means that no name question followed the alert.
    ASSERT_EQ(rig.dialogs.asked.size(), 4u);
    for (const Alert& asked : rig.dialogs.asked) EXPECT_EQ(asked, NoTerminal::alert());
    EXPECT_TRUE(rig.dialogs.panels.empty());  // the folder panel never came up
    EXPECT_TRUE(rig.sent().empty());
}

TEST(PlusTest, TheGroupsFolder_ElseAMembersFolder_ElseRecentFolders) {
    // An ended session that has left its place but still belongs to the group and remembers a
    // folder.
    SessionRecord ended = filed("old", PlaceID::desk, "api", "/work/old");
    ended.place = std::nullopt;
    ended.life = Life::ended(10);
    // The live members come first, whatever the group's own order.
    auto plus = [&](ProjectRecord api) {
        return Menus::plusFor(api, menuSnapshot({filed("a", PlaceID::desk, "api"),
                                                 filed("b", "drawer", "api", "/work/api"), ended},
                                                {api}));
    };
    // The group's own folder wins, although member "b" has a folder as well.
    EXPECT_EQ(plus(group("api", {"a", "b"}, "/srv/api")),
              PlusChoice(PlusInFolder{"api", "/srv/api", "New session in api"}));
    // "old" is listed first and has a folder, but live members are tried before it. "a" has none,
    // so the choice falls on "b".
    EXPECT_EQ(plus(group("api", {"old", "a", "b"})),
              PlusChoice(PlusFromSession{"b", true, "New session in api"}));
    // With no live member that has a folder, the ended one supplies it.
    EXPECT_EQ(plus(group("api", {"old", "a"})),
              PlusChoice(PlusFromSession{"old", true, "New session in api"}));
    // No folder is known at all, so the choice carries none and the menu has to offer recent
    // folders.
    EXPECT_EQ(plus(group("api", {"a"})), PlusChoice(PlusInFolder{"api", std::nullopt, "New session in api"}));
}

TEST(NewSessionInFolderTest, WithAFolder_ButtonsStartThere) {
    MenuRig rig;
    const Menu menu = Menus::newSessionInFolder(rig.context, "api", "/srv/api");
    EXPECT_EQ(outline(menu), (Lines{"Claude", "Codex"}));
    // The first choice starts with the name "x" and the second is cancelled, leaving one trigger.
    rig.dialogs.answers = {DialogScript::button(0, "x"), DialogScript::button(1)};
    menu[0].choose();
    menu[0].choose();
    EXPECT_TRUE(rig.dialogs.panels.empty());
    EXPECT_EQ(described(rig.sent()),
              described({NewSessionInProject{"api", "/srv/api", "new-1", Agent::claude, "x"}}));
}

TEST(NewSessionInFolderTest, WithoutAFolder_SubmenusOfRecentFoldersAndThePanel) {
    MenuRig rig(menuSnapshot({filed("a", PlaceID::desk, std::nullopt, "/Users/ann/web"),
                              filed("b", PlaceID::desk, std::nullopt, "/srv/api")}));
    const Menu menu = Menus::newSessionInFolder(rig.context, "g", std::nullopt);
    // Folders below the home folder are shortened to "~" in titles, while others keep their full
    // path.
    EXPECT_EQ(outline(menu), (Lines{"Claude >", "  ~/web", "  /srv/api", "  -", "  Choose folder\u2026",
                                    "Codex >", "  ~/web", "  /srv/api", "  -", "  Choose folder\u2026"}));
    // The first panel is cancelled and the second returns a folder.
    rig.dialogs.folders = {std::nullopt, "/picked"};
    // Two answers are enough for three choices, because the cancelled panel never reaches the name
    // question.
    rig.dialogs.answers = {DialogScript::button(0), DialogScript::button(0, "n")};
    ASSERT_TRUE(testing::choose(menu, {"Codex", "Choose folder\u2026"}));  // panel cancelled: no name asked
    EXPECT_TRUE(rig.dialogs.asked.empty());
    ASSERT_TRUE(testing::choose(menu, {"Codex", "Choose folder\u2026"}));
    ASSERT_TRUE(testing::choose(menu, {"Claude", "~/web"}));  // the full path is delivered
    EXPECT_EQ(described(rig.sent()),
              described({NewSessionInProject{"g", "/picked", "new-1", Agent::codex, ""},
                         NewSessionInProject{"g", "/Users/ann/web", "new-2", Agent::claude, "n"}}));
}

TEST(NewSessionInFolderTest, NoRecentFolders_OnlyChooseFolderWithoutADivider) {
    MenuRig rig;
    // The divider separates recent folders from the panel item, so it goes when there are none.
    EXPECT_EQ(outline(Menus::newSessionInFolder(rig.context, "g", std::nullopt)),
              (Lines{"Claude >", "  Choose folder\u2026", "Codex >", "  Choose folder\u2026"}));
}

TEST(ProjectFolderMenuTest, RecentFoldersButTheCurrentOne_AndTheWayBackForAnOwnFolder) {
    const std::vector<SessionRecord> rows = {filed("a", PlaceID::desk, "api", "/Users/ann/api"),
                                             filed("b", PlaceID::desk, std::nullopt, "/srv/web")};
    {
        // The group has its own folder, /srv/web, which is therefore missing from the list
        // although a session uses it.
        MenuRig rig(menuSnapshot(rows, {group("api", {"a"}, "/srv/web")}));
        const Menu menu = Menus::projectFolderMenu(rig.context, "api");
        EXPECT_EQ(Menus::folderTitle(rig.context, "api"), "Folder: /srv/web");
        EXPECT_EQ(outline(menu), (Lines{"~/api", "Choose folder\u2026", "-", "Use first session's folder"}));
        // "Choose folder" is picked twice and cancelled the first time, so four choices send three
        // triggers.
        rig.dialogs.folders = {std::nullopt, "/picked"};
        for (const Lines& path : {Lines{"~/api"}, Lines{"Choose folder\u2026"}, Lines{"Choose folder\u2026"},
                                  Lines{"Use first session's folder"}})
            ASSERT_TRUE(testing::choose(menu, path));
        EXPECT_EQ(described(rig.sent()),
                  described({SetProjectFolder{"api", "/Users/ann/api"}, SetProjectFolder{"api", "/picked"},
                             SetProjectFolder{"api", std::nullopt}}));
    }
    // Without a folder of its own the group takes that of its first session. That folder counts as
    // current and is left out, and there is no item for going back to it.
    MenuRig rig(menuSnapshot(rows, {group("api", {"a"})}));
    EXPECT_EQ(Menus::folderTitle(rig.context, "api"), "Folder: ~/api");
    EXPECT_EQ(outline(Menus::projectFolderMenu(rig.context, "api")),
              (Lines{"/srv/web", "Choose folder\u2026"}));
    // An unknown group gets the bare title instead of failing.
    EXPECT_EQ(Menus::folderTitle(rig.context, "nobody"), "Folder");
}

}  // namespace
}  // namespace brindlecove
