/*
 * Builds the menus for ended rows and for rows without a group from a snapshot, compares them as
 * text, then chooses items and compares the triggers that arrive in rig.sent(). Dialog answers are
 * queued before an item is chosen and used in order. Eject items work in two steps: the choice
 * marks rows as ejecting, and the trigger follows once the rig's main clock has advanced. The
 * shown tab decides what the no-group menu counts and where its rows go.
 */
#include "ScreensModel/DormantMenus.h"

#include <gtest/gtest.h>

#include "Core/WindowTriggers.h"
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

// Takes a filed record and replaces its life with an ended one. The default folder lets a Claude
// row offer Branch; pass std::nullopt for a row that has no folder to branch in.
SessionRecord endedIn(std::string id, PlaceID place, std::optional<std::string> project = std::nullopt,
                      std::optional<std::string> cwd = "/work/api") {
    SessionRecord r = filed(std::move(id), std::move(place), std::move(project), std::move(cwd));
    r.life = Life::ended(1000, true);
    return r;
}

SessionRecord ambientIn(std::string id, PlaceID place) {
    SessionRecord r = filed(std::move(id), std::move(place));
    // Needs filed to return a live record: std::get throws if the variant holds another state.
    std::get<Live>(r.life.value).ambient = true;
    return r;
}

// Dormant row

TEST(DormantMenuTest, AllItems_InOrderWithTheirTexts_WithoutMarkUnread) {
    SessionRecord r = endedIn("a", "cabinet", "api");
    r.flagged = true;  // a flag is never offered on an ended row
    MenuRig rig(menuSnapshot({r}, {group("api", {"a"}), group("web")}));
    // In the outline, ">" marks a submenu, two spaces its items and "[x]" the current place or
    // group. The removal entry sits behind its own divider, after the groups.
    EXPECT_EQ(outline(Menus::dormant(rig.context, r)),
              (Lines{"Eject \u23CF", "-", "Rename\u2026", "Branch", "-", "Move to >", "  Desk", "  Drawer",
                     "  [x] Cabinet", "Group >", "  [x] api", "  web", "  -", "  Remove from api"}));
}

