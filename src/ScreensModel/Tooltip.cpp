/*
 * Shows a control's tip after a delay and takes it back. Each hover or withdrawal first raises the
 * generation, so an earlier callback on the scheduler finds its number outdated. A callback that
 * is still current publishes the tip in the window model.
 */
#include "ScreensModel/Tooltip.h"

#include <utility>

#include "Kernel/Config.h"

namespace brindlecove {

Tooltip::Tooltip(std::string text, HUDWindow& window, Scheduler& scheduler)
    : text_(std::move(text)),
      window_(window),
      scheduler_(scheduler) {}

void Tooltip::hover(bool inside) {
    cancel();
    if (!inside) {
        clearOwnTip();
        return;
    }
    waiting_ = true;
    // The flag alone would not do: after leaving and entering again it is true once more, and only
    // the number tells the old wait from the new.
    const std::uint64_t mine = generation_;
    auto weak = life_.weak();
    scheduler_.after(Config::Controls::tipDelay, [weak, mine] {
        auto* self = weak.get();
        if (!self) return;
        Tooltip& tip = *self;
        if (!tip.waiting_ || tip.generation_ != mine) return;
        tip.waiting_ = false;
        tip.window_.setTip(Tip(tip.text_, tip.frame_));
    });
}

void Tooltip::withdraw() {
    cancel();
    clearOwnTip();
}

void Tooltip::cancel() noexcept {
    ++generation_;
    waiting_ = false;
}

void Tooltip::clearOwnTip() {
    if (window_.tip() && window_.tip()->text == text_) window_.setTip(std::nullopt);
}

}  // namespace brindlecove
