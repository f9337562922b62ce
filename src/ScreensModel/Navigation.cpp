/*
 * Each change copies the published value, edits the copy and sets it whole, so several ids go out
 * as one announcement.
 */
#include "ScreensModel/Navigation.h"

#include <utility>

#include "Kernel/Config.h"

namespace brindlecove {

void Navigation::acknowledge(const Keys& keys, const PlaceID& in) {
    const auto& all = acknowledged();
    if (auto it = all.find(in); it != all.end() && it->second == keys) return;
    auto next = all;
    next[in] = keys;
    acknowledged_.set(std::move(next));
}

void Navigation::slideOut(const std::vector<std::string>& ids, std::function<void()> then,
                          Scheduler& scheduler) {
    std::set<std::string> added;
    for (const auto& id : ids) {
        if (!ejecting().count(id)) added.insert(id);
    }
    // An empty list does not stop here: its `then` still runs after the delay. With a already
    // sliding, a request for a and b goes on and adds only b.
    if (!ids.empty() && added.empty()) return;
    auto sliding = ejecting();
    sliding.insert(added.begin(), added.end());
    setEjecting(std::move(sliding));
    auto weak = life_.weak();
    scheduler.after(Config::Controls::ejectClose, [weak, added, then = std::move(then)] {
        // Runs before the model is looked up, so the eject happens even when the model is gone.
        if (then) then();
        auto* self = weak.get();
        if (!self) return;
        Navigation& nav = *self;
        // Read afresh, as other slides may have begun or ended during the delay.
        auto left = nav.ejecting();
        for (const auto& id : added) left.erase(id);
        nav.setEjecting(std::move(left));
    });
}

}  // namespace brindlecove
