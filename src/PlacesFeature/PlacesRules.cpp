/*
 * Pure functions that take one membership state and give back another, leaving the given one
 * untouched. Changed sets are written through PlacesState::set, so one that ends up empty loses
 * its entry.
 */
#include "PlacesFeature/PlacesRules.h"

namespace brindlecove::PlacesRules {

const Place* place(const std::string& session, const PlaceList& chain, const PlacesState& state) {
    for (const auto& p : chain)
        if (p->holds(session, state)) return p.get();
    return chain.empty() ? nullptr : chain.back().get();
}

PlacesState moving(const std::string& session, const Place& to, const PlacesState& state) {
    PlacesState out({}, state.seeded);
    // Each set is copied, edited and stored, so a session found in two sets leaves both.
    for (auto [place, ids] : state.members()) {
        ids.erase(session);
        out.set(place, std::move(ids));
    }
    // A target without a list records nothing, so the session then has no entry at all.
    if (to.keepsList()) {
        auto ids = out.members(to.id);
        ids.insert(session);
        out.set(to.id, std::move(ids));
    }
    return out;
}

PlacesState seeded(const PlacesState& state, const std::set<std::string>& saved, const PlaceID& into) {
    PlacesState out = state;
    out.seeded = true;
    // Adding the saved ids twice would refile sessions moved elsewhere since the first time.
    if (state.seeded) return out;
    auto ids = out.members(into);
    ids.insert(saved.begin(), saved.end());
    out.set(into, std::move(ids));
    return out;
}

PlacesState tidy(const PlacesState& state, const std::set<std::string>& have) {
    PlacesState out({}, state.seeded);
    for (auto [place, ids] : state.members()) {
        std::erase_if(ids, [&](const std::string& id) { return !have.count(id); });
        out.set(place, std::move(ids));
    }
    return out;
}

}  // namespace brindlecove::PlacesRules
