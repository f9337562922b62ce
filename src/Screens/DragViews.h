#pragma once

// Drag and drop in the place list with Qt, as event filters installable on any
// widget: a row or a group header becomes a drag source (a plain-text drag
// holding the session id or the group name) and a drop target whose enter,
// move and drop events go to the drop handlers of `DragState`. The payload
// is never read: `DragState` carries what is dragged.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "ScreensModel/DragState.h"

class QMimeData;
class QPainter;

namespace brindlecove {

// Starts a plain-text drag once the pointer, pressed on the widget, has moved
// the toolkit's drag distance.
class DragSourceFilter : public QObject {
    Q_OBJECT
public:
    // Runs the drag; the standard one runs a QDrag with a move action.
    using Run = std::function<void(QWidget& source, QMimeData* payload)>;

    DragSourceFilter(QWidget* source, QString payload, std::function<void()> started, Run run = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> source_;
    QString payload_;
    std::function<void()> started_;
    Run run_;
    std::optional<QPoint> pressedAt_;
};

// Takes drops of plain text on a widget and tells the handlers.
class DropFilter : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void(double y, double height)> enter;   // the pointer came in
        std::function<void(double y, double height)> update;  // it moved over the widget
        std::function<void()> drop;
    };

    DropFilter(QWidget* target, Handlers handlers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> target_;
    Handlers handlers_;
};

// A session row: dragged as its id, and a target that reorders the dragged
// session around it (`SessionDrop`, with the row's height as it is now).
void reorderable(QWidget* row, const std::string& id, DragState& drag, const HUD& hud,
                 DragSourceFilter::Run run = {});
// A group header (the empty name: the ungrouped sessions' header): a target
// (`ProjectDrop`) and, when `draggable`, dragged as the group's name.
void projectDropTarget(QWidget* header, const std::string& name, bool draggable, DragState& drag,
                       const HUD& hud, DragSourceFilter::Run run = {});
// The dragged row's own place (`SlotDrop`).
void slotDropTarget(QWidget* slot, DragState& drag, const HUD& hud);

// The empty place of the dragged row: a faint accent fill and a dashed accent outline.
void paintSlot(QPainter& painter, const QRectF& rect, const QColor& accent);

}  // namespace brindlecove
