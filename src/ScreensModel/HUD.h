#pragma once

// What every HUD view shares: the snapshot it shows, the undo offer (the newest
// undoable action, offered for six seconds) and `deliver`, the one way back
// to the dispatcher. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Core/Snapshot.h"
#include "Core/Trigger.h"
#include "Core/Undo.h"
#include "Kernel/Lifeline.h"
#include "Kernel/Signal.h"
#include "ScreensModel/ScreensPorts.h"
#include "WindowFeature/Published.h"

namespace brindlecove {

class HUD {
public:
    using Send = std::function<void(const AnyTrigger&)>;

    // Entries already in the first snapshot are never offered.
    HUD(Snapshot first, Send send, Scheduler& scheduler);
    HUD(const HUD&) = delete;
    HUD& operator=(const HUD&) = delete;

    WillChange willChange;

    const Snapshot& snapshot() const noexcept { return snapshot_.get(); }
    const std::optional<UndoEntry>& offer() const noexcept { return offer_.get(); }
    std::int64_t seen() const noexcept { return seen_; }
    Signal<const Snapshot&>& snapshotPublisher() noexcept { return snapshot_.publisher(); }
    Signal<const std::optional<UndoEntry>&>& offerPublisher() noexcept { return offer_.publisher(); }

    // Sends a trigger to the dispatcher.
    void deliver(const AnyTrigger& trigger) const;

    // A newly published snapshot; offers its newest entry once when it may be offered.
    void show(Snapshot next);
    // Gets rid of a row, reading its place now: a row in the Bin goes for good,
    // any other (an unplaced one too) goes into the Bin.
    void eject(const std::string& id) const;

    // Takes back the offered entry, if any.
    void undoOffer();
    // Takes back the newest entry, whatever is offered.
    void undoLast();

private:
    void makeOffer(const UndoEntry& entry);

    Published<Snapshot> snapshot_;
    Published<std::optional<UndoEntry>> offer_{willChange, std::nullopt};
    Send send_;
    std::int64_t seen_ = 0;
    Scheduler& scheduler_;
    // The offer's timer holds the model weakly through this.
    Lifeline<HUD> life_{*this};
};

}  // namespace brindlecove
