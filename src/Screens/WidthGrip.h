#pragma once

// A grip over one of the panel's side edges, in Qt: a press starts the window
// system's resize of the panel from that edge; where it cannot, dragging the
// left grip changes the width through the content view's grip calls.

#include <QWidget>
#include <functional>

#include "ScreensModel/GrabRules.h"

namespace brindlecove {

// Starts the window system's own resize of the panel from an edge under the held pointer; false when it
// cannot.
using ResizePanel = std::function<bool(Qt::Edge edge)>;

class WidthGrip : public QWidget {
    Q_OBJECT
public:
    // Without `width`, the grip only starts the window system's resize.
    WidthGrip(QWidget* parent, std::function<double()> width, std::function<void(double)> drag,
              std::function<void(double)> end, ResizePanel resize = {}, Qt::Edge edge = Qt::LeftEdge);

    Qt::Edge edge() const noexcept { return edge_; }

    bool dragging() const noexcept { return rule_.dragging(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<double()> width_;
    std::function<void(double)> drag_;
    std::function<void(double)> end_;
    ResizePanel resize_;
    Qt::Edge edge_;
    WidthGripRule rule_;
};

}  // namespace brindlecove
