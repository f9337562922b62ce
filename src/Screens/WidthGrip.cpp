#include "Screens/WidthGrip.h"

#include <QMouseEvent>
#include <QPainter>

namespace brindlecove {

WidthGrip::WidthGrip(QWidget* parent, std::function<double()> width, std::function<void(double)> drag,
                     std::function<void(double)> end, ResizePanel resize, Qt::Edge edge)
    : QWidget(parent),
      width_(std::move(width)),
      drag_(std::move(drag)),
      end_(std::move(end)),
      resize_(std::move(resize)),
      edge_(edge) {
    setObjectName(edge == Qt::LeftEdge ? "widthGrip" : "edgeGrip");
    setCursor(Qt::SizeHorCursor);
    setFocusPolicy(Qt::NoFocus);
}

void WidthGrip::paintEvent(QPaintEvent*) {
    // All but invisible, yet it takes the mouse.
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 3));
}

void WidthGrip::mousePressEvent(QMouseEvent* e) {
    // Never lets the press through to what would move the panel.
    e->accept();
    if (e->button() != Qt::LeftButton) return;
    // The window system resizes the panel while the button is held, and tells
    // the panel each new size; the grip sees nothing more of this press.
    if (resize_ && resize_(edge_)) return;
    if (!width_) return;
    rule_.press(e->globalPosition().x(), width_());
}

void WidthGrip::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    if (const auto w = rule_.dragged(e->globalPosition().x()); w && drag_) drag_(*w);
}

void WidthGrip::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton) return;
    if (const auto w = rule_.released(); w && end_) end_(*w);
}

}  // namespace brindlecove
