/*
 * Builds the context menu of a session from a snapshot and checks its items as an outline of text
 * lines, then chooses items and compares the triggers that reach the rig. Most items deliver their
 * trigger at once, but Rename asks through a dialog first and Eject waits for the row to slide
 * out. The eject tests drive a fake clock by hand, because what matters there is the order of
 * events: which rows count as ejecting, when the trigger goes and which place it reads.
 */
#include <gtest/gtest.h>

#include "Core/WindowTriggers.h"
#include "ScreensModel/Menus.h"
#include "support/ScreensMenusFakes.h"

namespace brindlecove {
namespace {

using testing::described;
using testing::filed;
using testing::group;
using testing::MenuRig;
using testing::menuSnapshot;
using testing::outline;
using Lines = std::vector<std::string>;

// The folder has a default because Branch is offered only for a session with one; passing nullopt
// takes it away.
SessionRecord claudeIn(std::string id, PlaceID place, std::optional<std::string> cwd = "/work/api") {
    return filed(std::move(id), std::move(place), std::nullopt, std::move(cwd));
}

TEST(SessionMenuTest, AllItems_InOrderWithTheirTexts) {
    SessionRecord r = claudeIn("a", "drawer");
    r.project = "api";
    r.flagged = true;
    // Membership is given twice, on the record and in the group's list, so that the snapshot is
    // consistent.
    MenuRig rig(menuSnapshot({r}, {group("api", {"a"}), group("web")}));
    // In the outline "-" is a separator, "[x]" a checked item, ">" a submenu, and two spaces of
    // indent mark its items.
    EXPECT_EQ(outline(Menus::session(rig.context, r)),
              (Lines{"Eject \u23CF", "-", "[x] Mark unread", "-", "Rename\u2026", "Branch", "-", "Move to >",
                     "  Desk", "  [x] Drawer", "  Cabinet", "Group >", "  [x] api", "  web", "  -",
                     "  Remove from api"}));
}

TEST(SessionMenuTest, OptionalItems_LeaveNoGap) {
    struct Case {
        const char* what;
        Agent agent;
        std::optional<std::string> cwd;
        bool flagged;
        Lines expected;
    };
    // The part that is the same in each case. It starts with the separator, so a missing Branch
    // must leave exactly one separator between Rename and Move to.
    const Lines tail = {"-", "Move to >", "  [x] Desk", "  Drawer", "  Cabinet"};
    auto with = [&](Lines head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Branch needs both an agent that can fork and a folder: the first case lacks the one, the
    // second the other.
    const Case cases[] = {
        {"codex cannot fork", Agent::codex, "/w", false,
         with({"Eject \u23CF", "-", "Mark unread", "-", "Rename\u2026"})},
        {"no folder", Agent::claude, std::nullopt, false,
         with({"Eject \u23CF", "-", "Mark unread", "-", "Rename\u2026"})},
        {"claude with a folder", Agent::claude, "/w", true,
         with({"Eject \u23CF", "-", "[x] Mark unread", "-", "Rename\u2026", "Branch"})},
    };
    for (const Case& c : cases) {
        SessionRecord r = claudeIn("a", PlaceID::desk, c.cwd);
        r.agent = c.agent;
        r.flagged = c.flagged;
        MenuRig rig(menuSnapshot({r}));  // no groups: no "Group" submenu
        EXPECT_EQ(outline(Menus::session(rig.context, r)), c.expected) << c.what;
    }
}

TEST(SessionMenuTest, Items_DeliverTheirTriggers) {
    SessionRecord r = claudeIn("a", "cabinet");
    r.project = "api";
    MenuRig rig(menuSnapshot({r}, {group("api", {"a"}), group("web")}));
    const Menu menu = Menus::session(rig.context, r);
    // Seven choices for six triggers. An ASSERT stops at a path that isn't in the menu, as the
    // later comparison would mean little then.
    for (const Lines& path :
         {Lines{"Mark unread"}, Lines{"Branch"}, Lines{"Move to", "Cabinet"}, Lines{"Move to", "Desk"},
          Lines{"Group", "api"}, Lines{"Group", "web"}, Lines{"Group", "Remove from api"}})
        ASSERT_TRUE(testing::choose(menu, path)) << path.back();
    // Choosing the session's own group delivers nothing; the checked place still moves.
    EXPECT_EQ(described(rig.sent()),
              described({FlagSession{"a"}, BranchSession{"a", "new-1"}, MoveSession{"a", "cabinet"},
                         MoveSession{"a", "desk"}, AddToProject{"a", "web"}, RemoveFromProject{"a"}}));
}

TEST(SessionMenuTest, MoveTo_NeverListsTheBinAndChecksNothingForAnUnplacedSession) {
    MenuRig rig(menuSnapshot({}));
    // The snapshot is empty, so this id has no place and no item may carry a check mark.
    EXPECT_EQ(outline({Menus::moveTo(rig.context, "gone")}),
              (Lines{"Move to >", "  Desk", "  Drawer", "  Cabinet"}));
}

TEST(SessionMenuTest, Rename_AsksWithTheNameAndDeliversItTrimmed) {
    SessionRecord r = claudeIn("a", PlaceID::desk);
    r.title = "zsh";
    r.name = "api work";
    MenuRig rig(menuSnapshot({r}));
    // Presses the first button, Rename, with blanks around the text to show that they are removed
    // before the trigger goes.
    rig.dialogs.answers = {testing::DialogScript::button(0, " \tfix login\t ")};
    ASSERT_TRUE(testing::choose(Menus::session(rig.context, r), {"Rename\u2026"}));
    ASSERT_EQ(rig.dialogs.asked.size(), 1u);
    EXPECT_EQ(std::get<Alert::TextField>(rig.dialogs.asked[0].accessory).text, "api work");
    EXPECT_EQ(described(rig.sent()), described({RenameSession{"a", "fix login"}}));
}

TEST(SessionMenuTest, NewIds_AreLowerCaseUUIDs) {
    MenuRig rig;
    // Takes away the rig's predictable ids, so freshId has to fall back to generating real ones.
    rig.context.newId = nullptr;
    const std::string id = rig.context.freshId();
    // 32 hexadecimal digits and four hyphens. The size is asserted first because fixed positions
    // are read below.
    ASSERT_EQ(id.size(), 36u);
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(id[i], '-');
        else
            EXPECT_TRUE((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f')) << id;
    }
    // This position holds the UUID's version; 4 stands for randomly generated ones.
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(id, rig.context.freshId());
}

// Ejecting: the row slides out for the close time, then the eject reads the
// place it is in by then.

TEST(EjectTest, OutsideTheBinMovesIn_InsideTheBinIncinerates) {
    MenuRig rig(menuSnapshot({claudeIn("d", "drawer"), claudeIn("b", PlaceID::bin)}));
    rig.hud.hud.eject("d");
    rig.hud.hud.eject("b");
    // An id the snapshot doesn't know counts as outside the Bin, so it is moved there and not
    // incinerated.
    rig.hud.hud.eject("nowhere");
    EXPECT_EQ(described(rig.sent()), described({MoveSession{"d", PlaceID::bin}, IncinerateSession{"b"},
                                                MoveSession{"nowhere", PlaceID::bin}}));
}

TEST(EjectTest, TheItem_SlidesTheRowOutBeforeTheTriggerGoes) {
    MenuRig rig(menuSnapshot({claudeIn("a", "drawer")}));
    ASSERT_TRUE(testing::choose(Menus::session(rig.context, *rig.hud.hud.snapshot()["a"]), {"Eject \u23CF"}));
    EXPECT_EQ(rig.nav.ejecting(), std::set<std::string>{"a"});
    // Just short of the slide's end; the further 0.02 below carries the clock past it. Both steps
    // have to stay on their side of that moment if the duration changes.
    rig.hud.main.advance(0.33);
    EXPECT_TRUE(rig.sent().empty());
    // Meanwhile the row went into the Bin: the eject reads the place when the slide ends.
    rig.hud.hud.show(menuSnapshot({claudeIn("a", PlaceID::bin)}));
    rig.hud.main.advance(0.02);
    EXPECT_EQ(described(rig.sent()), described({IncinerateSession{"a"}}));
    EXPECT_TRUE(rig.nav.ejecting().empty());
}

TEST(EjectTest, TheTriggerGoesBeforeTheRowLeavesEjecting) {
    MenuRig rig(menuSnapshot({claudeIn("a", "drawer")}));
    // Keeps a copy of the ejecting set from the moment the action runs, since the set is already
    // empty once the clock has advanced.
    std::vector<std::set<std::string>> ejectingAtSend;
    rig.nav.slideOut(
        {"a"}, [&] { ejectingAtSend.push_back(rig.nav.ejecting()); }, rig.hud.scheduler);
    rig.hud.main.advance(0.34);
    EXPECT_EQ(ejectingAtSend, (std::vector<std::set<std::string>>{{"a"}}));
    EXPECT_TRUE(rig.nav.ejecting().empty());
}

TEST(EjectTest, ASlidingRow_IsNotEjectedTwice) {
    MenuRig rig(menuSnapshot({claudeIn("a", "drawer"), claudeIn("b", "drawer")}));
    const MenuItem eject = Menus::incinerateItem(rig.context, "a");
    eject.choose();
    // The row is already in the ejecting set, so this second choice must start nothing.
    eject.choose();  // from a second menu, or the swipe's button, during the slide
    // Row a is sliding already, but b is not, so this slide still has to run its own action, and
    // only once for both rows. The focus trigger serves merely as a marker for that.
    rig.nav.slideOut(
        {"a", "b"}, [&] { rig.hud.hud.deliver(FocusSession{"both"}); }, rig.hud.scheduler);
    rig.hud.main.advance(0.1);
    EXPECT_EQ(rig.nav.ejecting(), (std::set<std::string>{"a", "b"}));
    // Long enough for both slides to end, so a trigger sent twice would show up in the list below.
    rig.hud.main.advance(1);
    // Once after its own slide: into the Bin, never on to incineration.
    EXPECT_EQ(described(rig.sent()), described({MoveSession{"a", PlaceID::bin}, FocusSession{"both"}}));
    EXPECT_TRUE(rig.nav.ejecting().empty());
}

}  // namespace
}  // namespace brindlecove
