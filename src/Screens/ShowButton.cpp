/*
 * Paints a highlight-coloured disc with an eye symbol on it as a button, and runs the callback
 * given at construction on a click, skipping an empty one.
 */
#include "Screens/ShowButton.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "Screens/ViewStyle.h"

namespace brindlecove {

ShowButton::ShowButton(double size, std::function<void()> show, QWidget* parent)
    : QAbstractButton(parent), size_(size) {
    setFocusPolicy(Qt::NoFocus);
    setToolTip("Show the HUD");
    setFixedSize(sizeHint());
    // A soft shadow all round (no offset), drawn in the room its window leaves around the circle.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 84));  // black at 0.33
    shadow->setBlurRadius(2);
    shadow->setOffset(0, 0);
    setGraphicsEffect(shadow);
    connect(this, &QAbstractButton::clicked, this, [show = std::move(show)] {
        if (show) show();
    });
}

QSize ShowButton::sizeHint() const {
    // Rounded up so that a fractional size is not clipped: 22.5 gives a widget 23 wide, and the
    // circle is still painted at 22.5.
    const int s = static_cast<int>(std::ceil(size_));
    return {s, s};
}

bool ShowButton::hitButton(const QPoint& pos) const {
    // Clicks count within the circle, not the square: at size 20 the corner (0, 0) is about 14.1
    // from the centre, beyond the radius of 10.
    const double r = size_ / 2;
    return std::hypot(pos.x() - r, pos.y() - r) <= r;
}

void ShowButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::Highlight));
    p.drawEllipse(QRectF(0, 0, size_, size_));
    p.setPen(Qt::white);
    p.setFont(ViewStyle::font(0.5 * size_, QFont::Bold));
    p.drawText(QRectF(0, 0, size_, size_), Qt::AlignCenter, ViewStyle::symbol("eye.fill"));
}

}  // namespace brindlecove
