#pragma once

// What the HUD panel does with a key event: zoom the text, undo the newest
// action, swallow the key, or pass it on to the panel's ordinary handling.

#include <optional>
#include <string>

namespace brindlecove {

class KeyRoute {
public:
    enum class Kind { zoom, undo, swallow, pass };

    // +1 larger, -1 smaller, 0 back to normal.
    static KeyRoute zoom(int step) { return {Kind::zoom, step}; }
    static KeyRoute undo() { return {Kind::undo, 0}; }
    static KeyRoute swallow() { return {Kind::swallow, 0}; }
    static KeyRoute pass() { return {Kind::pass, 0}; }

    // `characters` ignore the modifiers but not Shift (Shift-Command-Z gives "Z").
    static KeyRoute route(bool down, bool command, bool control,
                          const std::optional<std::string>& characters);

    Kind kind() const noexcept { return kind_; }
    // The zoom step; 0 for the other kinds.
    int step() const noexcept { return step_; }

    bool operator==(const KeyRoute&) const = default;

private:
    KeyRoute(Kind kind, int step) : kind_(kind), step_(step) {}

    Kind kind_;
    int step_;
};

}  // namespace brindlecove
