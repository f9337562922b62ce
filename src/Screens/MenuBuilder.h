#pragma once

// Turns a menu description into a QMenu.

#include <QPoint>

#include "ScreensModel/Menus.h"

class QMenu;
class QString;
class QWidget;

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

// Shows the entries as a pop-up at a global position and returns at once.
// The menu has no parent (a change to the views cannot delete it) and goes
// when closed; a chosen entry's action runs on the next turn of the event
// loop, after the menu has closed, so a prompt it opens never runs inside the
// menu. `owner` (the widget it was opened from) is kept while it shows.
QMenu* popUp(const Menu& items, const QPoint& at, QWidget* owner = nullptr);

// The text a menu or button shows for a title: one line, with "&" shown as
// itself rather than taken as a shortcut marker.
QString title(const std::string& text);

}  // namespace brindlecove::MenuBuilder
