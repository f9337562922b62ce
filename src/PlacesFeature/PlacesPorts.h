#pragma once

#include "PlacesFeature/PlacesState.h"

namespace brindlecove {

// Where place membership is kept (the ledger file's "places" member).
class PlacesStateStore {
public:
    virtual ~PlacesStateStore() = default;
    // The stored state; the empty one (no members, not seeded) when there is none.
    virtual PlacesState load() noexcept = 0;
    virtual void save(const PlacesState& state) noexcept = 0;
};

}  // namespace brindlecove
