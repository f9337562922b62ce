/*
 * Turns widgets into drag sources and drop targets through event filters that are children of the
 * widget they watch, so they go with it and callers keep no pointer. The source filter records
 * what is dragged in the shared drag state before the drag's loop starts. The drop filter's
 * handlers then build a short-lived drop object from that state for each event. The drag state and
 * the HUD are captured by reference and must outlive the widgets.
 */
#include "Screens/DragViews.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <memory>
#include <utility>

#include "Screens/ViewLife.h"

namespace brindlecove {

namespace {

void runQDrag(QWidget& source, QMimeData* payload) {
    // The drag belongs to the panel, which lives for the process, not to the
    // row: whatever happens to the row while the drag's loop runs, the drag
    // object stays until exec returns.
    QPointer<QDrag> drag = new QDrag(source.window());
    // The drag takes ownership of the payload, so nothing here deletes it.
    drag->setMimeData(payload);
    drag->exec(Qt::MoveAction);
    // The guarded pointer is null if the drag was already destroyed while its loop ran.
    if (drag) drag->deleteLater();
}

double yOf(const QDropEvent& e) {
    return e.position().y();
}

}  // namespace

// An empty run selects the standard QDrag; passing another one replaces the blocking loop.
DragSourceFilter::DragSourceFilter(QWidget* source, QString payload, std::function<void()> started, Run run)
    : QObject(source),
      source_(source),
      payload_(std::move(payload)),
      started_(std::move(started)),
      run_(run ? std::move(run) : Run(runQDrag)) {
    if (source) source->installEventFilter(this);
}

// Presses, releases and short moves are passed on, so the widget still handles its clicks. Only
// the move that starts a drag is consumed.
bool DragSourceFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != source_) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto& e = static_cast<const QMouseEvent&>(*event);
            if (e.button() == Qt::LeftButton) pressedAt_ = e.position().toPoint();
            break;
        }
        case QEvent::MouseMove: {
            const auto& e = static_cast<const QMouseEvent&>(*event);
            if (!pressedAt_ || !(e.buttons() & Qt::LeftButton)) break;
            // The distance is the horizontal plus the vertical offset: with a limit of 10, a press
            // at (10, 10) and a move to (16, 14) gives 6 + 4 = 10 and starts the drag.
            if ((e.position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance())
                break;
            // Forgetting the press first means one press starts at most one drag, even if more
            // moves arrive while the loop runs.
            pressedAt_.reset();
            // The filter and its source may only go once the drag is over
            // (see ViewLife): keep what the run needs on the stack.
            QPointer<QWidget> source = source_;
            Run run = run_;
            DragRun::begin(source);
            // This must come before the run, since drop handlers are called during its loop and
            // read the drag state, not the payload.
            if (started_) started_();
            auto* payload = new QMimeData;
            payload->setText(payload_);
            run(*source, payload);
            // The filter may be gone by now, so nothing after the run touches a member.
            DragRun::end();
            return true;
        }
        case QEvent::MouseButtonRelease:
            pressedAt_.reset();
            break;
        default:
            break;
    }
    return false;
}

DropFilter::DropFilter(QWidget* target, Handlers handlers)
    : QObject(target), target_(target), handlers_(std::move(handlers)) {
    if (target) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
}

