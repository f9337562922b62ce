/*
 * Paints the lantern in proportion to one side length, so every measure is a fraction of `size_`.
 * The lit flag picks the tone, the flame's size, the opacity and whether there is a glow; both
 * values are set at construction, and each paint derives the rest from them.
 */
#include "Screens/Lantern.h"

#include "Screens/CompanionShapes.h"

#include <QPainter>
#include <QPainterPath>

namespace brindlecove {

namespace CompanionInk {

QColor srgb(double r, double g, double b, double a) {
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                            static_cast<float>(a));
}

QColor withAlpha(QColor c, double a) {
    c.setAlphaF(static_cast<float>(a));
    return c;
}

}  // namespace CompanionInk

using CompanionInk::srgb;
using CompanionInk::withAlpha;

namespace {

// Joins the shape's corners into a closed outline. The first corner is read unchecked, so the
// shape must have at least one.
QPainterPath lanternPath(const QRectF& r) {
    const auto pts = CompanionShapes::lantern(r);
    QPainterPath path(pts[0]);
    for (std::size_t i = 1; i < pts.size(); ++i) path.lineTo(pts[i]);
    path.closeSubpath();
    return path;
}

}  // namespace

QColor Lantern::amber() {
    return srgb(0.96, 0.71, 0.27);
}

QColor Lantern::resting() {
    return srgb(0.79, 0.64, 0.37);
}

Lantern::Lantern(bool lit, double size, QWidget* parent) : QWidget(parent), lit_(lit), size_(size) {
    setFixedSize(sizeHint());
    setAccessibleName(lit ? QStringLiteral("The companion, speaking") : QStringLiteral("The companion"));
    setAttribute(Qt::WA_TranslucentBackground);
}

double Lantern::flame() const noexcept {
    return (lit_ ? 0.27 : 0.2) * size_;
}

QSize Lantern::sizeHint() const {
    // Adding a half before the cast rounds to the nearest pixel: 17.6 gives 18, where the cast
    // alone would give 17.
    const int side = static_cast<int>(size_ + 0.5);
    return {side, side};
}

void Lantern::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity());
    const QRectF square(0, 0, size_, size_);
    const QPointF centre = square.center();
    const QColor tone = lit_ ? amber() : resting();
    if (lit_) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(amber(), 0.16));
        // The glow comes first so that the body covers its middle. At size 100 it is 95 across,
        // the outline below about 5.6 thick, and the flame 27 across, centred at height 48.
        const double d = 0.95 * size_;
        p.drawEllipse(centre, d / 2, d / 2);
    }
    const QPainterPath body = lanternPath(square);
    p.fillPath(body, srgb(0.15, 0.14, 0.12));
    p.setPen(QPen(tone, size_ / 18, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(tone);
    const double f = flame();
    p.drawEllipse(QPointF(centre.x(), centre.y() - 0.02 * size_), f / 2, f / 2);
}

}  // namespace brindlecove
