/*
 * Stateless geometry and visibility rules. The row and header placements turn the HUD's downward y
 * into the screen's upward y by subtracting from the panel's top edge, and the resulting frames
 * are in the coordinates that spread works in.
 */
#include "WindowFeature/CompanionLayout.h"

#include <cmath>
#include <limits>

namespace brindlecove::CompanionLayout {

bool speaksOf(const Snapshot& snapshot, const std::string& session, double since) {
    const SessionRecord* record = snapshot[session];
    if (!record) return false;
    const Live* live = record->life.live();
    return live && live->state == "done" && live->unread && live->since == since;
}

bool homeShows(std::size_t shown, std::size_t more) {
    return shown == 0 || more > 0;
}

bool pointsRight(const Rect& panel, double screenMinX) {
    // With the screen starting at 0, the panel must start beyond 230 + 80 = 310; at exactly 310
    // the answer is false.
    return screenMinX < panel.minX() - bubbleWidth - sideMargin;
}

std::optional<Rect> row(const std::optional<Rect>& frame, const std::optional<PlaceID>& place,
                        const std::string& showing, double panelHeight) {
    if (!place || place->rawValue != showing || !frame) return std::nullopt;
    const Rect& f = *frame;
    if (!std::isfinite(f.minY()) || !std::isfinite(f.maxY()) || !std::isfinite(f.minX()) ||
        !std::isfinite(f.maxX())) {
        return std::nullopt;
    }
    if (!(f.minY() >= 0) || f.maxY() > panelHeight) return std::nullopt;
    return f;
}

std::string label(const std::string& title, const std::optional<std::string>& placeTitle) {
    if (!placeTitle) return title;
    return title + " \u00B7 on the " + *placeTitle;
}

Rect atRow(const Rect& row, const Size& size, const Rect& panel, bool pointsRight) {
    // With the panel at x 1000, a row at 0 and a width of 230, a bubble on the left starts at 774
    // and ends at 1004, 4 into the row.
    const double x =
        pointsRight ? panel.minX() + row.minX() + overlap - size.width : panel.minX() + row.maxX() - overlap;
    const double y = panel.maxY() - row.midY() - size.height / 2;
    return {x, y, size.width, size.height};
}

Rect atHeader(const Rect& eye, const Size& size, const Rect& panel, bool pointsRight) {
    // An eye button centred at depth 10 is treated as if at 18, which keeps the bubble from
    // sitting too high.
    const double centre = eye.midY() <= headerFloor ? panel.maxY() - headerFloor : panel.maxY() - eye.midY();
    const double x = pointsRight ? panel.minX() + overlap - size.width : panel.maxX() - overlap;
    return {x, centre - size.height / 2, size.width, size.height};
}

// Two rects of height 40 at y 100 and 90 overlap, so the second drops to 60. The pushes are 0 and
// 30, so both rise by the mean 15, to 115 and 75. Rects that merely touch start a new cluster.
std::vector<Rect> spread(const std::vector<Rect>& rects) {
    std::vector<Rect> out;
    out.reserve(rects.size());
    std::size_t start = 0;
    // Raises the cluster [s, e) by its mean push, never into the rect above it.
    auto settle = [&](std::size_t s, std::size_t e) {
        if (e - s < 2) return;
        double pushes = 0;
        for (std::size_t i = s; i < e; ++i) pushes += rects[i].midY() - out[i].midY();
        const double mean = pushes / static_cast<double>(e - s);
        // Clusters settle from the top down, so the rect above already has its final place when
        // this gap is measured.
        const double room = s == 0 ? std::numeric_limits<double>::max() : out[s - 1].minY() - out[s].maxY();
        const double up = std::min(mean, room);
        for (std::size_t i = s; i < e; ++i) out[i].y += up;
    };
    for (std::size_t i = 0; i < rects.size(); ++i) {
        Rect r = rects[i];
        if (i > 0) {
            const Rect& previous = out.back();
            if (r.maxY() > previous.minY()) {
                r.y = previous.minY() - r.height;
            } else {
                settle(start, i);
                start = i;
            }
        }
        out.push_back(r);
    }
    settle(start, out.size());
    return out;
}

double lift(double rise, double height) {
    // For a height of 40, a rise of 30 or -30 needs 30 - 20 + 6 = 16, while a rise of 10 fits
    // inside the bubble and gives 0.
    return std::max(0.0, std::abs(rise) - height / 2 + pointerMargin);
}

}  // namespace brindlecove::CompanionLayout
