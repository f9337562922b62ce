// A dormant row's menu and the "No group" header's menu and "+".

#include "ScreensModel/DormantMenus.h"

namespace brindlecove::Menus {

Menu rowItems(const MenuContext& c, const SessionRecord& r) {
    Menu menu;
    // The action keeps copies of the context and the record, because the reference parameters may
    // be gone by the time the item is chosen.
    menu.push_back(MenuItem::action("Rename\u2026", [c, r] { c.prompts().rename(r, c.hud); }));
    if (auto branch = branchItem(c, r)) menu.push_back(std::move(*branch));
    menu.push_back(MenuItem::separator());
    menu.push_back(moveTo(c, r.id));
    if (auto group = projectMenu(c, r.id)) menu.push_back(std::move(*group));
    return menu;
}

Menu dormant(const MenuContext& c, const SessionRecord& r) {
    Menu menu{incinerateItem(c, r.id), MenuItem::separator()};
    // Moving out of the returned menu is sound: the loop keeps that temporary alive until it ends.
    for (MenuItem& item : rowItems(c, r)) menu.push_back(std::move(item));
    return menu;
}

Menu noGroup(const MenuContext& c) {
    // With no ungrouped rows this starts empty, without a separator, so "New group…" stands alone.
    Menu menu = groupEjectItem(c, std::nullopt);
    menu.push_back(newGroupItem(c));
    return menu;
}

PlusChoice noGroupPlus(const std::string& baseRow) {
    return PlusFromSession{baseRow, false, "New session, no group"};
}

}  // namespace brindlecove::Menus
