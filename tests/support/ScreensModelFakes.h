/*
 * Builds snapshots from a few arguments and sets up a HUD to run over one. Session records and
 * undo entries pass through `snapshotWith` into a Ledger, and the resulting Snapshot can start a
 * HUDRig.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Ledger.h"
#include "Core/Snapshot.h"
#include "Core/Trigger.h"
#include "Core/Undo.h"
#include "support/ManualExecutor.h"
#include "ScreensModel/HUD.h"
#include "ScreensModel/ScreensPorts.h"

namespace brindlecove::testing {

// A HUD over a manual executor that records every delivered trigger.
struct HUDRig {
    // The callback holds `this`, so a copied or moved rig would have a HUD still appending to the
    // first rig's `sent`.
    explicit HUDRig(Snapshot first = {})
        : hud(
              std::move(first), [this](const AnyTrigger& t) { sent.push_back(t); }, scheduler) {}

    // Declaration order matters: `scheduler` refers to `main`, and `hud` uses `scheduler` and
    // `sent`, so `hud` is built last and destroyed first.
    ManualExecutor main;
    ExecutorScheduler scheduler{main};
    std::vector<AnyTrigger> sent;
    HUD hud;
};

inline UndoEntry undoEntry(std::int64_t id, bool offered, std::string did = "Moved") {
    UndoEntry e;
    e.id = id;
    e.offered = offered;
    e.did = std::move(did);
    return e;
}

inline SessionRecord record(std::string id, std::optional<std::string> project = std::nullopt,
                            std::optional<std::string> cwd = std::nullopt) {
    SessionRecord r;
    r.id = std::move(id);
    r.project = std::move(project);
    r.cwd = std::move(cwd);
    r.place = PlaceID::desk;
    r.life = Life::live(Live{});
    return r;
}

inline Snapshot snapshotWith(std::vector<SessionRecord> records, std::vector<std::string> order,
                             std::vector<std::string> history = {}, std::vector<UndoEntry> undo = {}) {
    // The two empty arguments keep `undo` in the Ledger's sixth position.
    return Snapshot(
        Ledger(std::move(records), std::move(order), std::move(history), {}, {}, std::move(undo)));
}

inline Snapshot undoSnapshot(std::vector<UndoEntry> undo) {
    return snapshotWith({}, {}, {}, std::move(undo));
}

}  // namespace brindlecove::testing
