// The session menu of a live row and the pieces the dormant row shares.

#include "Core/WindowTriggers.h"
#include "ScreensModel/DormantMenus.h"
#include "ScreensModel/Menus.h"

namespace brindlecove::Menus {

// The click only starts the slide; the eject itself is the action handed to slideOut. That action
// holds the HUD by reference and its own copy of the id, so it needs nothing of the menu item that
// started it.
MenuItem incinerateItem(const MenuContext& c, const std::string& id) {
    return MenuItem::action("Eject \u23CF", [c, id] {
        HUD& hud = c.hud;
        c.nav.slideOut(
            {id}, [&hud, id] { hud.eject(id); }, c.scheduler);
    });
}

std::optional<MenuItem> branchItem(const MenuContext& c, const SessionRecord& r) {
    // The command is asked for with empty arguments only to learn whether this agent has one; its
    // text is not used.
    if (!agent::forkCommand(r.agent, "", "") || !r.cwd) return std::nullopt;
    // freshId() runs on the click, not while the menu is built, so each choice asks for its own
    // id.
    return MenuItem::action("Branch", [c, id = r.id] { c.hud.deliver(BranchSession{id, c.freshId()}); });
}

MenuItem moveTo(const MenuContext& c, const std::string& id) {
    const Snapshot& snapshot = c.hud.snapshot();
    const std::optional<PlaceID> here = snapshot.placeOf(id);
    Menu items;
    for (const PlaceInfo& place : snapshot.places()) {
        // The bin is not offered as a target, so a session lying there sees no place ticked.
        if (place.id == PlaceID::bin) continue;
        items.push_back(MenuItem::action(
            place.title,
            [c, id, to = place.id] {
                c.hud.deliver(MoveSession{id, to});
            },
            here == place.id));
    }
    return MenuItem::submenu("Move to", std::move(items));
}

std::optional<MenuItem> projectMenu(const MenuContext& c, const std::string& id) {
    const Snapshot& snapshot = c.hud.snapshot();
    if (snapshot.projects().empty()) return std::nullopt;
    const std::optional<std::string> current = snapshot.projectOf(id);
    Menu items;
    for (const ProjectRecord& group : snapshot.projects()) {
        const bool own = current == group.name;
        items.push_back(MenuItem::action(
            group.name,
            [c, id, own, name = group.name] {
                // Choosing the ticked project delivers nothing, whereas moveTo delivers even for
                // the current place.
                if (!own) c.hud.deliver(AddToProject{id, name});
            },
            own));
    }
    // A session in no project gets neither a tick nor this removal entry.
    if (current) {
        items.push_back(MenuItem::separator());
        items.push_back(
            MenuItem::action("Remove from " + *current, [c, id] { c.hud.deliver(RemoveFromProject{id}); }));
    }
    return MenuItem::submenu("Group", std::move(items));
}

Menu session(const MenuContext& c, const SessionRecord& r) {
    Menu menu;
    menu.push_back(incinerateItem(c, r.id));
    menu.push_back(MenuItem::separator());
    menu.push_back(MenuItem::action(
        "Mark unread", [c, id = r.id] { c.hud.deliver(FlagSession{id}); }, r.flagged));
    menu.push_back(MenuItem::separator());
    for (MenuItem& item : rowItems(c, r)) menu.push_back(std::move(item));
    return menu;
}

}  // namespace brindlecove::Menus
