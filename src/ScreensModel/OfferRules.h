#pragma once

// The undo offer's pill, apart from any toolkit: how wide it may grow, the
// room left for the description beside its "Undo" button, and what the
// button takes back. Main thread only.

#include <algorithm>
#include <cstdint>

#include "ScreensModel/HUD.h"

namespace brindlecove::OfferRules {

inline constexpr const char* undoTitle = "Undo";

// The pill is at most 320k wide.
inline double maxWidth(double k) { return 320 * k; }

// The description's room: the pill's width less its padding (12k each side),
// the spacing (8k) and the button, which is never cut.
inline double textRoom(double k, double buttonWidth) {
    return std::max(0.0, maxWidth(k) - 2 * 12 * k - 8 * k - buttonWidth);
}

// Takes back the entry a pill shows while it is still the HUD's offer. A pill
// left over from an offer that expired or was replaced takes back nothing,
// so a late click never undoes an action other than the one it names.
inline bool undoShown(HUD& hud, std::int64_t shown) {
    if (!hud.offer() || hud.offer()->id != shown) return false;
    hud.undoOffer();
    return true;
}

}  // namespace brindlecove::OfferRules
