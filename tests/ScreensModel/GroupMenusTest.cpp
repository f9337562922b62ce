/*
 * Covers creating, ejecting, moving, hiding, deleting and renaming groups through their menus and
 * prompts. A test queues dialog answers, picks an item or calls the prompt directly, then reads
 * the alerts from asked, the folder panels from panels and the triggers from sent(). The tab set
 * with rig.show matters throughout: it decides which items appear, whether a group counts as
 * already here, and whether Eject All moves rows or incinerates them. A cancelled or blank prompt
 * ends the action without a trigger.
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

SessionRecord ambient(std::string id, PlaceID place, std::optional<std::string> project) {
    SessionRecord r = filed(std::move(id), std::move(place), std::move(project));
    // Works on live records alone; std::get throws for a life in another state.
    std::get<Live>(r.life.value).ambient = true;
    return r;
}

std::string fieldText(const Alert& alert) {
    // Throws if the alert has no text field, so use it on name prompts and not on notices or
    // folder choices.
    return std::get<Alert::TextField>(alert.accessory).text;
}

// New group

TEST(NewGroupTest, AnUnknownName_AsksForAFolderAndCreates_PinnedOnlyOnTheDesk) {
    for (const PlaceID& tab : {PlaceID::desk, PlaceID("drawer")}) {
        // The row's folder becomes the suggestion in the folder prompt. It is shown there as
        // ~/code/web, but the trigger carries the full path.
        MenuRig rig(menuSnapshot({filed("a", "drawer", std::nullopt, "/Users/ann/code/web")}));
        rig.show(tab);
        // The first answer is the name, trimmed before use, and the second accepts the suggested
        // folder.
        rig.dialogs.answers = {DialogScript::button(0, "  web\t"), DialogScript::button(0)};
        Menus::newGroupItem(rig.context).choose();
        ASSERT_EQ(rig.dialogs.asked.size(), 2u);
        EXPECT_EQ(rig.dialogs.asked[0],
                  (Alert{"New group", "Name:", {"Create", "Cancel"}, Alert::TextField{}}));
        EXPECT_EQ(std::get<Alert::PopUp>(rig.dialogs.asked[1].accessory).items, Lines{"~/code/web"});
        // A group without members shows in the Cabinet without a pin but not on the Desk, as the
        // Shows test below checks. Creating it from the Desk therefore has to name the place, or
        // the new group would not appear there.
        const std::optional<PlaceID> place =
            tab == PlaceID::desk ? std::optional(PlaceID::desk) : std::nullopt;
        EXPECT_EQ(described(rig.sent()), described({CreateProject{"web", "/Users/ann/code/web", place}}))
            << tab.rawValue;
    }
}

TEST(NewGroupTest, WhereNoTerminalCanBeDriven_CreatesWithoutAskingForAFolder) {
    MenuRig rig(menuSnapshot({filed("a", PlaceID::desk, std::nullopt, "/Users/ann/code/web")}));
    // A recent folder is available, so it is this flag alone that skips the folder step and leaves
    // the new group's folder empty.
    rig.context.terminalTitles = false;
    rig.show(PlaceID::desk);
    rig.dialogs.answers = {DialogScript::button(0, "web")};
    Menus::newGroupItem(rig.context).choose();
    EXPECT_EQ(rig.dialogs.asked.size(), 1u);  // the name only
    EXPECT_TRUE(rig.dialogs.panels.empty());
    EXPECT_EQ(described(rig.sent()), described({CreateProject{"web", std::nullopt, PlaceID::desk}}));
}

TEST(NewGroupTest, CancelledOrBlank_DeliversNothing) {
    // With button 1 the typed "web" must be ignored; with button 0 the text is blank once trimmed.
    for (const AlertAnswer& answer : {DialogScript::button(1, "web"), DialogScript::button(0, " \t ")}) {
        MenuRig rig;
        rig.dialogs.answers = {answer};
        Menus::askNewGroup(rig.context);
        EXPECT_EQ(rig.dialogs.asked.size(), 1u);
        EXPECT_TRUE(rig.sent().empty());
    }
    MenuRig rig;  // no recent folders: straight to the panel, which is cancelled
    rig.dialogs.answers = {DialogScript::button(0, "web")};
    Menus::askNewGroup(rig.context);
    // Cancelling the folder panel drops the whole action: the group is not created without a
    // folder, although its name was already confirmed.
    EXPECT_EQ(rig.dialogs.panels, Lines{"Start here"});
    EXPECT_TRUE(rig.sent().empty());
}

TEST(NewGroupTest, AnExistingGroupNotShownHere_IsPinnedUnderItsOwnName) {
    // "API" has a member on the Desk, so in the Drawer it has no section.
    MenuRig rig(menuSnapshot({filed("a", PlaceID::desk, "API")}, {group("API", {"a"})}));
    rig.show("drawer");
    // Existing groups are matched without regard to case, so "api" finds "API". The trigger
    // carries the stored spelling and pins that group to the Drawer instead of creating a second
    // one.
    rig.dialogs.answers = {DialogScript::button(0, "api")};
    Menus::askNewGroup(rig.context);
    EXPECT_EQ(rig.dialogs.asked.size(), 1u);  // no folder prompt
    EXPECT_EQ(described(rig.sent()), described({PinProject{"API", "drawer", true}}));
}

TEST(NewGroupTest, AGroupShownHere_IsRefusedAndTheNamePromptReturnsPrefilled) {
    MenuRig rig(menuSnapshot({filed("a", "drawer", "API")}, {group("API", {"a"})}));
    rig.show("drawer");
    // Three dialogs take these in turn: the name, the notice that it is taken, and the second name
    // prompt, which is cancelled to end the loop.
    rig.dialogs.answers = {DialogScript::button(0, " api "), DialogScript::button(0),
                           DialogScript::button(1)};
    Menus::askNewGroup(rig.context);
    ASSERT_EQ(rig.dialogs.asked.size(), 3u);
    EXPECT_EQ(rig.dialogs.asked[1], (Alert{"\u201C"
                                           "API\u201D is already a group",
                                           "It's already here. Pick another name.",
                                           {},
                                           {}}));
    // The prompt returns with the typed text, trimmed, while the notice above uses the group's
    // stored name "API".
    EXPECT_EQ(fieldText(rig.dialogs.asked[2]), "api");
    EXPECT_TRUE(rig.sent().empty());
}

TEST(NewGroupTest, Shows_FollowsTheGroupsSectionsRule) {
    const Snapshot s = menuSnapshot({filed("a", "drawer", "api")});
    // A group shows where it has a member or a pin. One with no members at all shows in the
    // Cabinet unpinned, but not on the Desk.
    EXPECT_TRUE(Menus::groupShows(group("api", {"a"}), "drawer", s));
    EXPECT_FALSE(Menus::groupShows(group("api", {"a"}), "cabinet", s));
    EXPECT_TRUE(Menus::groupShows(group("api", {"a"}, std::nullopt, {"cabinet"}), "cabinet", s));
    EXPECT_TRUE(Menus::groupShows(group("empty"), "cabinet", s));
    EXPECT_FALSE(Menus::groupShows(group("empty"), PlaceID::desk, s));
}

// The group header's menu

TEST(ProjectActionsTest, Items_DependOnTheShownPlace) {
    struct Case {
        PlaceID tab;
        Lines expected;
    };
    // "api" holds a (Drawer) and c (an ambient row in the Drawer); it is pinned to the Cabinet and the Desk.
    const Snapshot s =
        menuSnapshot({filed("a", "drawer", "api", "/Users/ann/api"), ambient("c", "drawer", "api")},
                     {group("api", {"a", "c"}, std::nullopt, {"cabinet", PlaceID::desk})});
    // These lines appear in all four places. The folder shown is the one of session a, shortened
    // from /Users/ann/api.
    const Lines moveAndFolder = {"Move to >", "  Desk",          "  Drawer",
                                 "  Cabinet", "Folder: ~/api >", "  Choose folder\u2026"};
    // Puts the shared lines between the items that come before and after them. Both lists are
    // taken by value, so head can be extended and returned.
    auto with = [&](Lines head, Lines tail = {}) {
        head.insert(head.end(), moveAndFolder.begin(), moveAndFolder.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Eject All counts a but not the ambient c. The hide entry needs a pin and no rows, so the
    // Cabinet has it while the Drawer, with rows and no pin, does not. On the Desk, Remove Group
    // From Desk appears and Delete group is left out.
    const Case cases[] = {
        {"drawer",
         with({"Eject All (1) \u23CF", "-", "New group\u2026", "Rename\u2026", "Delete group\u2026", "-"})},
        {"cabinet",
         with({"New group\u2026", "Rename\u2026", "Delete group\u2026", "-"}, {"Hide from Cabinet"})},
        {PlaceID::desk, with({"New group\u2026", "Rename\u2026", "-"}, {"Remove Group From Desk"})},
        {PlaceID::bin, with({"New group\u2026", "Rename\u2026", "Delete group\u2026", "-"})},
    };
    for (const Case& c : cases) {
        MenuRig rig(s);
        rig.show(c.tab);
        EXPECT_EQ(outline(Menus::projectActions(rig.context, "api")), c.expected) << c.tab.rawValue;
    }
}

TEST(ProjectActionsTest, AnAmbientRowAloneStillKeepsThePinnedGroupFromBeingHidden) {
    MenuRig rig(
        menuSnapshot({ambient("c", "drawer", "api")}, {group("api", {"c"}, std::nullopt, {"drawer"})}));
    rig.show("drawer");
    const Lines lines = outline(Menus::projectActions(rig.context, "api"));
    // An ambient row counts as a row when hiding is considered but not when ejecting is, so
    // neither item appears here.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Hide from Drawer"), 0);
    EXPECT_EQ(lines.front(), "New group\u2026");  // an ambient row is no row to eject
}

TEST(ProjectActionsTest, MoveUnpinAndDelete_DeliverTheirTriggers) {
    // The group is pinned to the Drawer and has no rows, which is what makes the hide item
    // available below.
    MenuRig rig(menuSnapshot({}, {group("api", {}, std::nullopt, {"drawer"})}));
    rig.show("drawer");
    // The two Delete choices use these: the first is cancelled and the second confirmed, so a
    // single DeleteProject is expected. Moving and hiding ask nothing.
    rig.dialogs.answers = {DialogScript::button(1), DialogScript::button(0)};
    const Menu menu = Menus::projectActions(rig.context, "api");
    for (const Lines& path : {Lines{"Move to", "Cabinet"}, Lines{"Hide from Drawer"},
                              Lines{"Delete group\u2026"}, Lines{"Delete group\u2026"}})
        ASSERT_TRUE(testing::choose(menu, path)) << path.back();
    EXPECT_EQ(rig.dialogs.asked[0], (Alert{"Delete \u201C"
                                           "api\u201D?",
                                           "Its sessions stay where they are; only the grouping goes.",
                                           {"Delete", "Cancel"},
                                           {}}));
    EXPECT_EQ(described(rig.sent()), described({MoveProject{"api", "cabinet"},
                                                PinProject{"api", "drawer", false}, DeleteProject{"api"}}));
}

TEST(ProjectActionsTest, EjectAll_SlidesTheGroupsRowsThenMovesOrIncinerates) {
    for (const PlaceID& place : {PlaceID("drawer"), PlaceID::bin}) {
        // No group record is passed, so rows are matched by the project name they carry. The
        // ambient d and the ungrouped e must stay out of both the count and the slide.
        MenuRig rig(menuSnapshot({filed("a", place, "api"), filed("b", place, "api"),
                                  filed("c", place, "api"), ambient("d", place, "api"), filed("e", place)}));
        rig.show(place);
        // The item comes with its divider, so a menu can put both in front of its other entries.
        const Menu item = Menus::groupEjectItem(rig.context, "api");
        ASSERT_EQ(outline(item), (Lines{"Eject All (3) \u23CF", "-"}));
        item.front().choose();
        EXPECT_EQ(rig.nav.ejecting(), (std::set<std::string>{"a", "b", "c"}));
        EXPECT_TRUE(rig.sent().empty());
        // Running the delayed step sends one trigger for the whole group, not one per row, and
        // clears the ejecting set.
        rig.hud.main.advance(0.34);
        // Both branches are wrapped in AnyTrigger because the conditional operator needs a common
        // type.
        const AnyTrigger expected = place == PlaceID::bin ? AnyTrigger(IncinerateGroup{"api", place})
                                                          : AnyTrigger(MoveGroup{"api", place, PlaceID::bin});
        EXPECT_EQ(described(rig.sent()), described({expected}));
        EXPECT_TRUE(rig.nav.ejecting().empty());
    }
}

TEST(ProjectActionsTest, EjectAll_ForTheRowsWithoutAGroup) {
    MenuRig rig(menuSnapshot({filed("a", PlaceID::desk, "api"), filed("e", PlaceID::desk)}));
    // std::nullopt selects the rows without a group: e counts and a does not.
    EXPECT_EQ(outline(Menus::groupEjectItem(rig.context, std::nullopt)),
              (Lines{"Eject All (1) \u23CF", "-"}));
    // With no rows to eject the result is empty, without even a divider.
    EXPECT_TRUE(Menus::groupEjectItem(rig.context, "web").empty());
}

// Renaming a group

TEST(RenameProjectTest, Answers_DecideWhatIsDelivered) {
    struct Case {
        const char* what;
        std::vector<AlertAnswer> answers;
        std::size_t alerts;
        std::vector<AnyTrigger> sent;
    };
    // The merge question comes when the trimmed name equals another group's exactly. "Web" beside
    // "web" goes straight through, unlike in New group, where case is ignored. An unchanged name
    // is still sent as a rename from api to api.
    const Case cases[] = {
        {"same name with blanks", {DialogScript::button(0, " api ")}, 1, {RenameProject{"api", "api"}}},
        {"blank", {DialogScript::button(0, "  \t")}, 1, {}},
        {"cancelled", {DialogScript::button(1, "new")}, 1, {}},
        {"differs only in case from web", {DialogScript::button(0, "Web")}, 1, {RenameProject{"api", "Web"}}},
        {"merge declined", {DialogScript::button(0, "web"), DialogScript::button(1)}, 2, {}},
        {"merge confirmed",
         {DialogScript::button(0, "web"), DialogScript::button(0)},
         2,
         {RenameProject{"api", "web"}}},
    };
    for (const Case& c : cases) {
        MenuRig rig(menuSnapshot({}, {group("api"), group("web")}));
        rig.dialogs.answers = {c.answers.begin(), c.answers.end()};
        Menus::renameProject(rig.context, "api");
        // Stops the test on a wrong count, so the indexing of asked below stays in range.
        ASSERT_EQ(rig.dialogs.asked.size(), c.alerts) << c.what;
        // The prompt starts with the current name filled in, unlike New group's empty field.
        EXPECT_EQ(rig.dialogs.asked[0],
                  (Alert{"Rename group", "Name:", {"Rename", "Cancel"}, Alert::TextField{"api"}}));
        if (c.alerts == 2) {
            EXPECT_EQ(rig.dialogs.asked[1].message,
                      "Merge \u201C"
                      "api\u201D into \u201Cweb\u201D?");
            EXPECT_EQ(
                rig.dialogs.asked[1].informative,
                "There's already a group called \u201Cweb\u201D. Its sessions and these become one group.");
            EXPECT_EQ(rig.dialogs.asked[1].buttons, (Lines{"Merge", "Cancel"}));
        }
        EXPECT_EQ(described(rig.sent()), described(c.sent)) << c.what;
    }
}

}  // namespace
}  // namespace brindlecove
