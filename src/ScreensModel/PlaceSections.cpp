#include "ScreensModel/PlaceSections.h"

#include <algorithm>

#include "ScreensModel/Grouping.h"

namespace brindlecove {

namespace {

bool isAmbient(const SessionRecord& r) {
    const Live* live = r.life.live();
    return live && live->ambient;
}

bool member(const ProjectRecord& p, const std::string& id) {
    return std::find(p.sessions.begin(), p.sessions.end(), id) != p.sessions.end();
}

}  // namespace

bool PlaceSections::landing(const Snapshot& snapshot, const std::string& group, const std::string& id,
                            const std::optional<std::string>& dragSession,
                            const std::optional<std::string>& dragTarget) {
    if (!dragSession || *dragSession != id) return false;
    const std::string target = dragTarget ? *dragTarget : snapshot.projectOf(id).value_or("");
    return target == group;
}

PlaceSections PlaceSections::of(const Snapshot& snapshot, const PlaceInfo& place,
                                const std::optional<std::string>& dragSession,
                                const std::optional<std::string>& dragTarget) {
    PlaceSections out;
    out.bar = place.bar;
    std::vector<SessionRecord> others;
    for (auto& r : snapshot.rows(place.id)) {
        if (isAmbient(r)) {
            out.ambient.push_back(r);
        } else {
            others.push_back(r);
        }
    }
    std::vector<std::string> present;
    for (const auto& r : others) present.push_back(r.id);

    auto lands = [&](const std::string& group, const std::string& id) {
        return landing(snapshot, group, id, dragSession, dragTarget);
    };
    auto placement = [&](const SessionRecord& r, const std::string& group) {
        RowPlacement p;
        p.record = r;
        p.group = group;
        const bool land = lands(group, r.id);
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

    for (const auto& g : Grouping::active(snapshot.projects(), present, place.id)) {
        Group section{g, {}};
        for (const auto& r : others) {
            if (member(g, r.id) || lands(g.name, r.id)) section.rows.push_back(placement(r, g.name));
        }
        out.groups.push_back(std::move(section));
    }

    std::vector<SessionRecord> ungrouped;
    for (const auto& r : others) {
        if (!r.project) ungrouped.push_back(r);
    }
    if (dragSession && snapshot.projectOf(*dragSession)) {
        out.noGroup = NoGroup::dropHeader;
    } else {
        auto withFolder = [](const SessionRecord& r) { return r.cwd.has_value(); };
        auto base = std::find_if(ungrouped.begin(), ungrouped.end(), withFolder);
        if (base != ungrouped.end()) {
            out.baseRow = base->id;
        } else if (auto any = std::find_if(others.begin(), others.end(), withFolder); any != others.end()) {
            out.baseRow = any->id;
        }
        if (out.baseRow) {
            out.noGroup = NoGroup::header;
            out.divider = !out.groups.empty();
        }
    }

    for (const auto& r : others) {
        if (!r.project || lands("", r.id)) out.ungrouped.push_back(placement(r, ""));
    }
    return out;
}

std::string ambientHeader(std::size_t count) { return "Ambient \u00B7 " + std::to_string(count); }

const std::string& PlaceBarState::note() const {
    return asking_ && bar_.confirm ? bar_.confirm->note : bar_.note;
}

std::optional<std::string> PlaceBarState::button() const {
    if (!bar_.button) return std::nullopt;
    return asking_ && bar_.confirm ? bar_.confirm->button : *bar_.button;
}

bool PlaceBarState::click() {
    if (bar_.confirm && !asking_) {
        asking_ = true;
        return false;
    }
    asking_ = false;
    return true;
}

}  // namespace brindlecove
