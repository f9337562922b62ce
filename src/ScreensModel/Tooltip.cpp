#include "ScreensModel/Tooltip.h"

#include <utility>

#include "Kernel/Config.h"

namespace brindlecove {

Tooltip::Tooltip(std::string text, HUDWindow& window, Scheduler& scheduler)
    : text_(std::move(text)),
      window_(window),
      scheduler_(scheduler),
      self_(std::make_shared<Tooltip*>(this)) {}

void Tooltip::hover(bool inside) {
    cancel();
    if (!inside) {
        clearOwnTip();
        return;
    }
    waiting_ = true;
    const std::uint64_t mine = generation_;
    std::weak_ptr<Tooltip*> weak = self_;
    scheduler_.after(Config::Controls::tipDelay, [weak, mine] {
        auto self = weak.lock();
        if (!self) return;
        Tooltip& tip = **self;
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
