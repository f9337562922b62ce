/*
 * Works out what the panel's header shows: each tab's title, count, status summary and alert, and
 * which tabs fit. `layout` measures every tab, lets `TabFit::fit` split them into shown and
 * hidden, and builds models for the shown ones. The widths rest on the same counts and summaries
 * that the models carry, so a change to what a tab displays needs a matching change in `tabWidth`.
 * Clicks on tabs and on the eye act directly on the navigation and the window.
 */
#include "ScreensModel/HeaderRules.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "WindowFeature/PanelGeometry.h"

namespace brindlecove {

double TabStatus::markWidth(Kind kind) noexcept {
    switch (kind) {
        case Kind::unread: return 6;
        case Kind::waiting: return 8;
        case Kind::working: return 15;
        case Kind::shell: return 12;
    }
    return 0;
}

const char* TabStatus::markState(Kind kind) noexcept {
    switch (kind) {
        case Kind::unread: return "done";
        case Kind::waiting: return "waiting";
        case Kind::working: return "working";
        case Kind::shell: return "shell";
    }
    return "";
}

std::vector<TabStatus::Count> TabStatus::counts(const std::vector<SessionRecord>& records) {
    // Indexed in step with `allCases`; the branches below must keep its order, or counts land
    // under the wrong kind.
    int n[4] = {0, 0, 0, 0};
    for (const auto& r : records) {
        const Live* live = r.life.live();
        if (!live || live->ambient) continue;
        // Each live session counts once, and unread or flagged wins: an unread session that is
        // also waiting adds to unread only. A flag on a session that isn't live counts for
        // nothing.
        if (live->unread || r.flagged) {
            ++n[0];
        } else if (live->state == "waiting") {
            ++n[1];
        } else if (live->state == "working") {
            ++n[2];
        } else if (live->state == "shell") {
            ++n[3];
        }
    }
    std::vector<Count> out;
    for (int i = 0; i < 4; ++i) {
        if (n[i] > 0) out.push_back({allCases[i], n[i]});
    }
    return out;
}

int TabBadges::unseen(const Snapshot& snapshot, const std::map<PlaceID, Navigation::Keys>& acknowledged,
                      const PlaceID& place) {
    const auto keys = snapshot.needKeys(place);
    const auto it = acknowledged.find(place);
    int n = 0;
    for (const auto& key : keys) {
        // A place with nothing acknowledged yet has no entry in the map, so all its keys count as
        // unseen.
        if (it == acknowledged.end() || !it->second.count(key)) ++n;
    }
    return n;
}

double TabFit::width(const std::string& text, bool bold, double k, const TextMeasure& measure) {
    return std::ceil(measure(text, TextScale::body(k), bold));
}

double TabFit::summaryWidth(const std::vector<TabStatus::Count>& summary, double k, const TextMeasure& measure) {
    if (summary.empty()) return 0;
    double sum = 0;
    for (const auto& e : summary) {
        sum += 3 * k + TabStatus::markWidth(e.kind) + std::ceil(measure(std::to_string(e.count), 12 * k, false));
    }
    // Gaps lie only between entries; the early return for an empty summary keeps `size() - 1` from
    // wrapping. At k = 1, with both numbers 7 wide, unread takes 3 + 6 + 7 = 16 and waiting 3 + 8
    // + 7 = 18, which with one gap of 8 makes 42.
    return sum + 8 * k * static_cast<double>(summary.size() - 1);
}

double TabFit::moreWidth(double k, const TextMeasure& measure) {
    return width(HeaderHints::more, false, k, measure) + 14 * k;
}

TabFit::Fit TabFit::fit(const std::vector<double>& widths, std::optional<std::size_t> selected, double room,
                        double moreWidth) {
    const std::size_t n = widths.size();
    Fit f;
    const double all = (n == 0 ? 0 : static_cast<double>(n - 1) * PanelGeometry::headerSpacing) +
                       std::accumulate(widths.begin(), widths.end(), 0.0);
    if (all <= room) {
        for (std::size_t i = 0; i < n; ++i) f.shown.push_back(i);
        return f;
    }
    // Not everything fits, so the "more" button takes its room before any tab does.
    double used = moreWidth + PanelGeometry::headerSpacing;
    if (selected && *selected < n) {
        // The selected tab goes in first, even if it alone exceeds the room, so it is never
        // hidden.
        f.shown.push_back(*selected);
        used += widths[*selected];
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (selected && i == *selected) continue;
        used += PanelGeometry::headerSpacing + widths[i];
        // Stops at the first tab that doesn't fit, even if a narrower one follows. Leaving spacing
        // aside, widths 50, 60, 40 with room 120, a "more" of 20 and tab 2 selected: 60 is used,
        // tab 0 makes 110, tab 1 would make 170, so 0 and 2 show and 1 is hidden.
        if (used > room) break;
        f.shown.push_back(i);
    }
    // The selected tab was put in front; sorting restores the tabs' order, and the binary search
    // below depends on it.
    std::sort(f.shown.begin(), f.shown.end());
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::binary_search(f.shown.begin(), f.shown.end(), i)) f.hidden.push_back(i);
    }
    return f;
}

