#pragma once

// Turns a menu description into a QMenu.

#include <QPoint>

#include "ScreensModel/Menus.h"

class QMenu;

namespace brindlecove::MenuBuilder {

// When a chosen entry's action runs: as the menu reports the choice (QMenu has
// hidden itself by then), or on the next turn of the event loop, once the menu
// and whatever opened it are done (the status menu, whose actions may quit or
// rebuild what holds it).
enum class Run { onChoice, nextTurn };

// Appends the entries to the menu: headings (lines that cannot be chosen),
// separators, submenus, and actions with their check marks, enabled states,
// second lines and key labels.
void fill(QMenu& menu, const Menu& items, Run run = Run::onChoice);

// Shows the entries as a pop-up at a global position until one is chosen or
// the menu is dismissed; the chosen entry's action has run when it returns.
void popUp(const Menu& items, const QPoint& at);

}  // namespace brindlecove::MenuBuilder
