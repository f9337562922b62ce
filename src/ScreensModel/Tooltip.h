#pragma once

// The HUD's own tooltips, apart from the toolkit: one `Tooltip` per control,
// with the tip's text. After the pointer rests on the control for 0.6 seconds
// it publishes a `Tip` with the control's frame as measured at that moment in
// the window model; it withdraws it when the pointer leaves, on a click, when
// the control disappears and when a menu starts tracking. A tooltip only ever
// clears a tip with its own text, so two controls with one text share a tip.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "Kernel/Geometry.h"
#include "Kernel/Lifeline.h"
#include "ScreensModel/ScreensPorts.h"
#include "WindowFeature/HUDWindow.h"

namespace brindlecove {

class Tooltip {
public:
    Tooltip(std::string text, HUDWindow& window, Scheduler& scheduler);
    Tooltip(const Tooltip&) = delete;
    Tooltip& operator=(const Tooltip&) = delete;

    const std::string& text() const noexcept { return text_; }
    bool waiting() const noexcept { return waiting_; }
    // The window model shows a tip with this text now.
    bool shown() const { return window_.tip() && window_.tip()->text == text_; }

    // The control's frame in the panel window's coordinates (y downwards).
    void measured(const Rect& frame) noexcept { frame_ = frame; }
    // The pointer entered (true) or left (false) the control.
    void hover(bool inside);
    // A click, the control disappearing, or a menu starting to track.
    void withdraw();

private:
    void cancel() noexcept;
    void clearOwnTip();

    std::string text_;
    HUDWindow& window_;
    Scheduler& scheduler_;
    Rect frame_;
    bool waiting_ = false;
    std::uint64_t generation_ = 0;  // a wait is cancelled by moving past its number
    Lifeline<Tooltip> life_{*this};
};

}  // namespace brindlecove
