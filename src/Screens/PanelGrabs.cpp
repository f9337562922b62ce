/*
 * Turns mouse events on headers and tabs into panel moves, clicks and context menus. Event filters
 * pass presses, moves and releases to a rule object, which decides, and carry out its answer:
 * start a move, run a callback or let the event through. Where a move falls to the program itself,
 * one small helper drags the window along. Later events of a press depend on state set at the
 * press, so each new press first clears what the last one left.
 */
#include "Screens/PanelGrabs.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <utility>

#include "Screens/TabLabel.h"

namespace brindlecove {

namespace {

Point pointOf(QPointF p) { return Point{p.x(), p.y()}; }

bool controlHeld(const QMouseEvent& e) { return e.modifiers() & Qt::ControlModifier; }

// A press, double click, move or release; none for any other event.
QMouseEvent* buttonEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: return static_cast<QMouseEvent*>(event);
        default: return nullptr;
    }
}

bool isPress(QEvent::Type t) { return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick; }

}  // namespace

// Clears the window first, so that after a system move has started `follow` finds nothing to move
// and the two do not both drag the panel.
void PanelFollow::begin(QWidget* area, QPointF pressGlobal, const MovePanel& move) {
    window_.clear();
    if (move && move()) return;
    if (!area) return;
    window_ = area->window();
    from_ = pressGlobal;
    origin_ = window_->pos();
}

void PanelFollow::follow(QPointF global) {
    // Works from the whole distance since the press, so rounding does not add up over many moves.
    // With the press at (100, 50), the window at (10, 20) and the pointer now at (130, 45), the
    // window goes to (40, 15).
    if (window_) window_->move(origin_ + (global - from_).toPoint());
}

// ---- DragArea

DragArea::DragArea(QWidget* area, std::function<void()> onDoubleClick, MovePanel move)
    : QObject(area), area_(area), onDoubleClick_(std::move(onDoubleClick)), move_(std::move(move)) {
    if (area) area->installEventFilter(this);
}

bool DragArea::eventFilter(QObject* watched, QEvent* event) {
    auto* e = watched == area_ ? buttonEvent(event) : nullptr;
    if (!e) return false;
    const QEvent::Type type = event->type();
    if (isPress(type)) {
        // Ends a follow still running from an earlier press whose release did not arrive here.
        follow_.end();
        const int clicks = type == QEvent::MouseButtonDblClick ? 2 : 1;
        switch (rule_.press(e->button() == Qt::LeftButton, clicks, controlHeld(*e), pointOf(e->globalPosition()))) {
            case AreaGrab::Press::pass: return false;
            case AreaGrab::Press::doubleClick:
                // Answering false hands the double click on to the area's own handling.
                if (!onDoubleClick_) return false;
                onDoubleClick_();
                return true;
            case AreaGrab::Press::armed: e->accept(); return true;
        }
        return false;
    }
    if (type == QEvent::MouseMove) {
        if (!(e->buttons() & Qt::LeftButton) || !rule_.pressedAt()) return false;
        if (rule_.moved()) {
            const Point at = *rule_.pressedAt();
            // The follow starts from the press point, not from the pointer's present place, so the
            // distance covered before the move began is made up at once.
            follow_.begin(area_, QPointF(at.x, at.y), move_);
        }
        follow_.follow(e->globalPosition());
        return true;
    }
    // A release.
    if (e->button() != Qt::LeftButton) return false;
    // Read before `released()`, because it describes the press that is ending. The release is kept
    // from the area only when its press was taken here.
    const bool mine = rule_.pressedAt().has_value();
    rule_.released();
    follow_.end();
    return mine;
}

// ---- TabGrab

TabGrab::TabGrab(QWidget* tab, std::function<void()> onClick, Scheduler& scheduler, MovePanel move)
    : QObject(tab),
      tab_(tab),
      onClick_(std::move(onClick)),
      scheduler_(scheduler),
      move_(std::move(move)) {
    if (tab) tab->installEventFilter(this);
}

TabGrab::~TabGrab() = default;

