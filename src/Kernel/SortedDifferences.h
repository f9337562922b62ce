#pragma once

#include <string>
#include <vector>

namespace brindlecove {

// Walks two sequences sorted by key side by side and adds to `out` each key that is in only one
// of them, or in both under values `same` tells apart; answers whether it added any.
template <class Was, class Now, class WasKey, class NowKey, class Same>
bool addDifferences(const Was& was, const Now& now, WasKey wasKey, NowKey nowKey, Same same,
                    std::vector<std::string>& out) {
    bool any = false;
    auto a = was.begin();
    auto b = now.begin();
    while (a != was.end() || b != now.end()) {
        if (b == now.end() || (a != was.end() && wasKey(*a) < nowKey(*b))) {
            out.emplace_back(wasKey(*a++));
        } else if (a == was.end() || nowKey(*b) < wasKey(*a)) {
            out.emplace_back(nowKey(*b++));
        } else {
            const bool differ = !same(*a, *b);
            if (differ) out.emplace_back(wasKey(*a));
            ++a;
            ++b;
            if (!differ) continue;
        }
        any = true;
    }
    return any;
}

}  // namespace brindlecove
