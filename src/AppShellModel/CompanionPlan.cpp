/*
 * Turns one update's notices, snapshot and measured frames into a plan of where everything goes.
 * The active notices are capped, ordered by where their rows stand, given a size and a rectangle
 * each, and then spread apart. The same row lookup serves both ordering and placing, so the two
 * agree on which bubbles belong to a row. Nothing is kept between calls; content sizes come from
 * the callbacks in the inputs.
 */
#include "AppShellModel/CompanionPlan.h"

#include <algorithm>
#include <limits>

#include "Kernel/Config.h"
#include "WindowFeature/CompanionLayout.h"

namespace brindlecove {

// The fallback is all or nothing: one non-number among the first two elements discards both.
// Elements past the second are ignored.
Point CompanionPlanning::homeOffset(const std::optional<Json>& stored) {
    if (!stored || !stored->is_array() || stored->size() < 2) return kDefaultHome;
    const Json& x = (*stored)[0];
    const Json& y = (*stored)[1];
    if (!x.is_number() || !y.is_number()) return kDefaultHome;
    return {x.get<double>(), y.get<double>()};
}

Json CompanionPlanning::storedHome(const Point& offset) { return Json::array({offset.x, offset.y}); }

std::optional<Rect> CompanionPlanning::rowOf(const Inputs& in, const std::string& session) {
    std::optional<Rect> frame;
    if (auto it = in.rowFrames.find(session); it != in.rowFrames.end()) frame = it->second;
    std::optional<PlaceID> place;
    if (const SessionRecord* r = in.snapshot[session]) place = r->place;
    return CompanionLayout::row(frame, place, in.showing, in.panel.height);
}

std::string CompanionPlanning::logLine(const std::string& shown) {
    return "showing: " + (shown.empty() ? std::string("nothing") : shown);
}

CompanionPlanning::Plan CompanionPlanning::plan(const Inputs& in) {
    Plan p;
    // The default plan is already the hidden one, so no size callback runs here.
    if (in.hidden) return p;
    p.hidden = false;
    auto active = CompanionLayout::active(
        in.notices, in.snapshot, [](const Notice& n) { return n.session; }, [](const Notice& n) { return n.since; });
    auto capped = CompanionLayout::cap(active, static_cast<std::size_t>(Config::Companion::copies));
    p.more = capped.more;
    p.pointsRight = CompanionLayout::pointsRight(in.panel, in.screenMinX);
    p.homeVisible = CompanionLayout::homeShows(capped.shown.size(), capped.more);
    const Size home = in.homeSize ? in.homeSize(p.more) : Size{};
    // The offset counts down from the panel's top while screen y grows upwards, so the height
    // comes off too: top 900, offset 0 and height 40 give y 860.
    p.home = {in.panel.minX() + in.homeOffset.x, in.panel.maxY() - in.homeOffset.y - home.height, home.width,
              home.height};

    // Header bubbles first, then rows from the top of the list down; ties keep newest first.
    std::vector<Notice> sorted = capped.shown;
    // A notice without a row gets minus infinity and so sorts ahead of every real row. Row frames
    // grow downwards, so a smaller minY is higher in the list.
    auto top = [&](const Notice& n) {
        auto row = rowOf(in, n.session);
        return row ? row->minY() : -std::numeric_limits<double>::infinity();
    };
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Notice& a, const Notice& b) { return top(a) < top(b); });

    std::vector<Rect> rects;
    for (const Notice& n : sorted) {
        Bubble b;
        b.notice = n;
        auto row = rowOf(in, n.session);
        if (const SessionRecord* r = in.snapshot[n.session]) b.place = r->place;
        std::optional<std::string> placeTitle;
        if (!row && b.place) {
            if (const PlaceInfo* info = in.snapshot.place(*b.place)) placeTitle = info->title;
        }
        b.label = CompanionLayout::label(n.title, placeTitle);
        // The side is part of the key because the size callback depends on it as well.
        b.key = b.label + "|" + n.line + "|" + (p.pointsRight ? "true" : "false");
        const Size size = in.speechSize ? in.speechSize(b.label, n.line, p.pointsRight) : Size{};
        if (row) {
            b.atRow = true;
            rects.push_back(CompanionLayout::atRow(*row, size, in.panel, p.pointsRight));
            p.pointedAt.insert(n.session);
        } else {
            rects.push_back(CompanionLayout::atHeader(in.eye, size, in.panel, p.pointsRight));
        }
        p.bubbles.push_back(std::move(b));
    }
    // Bubbles and rects were filled in step, so index j means the same notice in both and in the
    // spread result.
    const std::vector<Rect> placed = CompanionLayout::spread(rects);
    for (std::size_t j = 0; j < p.bubbles.size() && j < placed.size(); ++j) {
        const Rect& at = placed[j];
        const double rise = rects[j].midY() - at.midY();
        // The frame grows equally at both ends, which keeps its middle in place: height 40 with a
        // lift of 5 becomes 50, starting 5 lower.
        const double grow = CompanionLayout::lift(rise, at.height);
        p.bubbles[j].rise = rise;
        p.bubbles[j].frame = {at.x, at.y - grow, at.width, at.height + 2 * grow};
    }

    // Walks the capped list, not the sorted one, to keep its order; pointedAt must be complete by
    // now.
    for (const Notice& n : capped.shown) {
        if (!p.shown.empty()) p.shown += ", ";
        p.shown += n.title + (p.pointedAt.count(n.session) ? " @row" : " @home");
    }
    return p;
}

}  // namespace brindlecove
