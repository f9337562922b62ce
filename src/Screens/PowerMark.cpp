#include "Screens/PowerMark.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Screens/ViewStyle.h"

namespace brindlecove {

namespace {
// The symbol's height relative to its font size.
constexpr double kPowerHeight = 0.9;
}  // namespace

PowerMark::PowerMark(double k, QWidget* parent) : QWidget(parent), k_(k) {
    setScale(k);
}

void PowerMark::setScale(double k) {
    k_ = k;
    const int h = std::max(8, static_cast<int>(std::ceil(9 * k_ * kPowerHeight)) + 2);
    setFixedSize(16, h);
    update();
}

int PowerMark::overhang() const {
    return (height() - 8) / 2;
}

void PowerMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double size = 9 * k_ * kPowerHeight;
    const double line = std::max(1.2, 9 * k_ * 0.16);  // the bold weight's stroke
    const QRectF ring(8 - size / 2 + line / 2, height() / 2.0 - size / 2 + line / 2, size - line,
                      size - line);
    QPen pen(ViewStyle::secondary(this), line, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Angles in sixteenths of a degree, counter-clockwise from three o'clock: leave 60° open at the top.
    p.drawArc(ring, (90 + 30) * 16, (360 - 60) * 16);
    p.drawLine(QPointF(8, ring.top() - line / 2), QPointF(8, ring.center().y()));
}

}  // namespace brindlecove
