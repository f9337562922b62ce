#pragma once

// What is being dragged in the place list and which group would receive it,
// shared by every list view, and the decisions of the three drop targets:
// session rows, group headers and the dragged row's own slot. The views turn
// the toolkit's drag events into these calls; the triggers go out through
// `HUD::deliver`. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "Kernel/Signal.h"
#include "WindowFeature/Published.h"

namespace brindlecove {

class HUD;

class DragState {
public:
    // The mouse buttons held right now, as a bit set (0: none).
    using PressedButtons = std::function<unsigned()>;

    explicit DragState(PressedButtons pressed);
    DragState(const DragState&) = delete;
    DragState& operator=(const DragState&) = delete;

    WillChange willChange;

    // The session row being dragged.
    const std::optional<std::string>& session() const noexcept { return session_.get(); }
    // The group the dragged session would join; the empty name: out of its group.
    const std::optional<std::string>& target() const noexcept { return target_.get(); }
    // The group being dragged.
    const std::optional<std::string>& project() const noexcept { return project_; }
    bool active() const noexcept { return session() || project() || target(); }

    // A drag source started.
    void setSession(std::optional<std::string> id) { session_.set(std::move(id)); }
    // Announces only when a group drag starts or stops, not when the name changes.
    void setProject(std::optional<std::string> name);

    // While a session is dragged: target the named group, or nothing when it is
    // the session's own group (the empty name standing for none).
    void hover(const std::string& over, const HUD& hud);
    // Files the dragged session into the target group, if any; then resets.
    void commit(const HUD& hud);
    // Resets a drag released outside every drop target.
    void endIfReleased();

private:
    void reset();

    Published<std::optional<std::string>> session_{willChange, std::nullopt};
    Published<std::optional<std::string>> target_{willChange, std::nullopt};
    std::optional<std::string> project_;
    PressedButtons pressed_;
};

// The drop target on every session row but the dragged one.
struct SessionDrop {
    std::string target;  // the row's session id
    double height = 0;   // the row's measured height
    DragState& drag;
    const HUD& hud;

    // Pointer y within the row, from the row's top.
    void enter(double y) const;
    void update(double y) const;
    void drop() const;

    // True when the pointer is in the lower half of the row.
    static bool after(double y, double height) { return y > height / 2; }

private:
    void place(double y) const;
};

// The drop target on group headers; the empty name is the ungrouped header.
struct ProjectDrop {
    std::string target;
    DragState& drag;
    const HUD& hud;

    void enter() const;
    void drop() const;
};

// The drop target on the dragged row's own place.
struct SlotDrop {
    DragState& drag;
    const HUD& hud;

    void drop() const;
};

}  // namespace brindlecove
