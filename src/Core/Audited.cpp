#include "Core/Audited.h"

namespace brindlecove {

void checkFromScratch(Today& today) noexcept {
    Ledger shown = today.shown();
    Ledger afresh = today.afresh();
    Missed missed = Missed::between(shown, afresh);
    if (!missed.isEmpty()) today.missed(missed);
}

Missed Missed::between(const Ledger& before, const Ledger& after) {
    Missed missed;
    const auto& a = before.records();
    const auto& b = after.records();
    // Both maps are keyed in ascending byte order, which for UTF-8 is code point order:
    // walking them side by side gives the union of ids already sorted.
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() || j != b.end()) {
        if (j == b.end() || (i != a.end() && i->first < j->first)) {
            missed.rows.push_back(i->first);
            ++i;
        } else if (i == a.end() || j->first < i->first) {
            missed.rows.push_back(j->first);
            ++j;
        } else {
            if (!(i->second == j->second)) missed.rows.push_back(i->first);
            ++i;
            ++j;
        }
    }
    const LedgerParts& p = before.parts();
    const LedgerParts& q = after.parts();
    auto differs = [](const auto& x, const auto& y) { return x != y && !(*x == *y); };
    if (differs(p.order, q.order)) missed.parts.emplace_back("order");
    if (differs(p.history, q.history)) missed.parts.emplace_back("history");
    if (differs(p.projects, q.projects)) missed.parts.emplace_back("projects");
    if (differs(p.places, q.places)) missed.parts.emplace_back("places");
    return missed;
}

}  // namespace brindlecove
