#pragma once

// The companion's drawn shapes, as points in a rectangle (y downwards).

#include <QPointF>
#include <QRectF>
#include <array>

namespace brindlecove {

namespace CompanionShapes {
// The lantern's hexagon in a rectangle (y downwards).
std::array<QPointF, 6> lantern(const QRectF& r);
// The pointer's elbow: level at the bubble's middle next to the lantern, level
// at the tip's height (`rise` above the middle) next to the dot.
std::array<QPointF, 4> elbow(const QRectF& r, double rise, bool pointsRight);
}  // namespace CompanionShapes

}  // namespace brindlecove
