/*
 * Sorts one place's rows into ambient rows, group sections and rows without a group, and runs the
 * two-step button of the place's bar. During a drag a row can be listed twice, once where it
 * belongs and once where it would land, and `landing` decides the second for every section. Both
 * kinds of section get their rows from the same placement step, so a row's look follows one set of
 * rules. Placements point at the records instead of copying them.
 */
#include "ScreensModel/PlaceSections.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "ScreensModel/Grouping.h"

namespace brindlecove {

namespace {

bool isAmbient(const SessionRecord& r) {
    const Live* live = r.life.live();
    return live && live->ambient;
}

}  // namespace

bool PlaceSections::landing(const Snapshot& snapshot, const std::string& group, const std::string& id,
                            const std::optional<std::string>& dragSession,
                            const std::optional<std::string>& dragTarget) {
    if (!dragSession || *dragSession != id) return false;
    // With no target the row lands in its own group, and the empty string stands for no group.
    // Dragging a member of "A" without a target therefore lands in "A" and not in "".
    const std::string target = dragTarget ? *dragTarget : snapshot.projectOf(id).value_or("");
    return target == group;
}

PlaceSections PlaceSections::of(const Snapshot& snapshot, const PlaceInfo& place,
                                const std::optional<std::string>& dragSession,
                                const std::optional<std::string>& dragTarget) {
    PlaceSections out;
    out.source = snapshot;
    out.bar = place.bar;
    std::vector<const SessionRecord*> others;
    for (const SessionRecord* r : snapshot.rowRecords(place.id)) {
        if (isAmbient(*r)) {
            out.ambient.push_back(*r);
        } else {
            others.push_back(r);
        }
    }
    // Where each listed id stands among the others.
    std::unordered_map<std::string_view, std::size_t> at;
    at.reserve(others.size());
    // The keys are views of the records' own ids, so the map must not outlive them. Were an id to
    // repeat, `emplace` would keep its first position.
    for (std::size_t i = 0; i < others.size(); ++i) at.emplace(others[i]->id, i);
    const auto present = [&](const std::string& id) { return at.count(id) > 0; };

    auto lands = [&](const std::string& group, const std::string& id) {
        return landing(snapshot, group, id, dragSession, dragTarget);
    };
    auto placement = [&](const SessionRecord& r, const std::string& group) {
        RowPlacement p;
        p.record = &r;
        p.group = group;
        const bool land = lands(group, r.id);
        // Tested first, so a row that is not live is dormant in any section and gets neither slot
        // nor lift. For a live row dragged from "A" to "B", the placement in "A" is live and
        // lifted without a slot, and the one in "B" is visiting with a slot.
        if (!r.life.isLive()) {
            p.look = RowPlacement::Look::dormant;
        } else if (r.project.value_or("") == group) {
            p.look = RowPlacement::Look::live;
            p.slot = land;
            p.lifted = dragSession && *dragSession == r.id && !land;
        } else {
            p.look = RowPlacement::Look::visiting;
            p.slot = true;
        }
        return p;
    };

    for (auto& g : Grouping::active(snapshot.projects(), present, place.id)) {
        // The members listed here and the dragged row landing in the group, in list order.
        std::vector<std::size_t> rows;
        for (const auto& id : g.sessions)
            if (auto it = at.find(id); it != at.end()) rows.push_back(it->second);
        // A dragged row that is ambient or not in this place has no entry in `at` and adds
        // nothing.
        if (dragSession && lands(g.name, *dragSession))
            if (auto it = at.find(*dragSession); it != at.end()) rows.push_back(it->second);
        // Sorting positions restores list order, and a dragged row landing in its own group is
        // then dropped as a duplicate: 4, 1, 1 becomes 1, 4.
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        // `g` is moved from here, so the name is read from the section below.
        Group section{std::move(g), {}};
        for (std::size_t i : rows) section.rows.push_back(placement(*others[i], section.project.name));
        out.groups.push_back(std::move(section));
    }

    // While a grouped row is dragged the section without a group serves as a drop target, and no
    // base row or divider is chosen.
    if (dragSession && snapshot.projectOf(*dragSession)) {
        out.noGroup = NoGroup::dropHeader;
    } else {
        auto withFolder = [](const SessionRecord* r) { return !r->project && r->cwd.has_value(); };
        // Prefers a row without a group, then falls back to the first row with a folder in any
        // group; if no row has one, the header is left out.
        auto base = std::find_if(others.begin(), others.end(), withFolder);
        if (base == others.end()) {
            base = std::find_if(others.begin(), others.end(), [](const SessionRecord* r) { return r->cwd.has_value(); });
        }
        if (base != others.end()) {
            out.baseRow = (*base)->id;
            out.noGroup = NoGroup::header;
            out.divider = !out.groups.empty();
        }
    }

    for (const SessionRecord* r : others) {
        // An ungrouped row stays listed while it is dragged over a group, where it shows as lifted
        // if live; a grouped row joins only while it lands here.
        if (!r->project || lands("", r->id)) out.ungrouped.push_back(placement(*r, ""));
    }
    return out;
}

std::string ambientHeader(std::size_t count) { return "Ambient \u00B7 " + std::to_string(count); }

const std::string& PlaceBarState::note() const {
    return asking_ && bar_.confirm ? bar_.confirm->note : bar_.note;
}

std::optional<std::string> PlaceBarState::button() const {
    // Without a button title there is no button, even if the bar has confirm text.
    if (!bar_.button) return std::nullopt;
    return asking_ && bar_.confirm ? bar_.confirm->button : *bar_.button;
}

// True means the action should run now. With confirm text the first click only switches to asking
// and returns false; the second returns true and resets, so the next round asks again. Without it
// every click returns true.
bool PlaceBarState::click() {
    if (bar_.confirm && !asking_) {
        asking_ = true;
        return false;
    }
    asking_ = false;
    return true;
}

}  // namespace brindlecove
