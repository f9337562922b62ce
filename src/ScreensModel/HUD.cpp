/*
 * Holds the current snapshot and decides when its newest undo entry is offered. `show` drops an
 * offer whose entry has left the undo list, then offers a newer entry at most once; a timer or
 * `undoOffer` ends it.
 */
#include "ScreensModel/HUD.h"

#include <algorithm>
#include <utility>

#include "Core/WindowTriggers.h"
#include "Kernel/Config.h"

namespace brindlecove {

HUD::HUD(Snapshot first, Send send, Scheduler& scheduler)
    : snapshot_(willChange, std::move(first)),
      send_(std::move(send)),
      scheduler_(scheduler) {
    if (!snapshot().undo().empty()) seen_ = snapshot().undo().back().id;
}

void HUD::deliver(const AnyTrigger& trigger) const {
    if (send_) send_(trigger);
}

void HUD::show(Snapshot next) {
    snapshot_.set(std::move(next));
    const auto& undo = snapshot().undo();
    if (offer()) {
        const std::int64_t offered = offer()->id;
        const bool kept =
            std::any_of(undo.begin(), undo.end(), [&](const UndoEntry& e) { return e.id == offered; });
        if (!kept) offer_.set(std::nullopt);
    }
    if (undo.empty()) return;
    const UndoEntry& last = undo.back();
    // Relies on entry ids growing: with 7 seen, a last entry of 7 is ignored and 8 is considered,
    // then marked seen even if it may not be offered.
    if (last.id <= seen_) return;
    seen_ = last.id;
    if (last.offered) makeOffer(last);
}

void HUD::makeOffer(const UndoEntry& entry) {
    offer_.set(entry);
    auto weak = life_.weak();
    const std::int64_t id = entry.id;
    scheduler_.after(Config::Undo::offerSeconds, [weak, id] {
        auto* self = weak.get();
        if (!self) return;
        HUD& hud = *self;
        // Timers aren't cancelled, so an earlier one must not clear a later offer.
        if (hud.offer() && hud.offer()->id == id) hud.offer_.set(std::nullopt);
    });
}

void HUD::eject(const std::string& id) const {
    if (snapshot().placeOf(id) == PlaceID::bin)
        deliver(IncinerateSession{id});
    else
        deliver(MoveSession{id, PlaceID::bin});
}

void HUD::undoOffer() {
    if (!offer()) return;
    // Copied first, because clearing the offer destroys the entry it is read from.
    const std::int64_t id = offer()->id;
    offer_.set(std::nullopt);
    deliver(UndoClick{id});
}

void HUD::undoLast() {
    deliver(UndoClick{std::nullopt});
}

}  // namespace brindlecove
