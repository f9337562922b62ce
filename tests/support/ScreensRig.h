#pragma once

// The shared models every HUD view reads, over a snapshot, with the triggers
// delivered recorded in order.

#include <utility>

#include "ScreensModel/DragState.h"
#include "ScreensModel/Navigation.h"
#include "WindowFeature/HUDWindow.h"
#include "support/ScreensModelFakes.h"
#include "support/WindowFeatureFakes.h"

namespace brindlecove::testing {

struct ScreensRig {
    explicit ScreensRig(Snapshot first = {}) : hudRig(std::move(first)) {}

    HUD& hud() { return hudRig.hud; }
    const std::vector<AnyTrigger>& sent() const { return hudRig.sent; }

    HUDRig hudRig;
    MemoryWindowSettings settings;
    HUDWindow window{settings};
    Navigation nav;
    DragState drag{[] { return 0u; }};
};

}  // namespace brindlecove::testing