namespace {
std::string offering(const HotKeyHints* keys, const std::string& text, char letter) {
    static const HotKeyHints every = HotKeyHints::all();
    // Without given keys the hints for all hot keys are used.
    return (keys ? *keys : every).offering(text, letter);
}
}  // namespace

std::string HeaderHints::eyeTip(const HotKeyHints* keys) {
    return offering(keys, "Invisible", 'I') + "  \u00B7  " + offering(keys, "Right-click: Skittish", 'S');
}

std::string HeaderHints::hideTip(const HotKeyHints* keys) { return offering(keys, "Hide to tray", 'H'); }

std::string HeaderHints::skittishTitle(const HotKeyHints* keys) { return offering(keys, "Skittish mode", 'S'); }

std::string HeaderHints::stub(const PanelMode& mode, const HotKeyHints* keys) {
    return offering(keys, std::string(mode.toggleLabel()), 'M');
}

const char* HeaderHints::eyeSymbol(bool skittish) noexcept { return skittish ? "hare" : "eye.slash"; }

std::string HeaderRules::label(const PlaceInfo& place) const {
    const auto n = snapshot_.rowCount(place.id);
    return n >= 1 ? place.title + " " + std::to_string(n) : place.title;
}

bool HeaderRules::seeing(const Navigation::Tab& tab) const {
    return nav_.tab() == tab && window_.mode().showsList();
}

int HeaderRules::unseen(const PlaceID& place) const {
    return TabBadges::unseen(snapshot_, nav_.acknowledged(), place);
}

std::vector<TabStatus::Count> HeaderRules::summary(const PlaceID& place) const {
    // The summary stands in for the Desk's list, so it is empty while the list itself is visible.
    if (place != PlaceID::desk || window_.mode().showsList()) return {};
    return TabStatus::counts(snapshot_.rows(PlaceID::desk));
}

double HeaderRules::tabWidth(const PlaceInfo& place, bool on) const {
    double extra = 0;
    const auto s = summary(place.id);
    // The summary takes the place of the plain count, never beside it. At k = 1, a title measuring
    // 30.2 and a count measuring 7 give 31 + (7 + 3) + 12 = 53.
    if (!s.empty()) {
        extra = TabFit::summaryWidth(s, k_, measure_) + 8 * k_;
    } else if (const auto n = snapshot_.rowCount(place.id); n >= 1) {
        extra = std::ceil(measure_(std::to_string(n), 12 * k_, false)) + 3 * k_;
    }
    return extra + TabFit::width(place.title, on, k_, measure_) + 12 * k_;
}

TabModel HeaderRules::tab(const PlaceInfo& place) const {
    TabModel t;
    t.place = place;
    t.title = place.title;
    t.count = static_cast<int>(snapshot_.rowCount(place.id));
    t.on = nav_.tab().place == place.id;
    // The tab whose list is in view raises no alert, since its rows can already be seen.
    t.alert = seeing(Navigation::Tab{place.id}) ? 0 : unseen(place.id);
    t.summary = summary(place.id);
    return t;
}

HeaderRules::Layout HeaderRules::layout() const {
    const auto& places = snapshot_.places();
    std::optional<std::size_t> sel;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (places[i].id == nav_.tab().place) {
            sel = i;
            break;
        }
    }
    std::vector<double> widths;
    // The selected tab is measured in bold, as it is wider that way; `sel` stays empty when the
    // current place isn't in the list.
    for (std::size_t i = 0; i < places.size(); ++i) widths.push_back(tabWidth(places[i], sel && i == *sel));
    const double room = PanelGeometry::tabRoom(window_.width(), k_, 3, 0);
    const auto fit = TabFit::fit(widths, sel, room, TabFit::moreWidth(k_, measure_));
    Layout out;
    for (auto i : fit.shown) out.shown.push_back(tab(places[i]));
    for (auto i : fit.hidden) {
        out.hidden.push_back(places[i]);
        // No check for the tab in view is needed here, as `fit` keeps the selected tab among the
        // shown ones.
        out.moreAlert += unseen(places[i].id);
    }
    return out;
}

void selectTab(const PlaceInfo& place, Navigation& nav, HUDWindow& window) {
    // A click on the tab already in view folds the panel to its stub; with the list hidden, the
    // same click opens it.
    if (nav.tab().place == place.id && window.mode().showsList()) {
        window.setStub(true);
        return;
    }
    nav.setTab(Navigation::Tab{place.id});
    window.expand();
}

void eyeClicked(bool optionHeld, HUDWindow& window) {
    if (optionHeld) {
        window.setSkittish(true);
    } else {
        window.setInvisible(true);
    }
}

}  // namespace brindlecove
