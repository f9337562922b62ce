#pragma once

// The menus of the list's remaining pieces: a dormant row's context menu, and
// the "No group" header's menu and "+". Built like the other menus (see
// Menus.h) from the snapshot of the moment they open.

#include <string>

#include "ScreensModel/Menus.h"

namespace brindlecove::Menus {

// A dormant row's menu: eject, rename, branch, move to, group. Unlike a live
// row's menu it has no "Mark unread".
Menu dormant(const MenuContext& c, const SessionRecord& r);

// The items both row menus end with: "Rename…", branch, a separator, "Move to", "Group".
Menu rowItems(const MenuContext& c, const SessionRecord& r);

// The "No group" header's menu, for the place of the selected tab: "Eject All
// (<N>) ⏏" and a separator for its rows without a group (none when there are
// none), then "New group…".
Menu noGroup(const MenuContext& c);

// The "No group" header's "+": new sessions start in the base row's folder and join no group.
PlusChoice noGroupPlus(const std::string& baseRow);

}  // namespace brindlecove::Menus
