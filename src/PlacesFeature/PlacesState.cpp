/*
 * Holds the sets of filed sessions and turns them to and from JSON. The constructor, the rules and
 * `fromJson` store sets through `set`, which keeps empty ones out, so states with the same filings
 * and flag compare equal.
 */
#include "PlacesFeature/PlacesState.h"

namespace brindlecove {

namespace {

constexpr const char* kSeeded = "seeded";

}  // namespace

PlacesState::PlacesState(Members members, bool seeded) : seeded(seeded) {
    for (auto& [place, ids] : members) set(place, std::move(ids));
}

const PlacesState::Ids& PlacesState::members(const PlaceID& place) const {
    // One shared empty set, so that a place without an entry can still be answered by reference.
    static const Ids none;
    auto it = members_.find(place);
    return it == members_.end() ? none : it->second;
}

void PlacesState::set(const PlaceID& place, Ids ids) {
    if (ids.empty()) {
        members_.erase(place);
    } else {
        members_.insert_or_assign(place, std::move(ids));
    }
}

Json PlacesState::toJson() const {
    Json out = Json::object();
    for (const auto& [place, ids] : members_) out[place.rawValue] = encodeJson(ids);
    // Written last: the flag is never lost to a place that happens to be called so.
    out[kSeeded] = seeded;
    return out;
}

Result<PlacesState> PlacesState::fromJson(const Json& j) {
    if (!j.is_object()) return Error{"places: expected an object"};
    PlacesState out;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == kSeeded) {
            if (!it.value().is_boolean()) return Error{"places: \"seeded\" must be a Bool"};
            out.seeded = it.value().get<bool>();
            continue;
        }
        auto ids = decodeJson<Ids>(it.value());
        // A list that does not decode costs just its own key, while a wrong "seeded" fails the
        // whole read.
        if (ids) out.set(PlaceID{it.key()}, std::move(ids).value());
    }
    return out;
}

}  // namespace brindlecove
