#pragma once

#include <string>
#include <utility>

#include "Kernel/Geometry.h"

namespace brindlecove {

// The tooltip to show now: its text and the frame of the control it is placed
// against, in the panel window's coordinates (origin top left, y downwards).
struct Tip {
    std::string text;
    Rect frame;

    Tip(std::string text, Rect at) : text(std::move(text)), frame(at) {}

    bool operator==(const Tip&) const = default;
};

}  // namespace brindlecove
