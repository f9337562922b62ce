#pragma once

// Where and when the companion's notices appear: pure rules that the companion
// controller calls on every update and carries out with windows.
//
// Two coordinate systems meet here. Window frames (the panel, the bubbles, the
// rects given to `spread`) are screen rectangles, y upwards. Row frames and
// the eye button's frame are the HUD's own, as the window model reports them:
// origin at the top left of the panel's content, y downwards.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Snapshot.h"
#include "Kernel/Geometry.h"
#include "Kernel/PlaceID.h"

namespace brindlecove::CompanionLayout {

inline constexpr double bubbleWidth = 230;  // the speech bubble's width
inline constexpr double sideMargin = 80;    // room kept beyond a bubble left of the HUD
inline constexpr double overlap = 4;        // how far a bubble reaches into the row
inline constexpr double headerFloor = 18;   // least depth of a bubble beside the header
inline constexpr double pointerMargin = 6;  // room kept around a bent pointer

// Whether the snapshot's record of that session still finished that very turn
// and is unread.
bool speaksOf(const Snapshot& snapshot, const std::string& session, double since);

// The notices whose sessions are live, done and unread, with the very turn
// the notice speaks of; newest first.
template <class T, class SessionOf, class SinceOf>
std::vector<T> active(const std::vector<T>& notices, const Snapshot& snapshot, SessionOf session,
                      SinceOf since) {
    std::vector<T> kept;
    for (const T& n : notices) {
        if (speaksOf(snapshot, session(n), since(n))) kept.push_back(n);
    }
    std::stable_sort(kept.begin(), kept.end(), [&](const T& a, const T& b) { return since(a) > since(b); });
    return kept;
}

template <class T>
struct Capped {
    std::vector<T> shown;
    std::size_t more = 0;
};

// The first n items, and how many were left out.
template <class T>
Capped<T> cap(const std::vector<T>& items, std::size_t n) {
    Capped<T> c;
    const std::size_t take = std::min(n, items.size());
    c.shown.assign(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(take));
    c.more = items.size() - take;
    return c;
}

// The home lantern shows when no bubble is out or some notices wait in it.
bool homeShows(std::size_t shown, std::size_t more);
// True when a bubble and the margin fit left of the HUD: bubbles then sit left
// and point right.
bool pointsRight(const Rect& panel, double screenMinX);
// The row frame when the row can be pointed at: the row is in the shown tab
// and wholly within the panel.
std::optional<Rect> row(const std::optional<Rect>& frame, const std::optional<PlaceID>& place,
                        const std::string& showing, double panelHeight);
// The bubble's first line.
std::string label(const std::string& title, const std::optional<std::string>& placeTitle);
// The bubble window's screen frame beside a row.
Rect atRow(const Rect& row, const Size& size, const Rect& panel, bool pointsRight);
// The bubble window's screen frame beside the header's eye button.
Rect atHeader(const Rect& eye, const Size& size, const Rect& panel, bool pointsRight);
// Bubbles in top-to-bottom order, moved down so none overlaps the one above,
// each cluster then raised towards its rows without reaching the one above.
std::vector<Rect> spread(const std::vector<Rect>& rects);
// How much a bubble's window grows above and below for a pointer bent by `rise`.
double lift(double rise, double height);

}  // namespace brindlecove::CompanionLayout
