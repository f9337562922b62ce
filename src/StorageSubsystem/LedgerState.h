#pragma once

#include <cstdint>

#include "ClosedFeature/ClosedState.h"
#include "Kernel/Json.h"
#include "PlacesFeature/PlacesState.h"
#include "ProjectsFeature/ProjectsRules.h"
#include "SessionsFeature/SessionsState.h"

namespace brindlecove {

// The content of state/ledger.json: the four lasting lists of the session
// features in one file. All five keys are required when reading; a missing key
// or a part that does not decode makes the whole file unreadable. The version
// is written as 1 for a new ledger and otherwise kept as it was read: it is
// never compared with anything.
struct LedgerState {
    std::int64_t version = 1;
    SessionsState sessions;
    ClosedState closed;
    PlacesState places;
    ProjectList projects;

    bool operator==(const LedgerState&) const = default;

    static Result<LedgerState> fromJson(const Json& j);
    Json toJson() const;
};

}  // namespace brindlecove
