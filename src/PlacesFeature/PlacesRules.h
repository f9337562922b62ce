#pragma once

// Pure rules of place membership: where a session is, and the states that moving,
// seeding and tidying give.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "PlacesFeature/Place.h"
#include "PlacesFeature/PlacesState.h"

namespace brindlecove {

using PlaceList = std::vector<std::shared_ptr<const Place>>;

namespace PlacesRules {

// The first place of `chain` that holds the session; the chain's last place when none does
// (none only for an empty chain).
const Place* place(const std::string& session, const PlaceList& chain, const PlacesState& state);

// The session taken out of every set, then added to the target's set when it keeps a list.
PlacesState moving(const std::string& session, const Place& to, const PlacesState& state);

// Once: every saved id added to the set of `into`. The result is seeded either way.
PlacesState seeded(const PlacesState& state, const std::set<std::string>& saved, const PlaceID& into);

// Every set cut down to the ids in `have`.
PlacesState tidy(const PlacesState& state, const std::set<std::string>& have);

}  // namespace PlacesRules
}  // namespace brindlecove
