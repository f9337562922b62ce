#include "ScreensModel/Navigation.h"

namespace brindlecove {

void Navigation::acknowledge(const Keys& keys, const PlaceID& in) {
    const auto& all = acknowledged();
    if (auto it = all.find(in); it != all.end() && it->second == keys) return;
    auto next = all;
    next[in] = keys;
    acknowledged_.set(std::move(next));
}

Navigation::Keys Navigation::unseen(const Keys& keys, const PlaceID& in) const {
    const auto& all = acknowledged();
    const auto it = all.find(in);
    if (it == all.end()) return keys;
    Keys left;
    for (const auto& k : keys) {
        if (!it->second.count(k)) left.insert(k);
    }
    return left;
}

}  // namespace brindlecove
