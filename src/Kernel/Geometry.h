#pragma once

namespace brindlecove {

// A width and a height in points.
struct Size {
    double width = 0;
    double height = 0;

    bool operator==(const Size&) const = default;
};

// A position in points.
struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

// An origin and a size in points. Which way y grows is the caller's
// convention: screen frames grow upward, frames inside a window downward.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    constexpr double minX() const noexcept { return x; }
    constexpr double maxX() const noexcept { return x + width; }
    constexpr double midX() const noexcept { return x + width / 2; }
    constexpr double minY() const noexcept { return y; }
    constexpr double maxY() const noexcept { return y + height; }
    constexpr double midY() const noexcept { return y + height / 2; }
    constexpr Point origin() const noexcept { return {x, y}; }
    constexpr Size size() const noexcept { return {width, height}; }

    bool operator==(const Rect&) const = default;
};

}  // namespace brindlecove