TEST(DormantMenuTest, OptionalItems_LeaveNoGap) {
    struct Case {
        const char* what;
        Agent agent;
        std::optional<std::string> cwd;
        std::vector<ProjectRecord> groups;
        Lines expected;
    };
    const Lines head = {"Eject \u23CF", "-", "Rename\u2026"};
    // The divider belongs to this block and not to Branch, so leaving Branch out gives one divider
    // after Rename and not two in a row.
    const Lines moveTo = {"-", "Move to >", "  [x] Desk", "  Drawer", "  Cabinet"};
    auto lines = [](std::initializer_list<Lines> parts) {
        Lines all;
        for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // Branch needs both the claude agent and a folder. The Group submenu needs at least one group
    // in the snapshot, and its removal entry needs the row to be in one.
    const Case cases[] = {
        {"codex cannot branch", Agent::codex, "/w", {}, lines({head, moveTo})},
        {"the Codex app cannot branch", Agent::codexApp, "/w", {}, lines({head, moveTo})},
        {"no folder to branch in", Agent::claude, std::nullopt, {}, lines({head, moveTo})},
        {"claude with a folder", Agent::claude, "/w", {}, lines({head, {"Branch"}, moveTo})},
        {"groups but none its own", Agent::codex, "/w", {group("web")},
         lines({head, moveTo, {"Group >", "  web"}})},
    };
    for (const Case& c : cases) {
        SessionRecord r = endedIn("a", PlaceID::desk, std::nullopt, c.cwd);
        r.agent = c.agent;
        MenuRig rig(menuSnapshot({r}, c.groups));
        EXPECT_EQ(outline(Menus::dormant(rig.context, r)), c.expected) << c.what;
    }
}

TEST(DormantMenuTest, Items_DeliverTheirTriggers) {
    SessionRecord r = endedIn("a", "drawer", "api");
    r.name = "old";
    MenuRig rig(menuSnapshot({r}, {group("api", {"a"}), group("web")}));
    // Rename is the one item here that asks something, so a single answer covers all six choices.
    // The blanks around the name are trimmed before it is sent.
    rig.dialogs.answers = {DialogScript::button(0, "  new name ")};
    const Menu menu = Menus::dormant(rig.context, r);
    // A path holds bare titles, without the outline's ">" and "[x]" marks.
    for (const Lines& path : {Lines{"Rename\u2026"}, Lines{"Branch"}, Lines{"Move to", "Cabinet"},
                              Lines{"Group", "api"}, Lines{"Group", "web"}, Lines{"Group", "Remove from api"}})
        ASSERT_TRUE(testing::choose(menu, path)) << path.back();
    ASSERT_EQ(rig.dialogs.asked.size(), 1u);
    EXPECT_EQ(std::get<Alert::TextField>(rig.dialogs.asked[0].accessory).text, "old");
    // The own group delivers nothing.
    EXPECT_EQ(described(rig.sent()),
              described({RenameSession{"a", "new name"}, BranchSession{"a", "new-1"}, MoveSession{"a", "cabinet"},
                         AddToProject{"a", "web"}, RemoveFromProject{"a"}}));
}

TEST(DormantMenuTest, Eject_SlidesTheRowOutThenMovesItToTheBin) {
    const SessionRecord r = endedIn("a", "drawer");
    MenuRig rig(menuSnapshot({r}));
    ASSERT_TRUE(testing::choose(Menus::dormant(rig.context, r), {"Eject \u23CF"}));
    EXPECT_EQ(rig.nav.ejecting(), std::set<std::string>{"a"});
    // The row is still sliding out, so nothing may be sent yet; the move follows when the delay
    // has passed on the fake clock.
    EXPECT_TRUE(rig.sent().empty());
    rig.hud.main.advance(0.35);
    EXPECT_EQ(described(rig.sent()), described({MoveSession{"a", PlaceID::bin}}));
}

// "No group" header

TEST(NoGroupMenuTest, CountsTheShownPlacesRowsWithoutAGroup) {
    // In the Drawer: two ungrouped rows (one live, one dormant), one grouped, one
    // ambient; one more ungrouped row on the Desk.
    const Snapshot snapshot = menuSnapshot(
        {filed("l", "drawer"), endedIn("d", "drawer"), filed("g", "drawer", "api"), ambientIn("amb", "drawer"),
         filed("desk", PlaceID::desk, "api"), endedIn("gone", PlaceID::bin, "api")},
        {group("api", {"g", "desk", "gone"})});
    struct Case {
        PlaceID tab;
        Lines expected;
    };
    // In the Drawer, l and d count: g belongs to api and amb is ambient. The Desk and the bin hold
    // one api row each and the Cabinet is empty, so their menus keep New group alone.
    const Case cases[] = {
        {"drawer", {"Eject All (2) \u23CF", "-", "New group\u2026"}},
        {PlaceID::desk, {"New group\u2026"}},  // only a grouped row there: no eject, no divider
        {PlaceID::bin, {"New group\u2026"}},
        {"cabinet", {"New group\u2026"}},
    };
    for (const Case& c : cases) {
        MenuRig rig(snapshot);
        rig.show(c.tab);
        EXPECT_EQ(outline(Menus::noGroup(rig.context)), c.expected) << c.tab.rawValue;
    }
}

TEST(NoGroupMenuTest, EjectAll_MovesTheUngroupedRowsToTheBin_OrIncineratesThemInTheBin) {
    struct Case {
        PlaceID tab;
        std::vector<AnyTrigger> expected;
    };
    // Rows already in the bin have nowhere further to move, so there the same item incinerates
    // them. std::nullopt as the group selects the rows without one.
    const Case cases[] = {
        {"drawer", {MoveGroup{std::nullopt, "drawer", PlaceID::bin}}},
        {PlaceID::bin, {IncinerateGroup{std::nullopt, PlaceID::bin}}},
    };
    for (const Case& c : cases) {
        MenuRig rig(menuSnapshot({filed("a", c.tab), endedIn("b", c.tab), filed("g", c.tab, "api")},
                                 {group("api", {"g"})}));
        rig.show(c.tab);
        ASSERT_TRUE(testing::choose(Menus::noGroup(rig.context), {"Eject All (2) \u23CF"}));
        // The grouped row g shares the tab but must not slide out with the others.
        EXPECT_EQ(rig.nav.ejecting(), (std::set<std::string>{"a", "b"})) << c.tab.rawValue;
        rig.hud.main.advance(0.35);
        EXPECT_EQ(described(rig.sent()), described(c.expected)) << c.tab.rawValue;
    }
}

TEST(NoGroupMenuTest, NewGroup_AsksForTheName) {
    MenuRig rig(menuSnapshot({filed("a", PlaceID::desk)}));
    // Button 1 cancels the name prompt, so the dialog opens but no trigger follows.
    rig.dialogs.answers = {DialogScript::button(1)};
    ASSERT_TRUE(testing::choose(Menus::noGroup(rig.context), {"New group\u2026"}));
    ASSERT_EQ(rig.dialogs.asked.size(), 1u);
    EXPECT_EQ(rig.dialogs.asked[0].message, "New group");
    EXPECT_TRUE(rig.sent().empty());
}

TEST(NoGroupPlusTest, StartsFromTheBaseRowWithoutJoiningItsGroup) {
    MenuRig rig(menuSnapshot({filed("base", PlaceID::desk, "api", "/work/api")}, {group("api", {"base"})}));
    const PlusChoice choice = Menus::noGroupPlus("base");
    EXPECT_EQ(Menus::plusTip(choice), "New session, no group");
    const Menu menu = Menus::plusMenu(rig.context, choice);
    EXPECT_EQ(outline(menu), (Lines{"Claude", "Codex"}));
    // The first answer confirms the Codex prompt and the second cancels the Claude one, in the
    // order the items are chosen below.
    rig.dialogs.answers = {DialogScript::button(0, " fix \t"), DialogScript::button(1)};
    ASSERT_TRUE(testing::choose(menu, {"Codex"}));
    ASSERT_TRUE(testing::choose(menu, {"Claude"}));  // cancelled: nothing
    ASSERT_EQ(rig.dialogs.asked.size(), 2u);
    EXPECT_EQ(rig.dialogs.asked[0].message, "New Codex session");
    // The new session names base as its source, but api appears nowhere in the trigger. The typed
    // " fix \t" arrives trimmed to "fix".
    EXPECT_EQ(described(rig.sent()),
              described({NewSessionFrom{"base", "new-1", Agent::codex, "fix", false}}));
}

}  // namespace
}  // namespace brindlecove
