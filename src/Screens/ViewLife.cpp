/*
 * Records what the user has under way in the HUD's widgets and puts off their deletion
 * accordingly. A retired widget is hidden and queued; a single-shot timer then runs a sweep, which
 * hands the idle ones to Qt for deletion, keeps the busy ones and arms the timer again while some
 * wait. The end of a drag, a swipe or a menu arms it too. Everything shares one static state
 * without a lock.
 */
#include "Screens/ViewLife.h"

#include <QAbstractAnimation>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "Screens/TooltipView.h"

namespace brindlecove {

namespace {

// The QPointers turn null when their object is deleted, so this record keeps no widget alive and
// needs no notice of its going.
struct State {
    bool dragging = false;
    QPointer<QWidget> dragSource;
    QPointer<QWidget> swiping;
    QPointer<QMenu> menu;
    QPointer<QWidget> menuOwner;
    std::vector<QPointer<QWidget>> retired;
    QTimer* sweeper = nullptr;
};

State& state() {
    static State s;
    return s;
}

// How long a retired widget that is still busy waits before it is looked at again.
constexpr int kSweepMs = 100;

// A widget counts as within itself. Null on either side answers false, so a source that has been
// deleted holds nothing back.
bool within(const QWidget* outer, const QWidget* inner) {
    return outer && inner && (outer == inner || outer->isAncestorOf(inner));
}

void armSweeper() {
    State& s = state();
    if (!s.sweeper) {
        s.sweeper = new QTimer();
        s.sweeper->setSingleShot(true);
        s.sweeper->setInterval(kSweepMs);
        QObject::connect(s.sweeper, &QTimer::timeout, [] { ViewLife::sweep(); });
    }
    // A timer already running is left alone: restarting it at each call could put the sweep off
    // again and again.
    if (!s.retired.empty() && !s.sweeper->isActive()) s.sweeper->start();
}

}  // namespace

bool DragRun::running() { return state().dragging; }
QWidget* DragRun::source() { return state().dragging ? state().dragSource.data() : nullptr; }

void DragRun::begin(QWidget* source) {
    state().dragging = true;
    state().dragSource = source;
}

void DragRun::end() {
    state().dragging = false;
    state().dragSource = nullptr;
    armSweeper();
}

namespace ViewLife {

bool busy(const QWidget* widget) {
    if (!widget) return false;
    const State& s = state();
    if (s.dragging && within(widget, s.dragSource)) return true;
    if (within(widget, s.swiping)) return true;
    // Visibility is asked as well, because a closed menu still exists until its deferred deletion.
    if (s.menu && s.menu->isVisible() && within(widget, s.menuOwner)) return true;
    if (within(widget, QWidget::mouseGrabber())) return true;
    // Searches all descendants through the object tree, so an animation counts only when its
    // parent is the widget or something inside it.
    for (auto* animation : widget->findChildren<QAbstractAnimation*>()) {
        if (animation->state() == QAbstractAnimation::Running) return true;
    }
    for (auto* tip : widget->findChildren<TooltipFilter*>()) {
        if (tip->model().waiting() || tip->model().shown()) return true;
    }
    return false;
}

void retire(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    auto& retired = state().retired;
    if (std::find(retired.begin(), retired.end(), widget) == retired.end()) retired.emplace_back(widget);
    armSweeper();
}

int retiring() {
    auto& retired = state().retired;
    // Widgets deleted by other means, such as with their parent, leave null entries, which must
    // not be counted.
    retired.erase(std::remove(retired.begin(), retired.end(), nullptr), retired.end());
    return static_cast<int>(retired.size());
}

// Those still busy are gathered aside and replace the list at the end. With three entries, one
// null, one busy and one idle, the idle one is handed to deleteLater and the list keeps one.
void sweep() {
    auto& retired = state().retired;
    std::vector<QPointer<QWidget>> waiting;
    for (auto& w : retired) {
        if (!w) continue;
        if (busy(w)) {
            waiting.push_back(w);
            continue;
        }
        // A shown tooltip of the widget is withdrawn as it goes.
        w->deleteLater();
    }
    retired = std::move(waiting);
    armSweeper();
}

namespace {
QElapsedTimer& reorderAsked() {
    static QElapsedTimer asked;
    return asked;
}
}  // namespace

void askReorderMotion() { reorderAsked().start(); }

bool takeReorderMotion() {
    QElapsedTimer& asked = reorderAsked();
    if (!asked.isValid()) return false;
    // The request is spent whether fresh or not: taken 800 ms after the asking it answers true, at
    // 1200 ms false, and a second take is false either way.
    const bool fresh = asked.elapsed() <= 1000;
    asked.invalidate();
    return fresh;
}

void setSwiping(QWidget* row) {
    state().swiping = row;
    if (!row) armSweeper();
}

QWidget* swiping() { return state().swiping; }

QMenu* popUp(QWidget* owner, const std::function<void(QMenu&)>& fill, const QPoint& at) {
    // Deleted one way only: on a later turn once it hides (below).
    auto* menu = new QMenu();
    if (fill) fill(*menu);
    if (menu->isEmpty()) {
        // Deleted directly, since a menu that was never shown does not emit aboutToHide.
        delete menu;
        return nullptr;
    }
    State& s = state();
    // Recorded before the menu pops up, so its owner counts as busy from the moment it shows.
    s.menu = menu;
    s.menuOwner = owner;
    // Deleted once the event that closed it is over (a chosen action has been told by then).
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
        menu->deleteLater();
        armSweeper();
    });
    menu->popup(at);
    return menu;
}

QMenu* openMenu() {
    const State& s = state();
    return s.menu && s.menu->isVisible() ? s.menu.data() : nullptr;
}

}  // namespace ViewLife

}  // namespace brindlecove
