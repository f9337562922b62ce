#pragma once

// The panel's layout numbers and decisions, shared by the window model, the
// HUD's views and the panel controller: the panel mode, the rule for the
// list's height, and the layout constants with their frame rules. Sizes are
// points at text scale 1 unless a rule takes the scale.

#include <optional>
#include <string_view>
#include <variant>

#include "Kernel/Geometry.h"

namespace brindlecove {

// No fixed height: the list takes its natural height and does not scroll.
struct FitsContent {
    bool operator==(const FitsContent&) const = default;
};

// The list scrolls within what is left of the ceiling under the header.
struct ScrollsWithin {
    double ceiling = 0;
    bool operator==(const ScrollsWithin&) const = default;
};

// How tall the place list may be.
class ListSizing {
public:
    ListSizing(FitsContent s = {}) : value_(s) {}  // NOLINT(implicit)
    ListSizing(ScrollsWithin s) : value_(s) {}     // NOLINT(implicit)

    // The fixed height for the scrolling list, or none for its natural height.
    std::optional<double> listHeight(double natural, double header) const;

    const std::variant<FitsContent, ScrollsWithin>& value() const noexcept { return value_; }
    bool operator==(const ListSizing&) const = default;

private:
    std::variant<FitsContent, ScrollsWithin> value_;
};

// The open panel: header and list.
struct Expanded {
    bool operator==(const Expanded&) const = default;
};

// The stub: the header only.
struct Minimized {
    bool operator==(const Minimized&) const = default;
};

class PanelMode {
public:
    PanelMode(Expanded m = {}) : value_(m) {}  // NOLINT(implicit)
    PanelMode(Minimized m) : value_(m) {}      // NOLINT(implicit)

    bool showsList() const noexcept;
    // System-symbol name of the header button that switches the mode.
    std::string_view toggleIcon() const noexcept;
    // The hint of that button.
    std::string_view toggleLabel() const noexcept;
    // How tall the list may be, given the room below the panel's top edge.
    ListSizing sizing(std::optional<double> ceiling) const;

    bool minimized() const noexcept { return std::holds_alternative<Minimized>(value_); }
    bool operator==(const PanelMode&) const = default;

private:
    std::variant<Expanded, Minimized> value_;
};

namespace PanelGeometry {

inline constexpr double outerPadding = 4;   // around the whole HUD content
inline constexpr double headerPadding = 8;  // horizontal, inside the header, each side
inline constexpr double headerSpacing = 6;  // between header buttons, and between tabs
inline constexpr double button = 20;        // side of a header button, times the text scale
inline constexpr double minGap = 4;         // least gap between the tabs and the buttons
inline constexpr double listSpacing = 2;    // between the header and the list
inline constexpr double gripOutside = 6;    // edge grip outside the content
inline constexpr double gripInside = 4;     // edge grip over the content
inline constexpr double listChrome = outerPadding * 2 + listSpacing;

// The chosen width when there is one, else the default width times k.
double width(std::optional<double> chosen, double textScale);
// A dragged width limited to 260...900.
double clamped(double dragged);
// What the header leaves for its tabs; may be negative.
double tabRoom(double width, double textScale, int buttons, double taken);
// The new panel frame that keeps the top-right corner in place for content of
// size `fit`, kept on the screen's visible frame when there is one. Screen
// coordinates, y upwards.
Rect pinnedTopRight(const Rect& frame, const Size& fit, const std::optional<Rect>& screen);

}  // namespace PanelGeometry

// The factor k by which the HUD's fonts and most of its sizes are multiplied,
// handed down the view tree from the HUD content view; views outside it read
// the standard value.
struct TextScale {
    static constexpr double standard = 1.0;
    double k = standard;

    // A size written "n k" in the layouts: n times k points.
    constexpr double operator()(double n) const noexcept { return n * k; }
    // The point size of the body text at scale `k`: tab titles, row subtitles, group and
    // project names, the hints and the offers.
    static constexpr double body(double k) noexcept { return 13 * k; }
    bool operator==(const TextScale&) const = default;
};

}  // namespace brindlecove
