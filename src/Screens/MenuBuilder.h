#pragma once

// Turns a menu description into a QMenu. Choosing an entry runs its action
// after the menu has closed, so a prompt it opens is not stacked on the menu.

#include <QPoint>

#include "ScreensModel/Menus.h"

class QMenu;

namespace brindlecove::MenuBuilder {

// Appends the entries to the menu: separators, submenus, and actions with
// their check marks and enabled states.
void fill(QMenu& menu, const Menu& items);

// Shows the entries as a pop-up at a global position until one is chosen or
// the menu is dismissed; the chosen entry's action has run when it returns.
void popUp(const Menu& items, const QPoint& at);

}  // namespace brindlecove::MenuBuilder
