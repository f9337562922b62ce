#pragma once

// The HUD content view's decisions, apart from any toolkit: which place is
// shown, whether it shows its list or its empty hint, acknowledging the shown
// place's needs, the width grip's limits, and the panel's context menu.

#include <optional>
#include <string>
#include <vector>

#include "Core/Snapshot.h"
#include "ScreensModel/Navigation.h"
#include "WindowFeature/HUDWindow.h"

namespace brindlecove::ContentRules {

// The selected tab's place, else the first place; none without places.
const PlaceInfo* shownPlace(const Snapshot& snapshot, const Navigation::Tab& tab);

// A place shows its list when it has rows or a group is pinned to it; else its empty hint.
bool showsList(const Snapshot& snapshot, const PlaceInfo& place);

// While the list is on screen, the selected place's needs count as seen.
void acknowledge(const Snapshot& snapshot, Navigation& nav, const HUDWindow& window);

// The live width while the grip is dragged: limited to 260...900.
double gripDragged(double width);

// One entry of the panel's context menu, top to bottom.
struct PanelMenuEntry {
    enum class Kind { placeItems, separator, sessionLog, resetSize, hide, quit };
    Kind kind;
    std::string title;                 // empty for place items and the separator
    std::optional<PlaceInfo> place;    // for place items
    bool operator==(const PanelMenuEntry&) const = default;
};
inline constexpr const char* sessionLogTitle = "Session log";
inline constexpr const char* resetSizeTitle = "Reset size";
inline constexpr const char* hideTitle = "Hide to tray";
inline constexpr const char* quitTitle = "Quit Brindlecove";
std::vector<PanelMenuEntry> panelMenu(const Snapshot& snapshot, const Navigation& nav, const HUDWindow& window);

}  // namespace brindlecove::ContentRules
