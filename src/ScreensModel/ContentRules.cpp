/*
 * Decides what the content view shows and offers from the snapshot, navigation and window passed
 * in, keeping nothing between calls. Only acknowledge() changes anything, and only in the
 * navigation.
 */
#include "ScreensModel/ContentRules.h"

#include <algorithm>

#include "WindowFeature/PanelGeometry.h"

namespace brindlecove::ContentRules {

// The result points into the snapshot and must not outlive it.
const PlaceInfo* shownPlace(const Snapshot& snapshot, const Navigation::Tab& tab) {
    if (const PlaceInfo* p = snapshot.place(tab.place)) return p;
    if (snapshot.places().empty()) return nullptr;
    return &snapshot.places().front();
}

bool showsList(const Snapshot& snapshot, const PlaceInfo& place) {
    // Rows alone suffice; without them, a project listing this place is enough, even if it has no
    // sessions.
    if (snapshot.rowCount(place.id) > 0) return true;
    return std::any_of(snapshot.projects().begin(), snapshot.projects().end(), [&](const ProjectRecord& p) {
        return std::find(p.places.begin(), p.places.end(), place.id) != p.places.end();
    });
}

void acknowledge(const Snapshot& snapshot, Navigation& nav, const HUDWindow& window) {
    if (!window.mode().showsList()) return;
    const PlaceID place = nav.tab().place;
    nav.acknowledge(snapshot.needKeys(place), place);
}

double gripDragged(double width) { return PanelGeometry::clamped(width); }

std::vector<PanelMenuEntry> panelMenu(const Snapshot& snapshot, const Navigation& nav, const HUDWindow& window) {
    using K = PanelMenuEntry::Kind;
    std::vector<PanelMenuEntry> out;
    // Unlike shownPlace(), this does not fall back to the first place: when the selected one is
    // gone, the menu starts at the session log and has three entries, or four when the window is
    // sized.
    if (const PlaceInfo* p = snapshot.place(nav.tab().place)) {
        out.push_back({K::placeItems, "", *p});
        out.push_back({K::separator, "", std::nullopt});
    }
    out.push_back({K::sessionLog, sessionLogTitle, std::nullopt});
    if (window.sized()) out.push_back({K::resetSize, resetSizeTitle, std::nullopt});
    out.push_back({K::hide, hideTitle, std::nullopt});
    out.push_back({K::quit, quitTitle, std::nullopt});
    return out;
}

}  // namespace brindlecove::ContentRules
