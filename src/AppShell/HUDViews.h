#pragma once

// The HUD's views as the launch makes them: the root view over the shared
// environment, the show button, and the hooks that join the menus, the group
// headers and the row interactions to the place list. Kept apart from the
// composition root's headers, whose place list type shares a name with the
// view's.

#include <functional>

#include "Screens/HUDEnvironment.h"
#include "ScreensModel/Menus.h"

class QMenu;
class QWidget;

namespace brindlecove {

namespace HUDViews {

// The HUD's root view; the panel takes it.
QWidget* content(HUDEnvironment& env);
// Draws the header's texts again (the hot keys that work, whether the panel can hide changed).
void refreshHeader(QWidget* content);
// The panel's context menu as it would open now.
void fillPanelMenu(QWidget* content, QMenu& menu);
// The round eye button shown while the HUD is invisible.
QWidget* showButton(double size, std::function<void()> show);
// The session, dormant-row, "No group" and place menus, group headers and the
// "No group" "+", swipe and drag, moving and widening the panel, and quitting.
// `panel` answers the panel window once it exists.
void installHooks(HUDEnvironment& env, const MenuContext& context, Scheduler& scheduler,
                  std::function<QWidget*()> panel, std::function<void()> quit);

}  // namespace HUDViews

}  // namespace brindlecove
