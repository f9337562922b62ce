/*
 * Works out the panel's sizes without keeping state: the mode turns the room below the panel into
 * a list sizing, which then yields the list's height, while the free functions settle width, tab
 * room and the frame on the screen.
 */
#include "WindowFeature/PanelGeometry.h"

#include <algorithm>

#include "Kernel/Config.h"

namespace brindlecove {

std::optional<double> ListSizing::listHeight(double natural, double header) const {
    if (const auto* s = std::get_if<ScrollsWithin>(&value_)) {
        // With ceiling 500 and header 40, the chrome of 10 leaves 450: a natural height of 600
        // becomes 450, one of 200 stays. A header taller than the ceiling gives 0, not a negative
        // height.
        return std::max(0.0, std::min(natural, s->ceiling - header - PanelGeometry::listChrome));
    }
    return std::nullopt;
}

bool PanelMode::showsList() const noexcept {
    return !minimized();
}

std::string_view PanelMode::toggleIcon() const noexcept {
    return minimized() ? "chevron.down" : "minus";
}

std::string_view PanelMode::toggleLabel() const noexcept {
    return minimized() ? "Expand" : "Minimize";
}

ListSizing PanelMode::sizing(std::optional<double> ceiling) const {
    if (minimized() || !ceiling) return FitsContent{};
    return ScrollsWithin{*ceiling};
}

namespace PanelGeometry {

double width(std::optional<double> chosen, double textScale) {
    return chosen ? *chosen : Config::Panel::width * textScale;
}

double clamped(double dragged) {
    if (dragged <= Config::Panel::Resize::minWidth) return Config::Panel::Resize::minWidth;
    if (dragged > Config::Panel::Resize::maxWidth) return Config::Panel::Resize::maxWidth;
    return dragged;
}

double tabRoom(double width, double textScale, int buttons, double taken) {
    // Width 300 at scale 1 with four buttons and nothing taken leaves 300 - 8 - 16 - 104 - 4 =
    // 168.
    return width - 2 * outerPadding - 2 * headerPadding - buttons * (button * textScale + headerSpacing) -
           minGap - taken;
}

Rect pinnedTopRight(const Rect& frame, const Size& fit, const std::optional<Rect>& screen) {
    const double w = std::max(fit.width, Config::Panel::minSize.width);
    const double h = std::max(fit.height, Config::Panel::minSize.height);
    // With y upwards, maxY is the top edge, so a taller panel grows downwards.
    double x = frame.maxX() - w;
    double y = frame.maxY() - h;
    if (screen) {
        // The second of each pair wins: a panel larger than the screen keeps
        // to its right and top edges.
        x = std::max(x, screen->minX());
        x = std::min(x, screen->maxX() - w);
        y = std::max(y, screen->minY());
        y = std::min(y, screen->maxY() - h);
    }
    return {x, y, w, h};
}

}  // namespace PanelGeometry
}  // namespace brindlecove
