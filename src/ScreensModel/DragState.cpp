/*
 * Turns pointer movement over the list into reorder and regroup triggers. Reorders go out while
 * the pointer is still moving; joining a group only records a target through `hover`, and `commit`
 * sends it at the drop and then clears the drag.
 */
#include "ScreensModel/DragState.h"

#include <utility>

#include "Core/WindowTriggers.h"
#include "ScreensModel/HUD.h"

namespace brindlecove {

DragState::DragState(PressedButtons pressed) : pressed_(std::move(pressed)) {}

void DragState::setProject(std::optional<std::string> name) {
    if (name.has_value() != project_.has_value()) willChange.emit();
    project_ = std::move(name);
}

void DragState::hover(const std::string& over, const HUD& hud) {
    if (!session()) return;
    // No group reads as the empty name, so an ungrouped session over the ungrouped header gets no
    // target, while one from "A" targets the empty name there.
    const std::string own = hud.snapshot().projectOf(*session()).value_or(std::string());
    if (over == own) {
        target_.set(std::nullopt);
    } else {
        target_.set(over);
    }
}

void DragState::commit(const HUD& hud) {
    if (session() && target()) hud.deliver(DropSession{*session(), *target()});
    reset();
}

void DragState::endIfReleased() {
    // Without a way to ask, a drag counts as released.
    const unsigned held = pressed_ ? pressed_() : 0u;
    if (active() && held == 0) reset();
}

void DragState::reset() {
    session_.set(std::nullopt);
    setProject(std::nullopt);
    target_.set(std::nullopt);
}

void SessionDrop::enter(double y) const {
    if (!drag.session() || *drag.session() == target) return;
    place(y);
    drag.hover(hud.snapshot().projectOf(target).value_or(std::string()), hud);
}

void SessionDrop::update(double y) const {
    place(y);
}

void SessionDrop::drop() const {
    drag.commit(hud);
}

void SessionDrop::place(double y) const {
    if (!drag.session() || *drag.session() == target) return;
    // With a height of 40, y = 25 places the session after this row and y = 20 before it.
    hud.deliver(ReorderSession{*drag.session(), target, after(y, height)});
}

void ProjectDrop::enter() const {
    if (!drag.project()) {
        drag.hover(target, hud);
        return;
    }
    // The ungrouped header is no group, so a dragged group can't be placed relative to it.
    if (!target.empty()) hud.deliver(ReorderProject{*drag.project(), target});
}

void ProjectDrop::drop() const {
    drag.commit(hud);
}

void SlotDrop::drop() const {
    drag.commit(hud);
}

}  // namespace brindlecove
