#pragma once

// How the HUD's widgets live and go while the developer is using them.
//
// A view that drops a widget (a row whose session left the list, a tab whose
// place is gone) retires it: it leaves the layout and the screen at once,
// and is deleted only once nothing is under way in it: no drag started from
// it, no swipe of it, no menu opened from it, no tooltip waiting or shown for
// one of its controls, no animation of it and no mouse grab. Until then it
// waits, hidden, and is looked at again a little later.
//
// Context menus belong to nothing a change can delete: `popUp` makes a menu
// without a parent that deletes itself once closed, and remembers the widget
// it was opened from so that widget is kept while the menu shows.
//
// The drag in progress (`DragRun`) and the swipe in progress are known here
// too, for the retiring and for whoever asks (the app shell holds back its
// updates while a drag runs). Main thread only.

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>

class QMenu;

namespace brindlecove {

namespace DragRun {
// Whether a drag started in the HUD is running now (the toolkit's drag loop).
bool running();
// The widget the running drag started from; none when no drag runs or it is gone.
QWidget* source();
// Marks a drag from `source` as running until `end` (nested runs are not made).
void begin(QWidget* source);
void end();
}  // namespace DragRun

namespace ViewLife {

// Whether something is under way in the widget or one of its descendants.
bool busy(const QWidget* widget);

// Takes the widget off the screen now and deletes it once it is not busy.
void retire(QWidget* widget);
// Widgets retired and not yet deleted.
int retiring();
// Looks at the retired widgets again now (otherwise done a little later).
void sweep();

// Marks the widget that a swipe gesture is moving now (none: no swipe).
void setSwiping(QWidget* row);
QWidget* swiping();

// A drop target delivered a reorder: the list's next change of order moves
// its entries with the reorder animation. `takeReorderMotion` answers whether
// one was asked for within the last second, and forgets it.
void askReorderMotion();
bool takeReorderMotion();

// Opens a context menu at a global position, filled by `fill`; it has no
// parent and deletes itself when closed. `owner` is kept while it shows.
// An empty menu is not shown. Answers the menu (null when not shown).
QMenu* popUp(QWidget* owner, const std::function<void(QMenu&)>& fill, const QPoint& at);
// The HUD menu showing now, if any.
QMenu* openMenu();

}  // namespace ViewLife

}  // namespace brindlecove