bool DropFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target_) return false;
    // The height is read for each event, so a row that was resized during the drag is judged by
    // its present size.
    const double height = target_->height();
    switch (event->type()) {
        case QEvent::DragEnter: {
            auto& e = static_cast<QDragEnterEvent&>(*event);
            // Without text the event is left to the widget itself and no handler runs.
            if (!e.mimeData() || !e.mimeData()->hasText()) return false;
            e.setDropAction(Qt::MoveAction);
            e.accept();
            if (handlers_.enter) handlers_.enter(yOf(e), height);
            return true;
        }
        case QEvent::DragMove: {
            auto& e = static_cast<QDragMoveEvent&>(*event);
            if (!e.mimeData() || !e.mimeData()->hasText()) return false;
            e.setDropAction(Qt::MoveAction);
            e.accept();
            if (handlers_.update) handlers_.update(yOf(e), height);
            return true;
        }
        case QEvent::Drop: {
            auto& e = static_cast<QDropEvent&>(*event);
            if (!e.mimeData() || !e.mimeData()->hasText()) return false;
            e.setDropAction(Qt::MoveAction);
            e.accept();
            if (handlers_.drop) handlers_.drop();
            return true;
        }
        case QEvent::DragLeave:
            return true;  // leaving does nothing
        default:
            return false;
    }
}

void reorderable(QWidget* row, const std::string& id, DragState& drag, const HUD& hud,
                 DragSourceFilter::Run run) {
    // The id is copied into each closure, so the caller's string need not live on.
    new DragSourceFilter(
        row, QString::fromStdString(id), [&drag, id] { drag.setSession(id); }, std::move(run));
    DropFilter::Handlers h;
    // A reorder moves the list's rows with the reorder animation.
    h.enter = [&drag, &hud, id](double y, double height) {
        ViewLife::askReorderMotion();
        SessionDrop{id, height, drag, hud}.enter(y);
    };
    h.update = [&drag, &hud, id](double y, double height) {
        ViewLife::askReorderMotion();
        SessionDrop{id, height, drag, hud}.update(y);
    };
    // A drop handler receives neither position nor height, so 0 is passed for the height.
    h.drop = [&drag, &hud, id] { SessionDrop{id, 0, drag, hud}.drop(); };
    new DropFilter(row, std::move(h));
}

void projectDropTarget(QWidget* header, const std::string& name, bool draggable, DragState& drag,
                       const HUD& hud, DragSourceFilter::Run run) {
    if (draggable) {
        new DragSourceFilter(
            header, QString::fromStdString(name), [&drag, name] { drag.setProject(name); }, std::move(run));
    }
    DropFilter::Handlers h;
    h.enter = [&drag, &hud, name](double, double) {
        // Reorder motion is requested only while a group is dragged; a session dragged over the
        // header still reaches the drop object, but without that request.
        if (drag.project()) ViewLife::askReorderMotion();
        ProjectDrop{name, drag, hud}.enter();
    };
    h.drop = [&drag, &hud, name] { ProjectDrop{name, drag, hud}.drop(); };
    new DropFilter(header, std::move(h));
}

void slotDropTarget(QWidget* slot, DragState& drag, const HUD& hud) {
    DropFilter::Handlers h;
    // Enter and move have no handlers here, yet the filter still accepts them, which Qt requires
    // before it delivers a drop.
    h.drop = [&drag, &hud] { SlotDrop{drag, hud}.drop(); };
    new DropFilter(slot, std::move(h));
}

void paintSlot(QPainter& painter, const QRectF& rect, const QColor& accent) {
    constexpr double kRadius = 6;
    constexpr double kLine = 1.5;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = accent;
    fill.setAlphaF(0.08f);
    QPainterPath shape;
    shape.addRoundedRect(rect, kRadius, kRadius);
    painter.fillPath(shape, fill);
    QColor line = accent;
    line.setAlphaF(0.8f);
    // In line widths the pattern is 5 / 1.5, about 3.33, on and 3 / 1.5 = 2 off, so changing the
    // line's width keeps the dashes' length.
    QPen pen(line, kLine);
    // Dashes of 5 on and 3 off, in points (Qt counts them in line widths).
    pen.setDashPattern({5 / kLine, 3 / kLine});
    painter.setPen(pen);
    // A stroke is centred on its path, so half its width, 0.75, is taken off each side to keep it
    // inside the rectangle: 100 by 40 is outlined at 98.5 by 38.5.
    const double inset = kLine / 2;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), kRadius, kRadius);
    painter.restore();
}

}  // namespace brindlecove
