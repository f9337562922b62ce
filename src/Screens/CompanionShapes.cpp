/*
 * Turns a rectangle into the corner points of the companion's outlines, scaled to its size and
 * leaving the drawing to the caller.
 */
#include "Screens/CompanionShapes.h"

namespace brindlecove {

namespace CompanionShapes {

std::array<QPointF, 6> lantern(const QRectF& r) {
    const double w = r.width(), h = r.height(), x = r.x(), y = r.y();
    return {QPointF(x + 0.5 * w, y + 0.1 * h),   QPointF(x + 0.81 * w, y + 0.28 * h),
            QPointF(x + 0.81 * w, y + 0.63 * h), QPointF(x + 0.5 * w, y + 0.9 * h),
            QPointF(x + 0.19 * w, y + 0.63 * h), QPointF(x + 0.19 * w, y + 0.28 * h)};
}

// For a 30 by 7 rectangle at (0, 10) with rise 5, pointing right: (0, 13.5), (9, 13.5), (21, 8.5),
// (30, 8.5). A negative rise bends it downwards.
std::array<QPointF, 4> elbow(const QRectF& r, double rise, bool pointsRight) {
    const double mid = r.center().y();
    const double tip = mid - rise;
    const double a = r.left() + 0.3 * r.width();
    const double b = r.left() + 0.7 * r.width();
    if (pointsRight)
        return {QPointF(r.left(), mid), QPointF(a, mid), QPointF(b, tip), QPointF(r.right(), tip)};
    return {QPointF(r.left(), tip), QPointF(a, tip), QPointF(b, mid), QPointF(r.right(), mid)};
}

}  // namespace CompanionShapes

}  // namespace brindlecove
