#pragma once

// When a press and a release on a row make a row click, apart from any
// toolkit: a single press without Control inside the row's visible part arms
// it; the release fires when it lies less than 4 points from the press,
// inside the visible part, and not on a control that marks itself as not a
// row click. Every release disarms.

#include <cmath>
#include <functional>
#include <optional>

#include "Kernel/Geometry.h"

namespace brindlecove {

class ClickRule {
public:
    static constexpr double slop = 4;

    // A left press at `at` (window coordinates).
    void down(int clickCount, bool control, Point at, bool inside) {
        pressed_ = clickCount == 1 && !control && inside ? std::optional<Point>(at) : std::nullopt;
    }
    // A left release; true when the row's action runs. `covered` is asked last.
    bool up(Point at, bool inside, const std::function<bool()>& covered) {
        if (!pressed_) return false;
        const Point from = *pressed_;
        pressed_.reset();
        if (std::hypot(at.x - from.x, at.y - from.y) >= slop) return false;
        if (!inside) return false;
        return !covered || !covered();
    }
    bool armed() const noexcept { return pressed_.has_value(); }

private:
    std::optional<Point> pressed_;
};

}  // namespace brindlecove