bool TabGrab::eventFilter(QObject* watched, QEvent* event) {
    auto* e = watched == tab_ ? buttonEvent(event) : nullptr;
    if (!e) return false;
    const QEvent::Type type = event->type();
    if (isPress(type)) {
        follow_.end();
        moving_ = false;
        // Outdates the waits of earlier presses. If press 1 starts a wait and press 2 follows
        // before it runs out, that wait comes back with 1, finds 2 and does nothing.
        ++generation_;
        menuPress_ = false;
        const bool control = controlHeld(*e);
        if (!rule_.press(e->button() == Qt::LeftButton, control, pointOf(e->globalPosition()))) {
            // A Control click is the tab's context menu, as a right click is.
            if (e->button() == Qt::LeftButton && control) {
                QContextMenuEvent menu(QContextMenuEvent::Mouse, e->position().toPoint(),
                                       e->globalPosition().toPoint(), e->modifiers());
                // Set before the event is sent, so that a release arriving while the menu is being
                // handled is already known to belong to it.
                menuPress_ = true;
                QCoreApplication::sendEvent(tab_, &menu);
                return true;
            }
            return false;
        }
        pressGlobal_ = e->globalPosition();
        // The scheduled call can outlast the tab and this grab, so it holds a weak reference and
        // does nothing once the grab is gone.
        auto weak = life_.weak();
        const std::uint64_t generation = generation_;
        scheduler_.after(TabGrabRule::wait, [weak, generation] {
            if (auto* self = weak.get()) self->expire(generation);
        });
        e->accept();
        return true;
    }
    if (type == QEvent::MouseMove) {
        if (!(e->buttons() & Qt::LeftButton)) return false;
        // This may start the move at once; the same event then goes on to `follow` below. While
        // the rule still waits, the event is swallowed, and after that only a running move takes
        // it.
        if (rule_.waiting()) act(rule_.moved(pointOf(e->globalPosition())));
        if (!moving_) return rule_.waiting();
        follow_.follow(e->globalPosition());
        return true;
    }
    // A release.
    if (e->button() != Qt::LeftButton) return false;
    // The release of a Control click is no click of the tab's own either.
    const bool mine = rule_.waiting() || moving_ || menuPress_;
    menuPress_ = false;
    act(rule_.released());
    moving_ = false;
    follow_.end();
    return mine;
}

void TabGrab::expire(std::uint64_t generation) {
    if (generation != generation_) return;
    // A timer brings no mouse event, so the button's present state is asked of the application.
    act(rule_.expired(QGuiApplication::mouseButtons() & Qt::LeftButton));
}

void TabGrab::act(TabGrabRule::Outcome outcome) {
    switch (outcome) {
        case TabGrabRule::Outcome::none: break;
        case TabGrabRule::Outcome::click:
            if (onClick_) onClick_();
            break;
        case TabGrabRule::Outcome::move:
            moving_ = true;
            // The position saved at the press is used because a move can also start when the wait
            // runs out, with no event to read a position from.
            follow_.begin(tab_, pressGlobal_, move_);
            break;
    }
}

// ---- the hooks

void installPanelGrabs(HUDEnvironment& env, Scheduler& scheduler, MovePanel move, ResizePanel resize) {
    env.hooks.movesPanel = [&scheduler, move](QWidget* area) {
        if (!area) return;
        if (auto* tab = qobject_cast<TabLabel*>(area)) {
            // The tab's handler is looked up at the click, so one assigned after this hook ran is
            // still used.
            QPointer<TabLabel> guard(tab);
            new TabGrab(
                tab,
                [guard] {
                    if (guard && guard->clicked) guard->clicked();
                },
                scheduler, move);
            return;
        }
        new DragArea(area, {}, move);
    };
    env.hooks.widthGrip = [resize](QWidget* parent, std::function<double()> width, std::function<void(double)> drag,
                                   std::function<void(double)> end) -> QWidget* {
        return new WidthGrip(parent, std::move(width), std::move(drag), std::move(end), resize, Qt::LeftEdge);
    };
    // The right edge has no width callbacks to fall back on, so without `resize` its hook is left
    // as it was.
    if (resize) {
        env.hooks.edgeGrip = [resize](QWidget* parent) -> QWidget* {
            return new WidthGrip(parent, {}, {}, {}, resize, Qt::RightEdge);
        };
    }
}

}  // namespace brindlecove
