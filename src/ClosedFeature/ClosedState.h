#pragma once

#include <set>
#include <string>

#include "Kernel/Json.h"

namespace brindlecove {

// The persisted marks of ended sessions.
struct ClosedState {
    using Ids = std::set<std::string>;

    // Kept by the developer: listed even when it ended deliberately.
    Ids saved;
    // Incinerated from the HUD; the next retention pass consumes the mark.
    Ids discarded;
    // History file kept, but left out of the visible list.
    Ids hidden;

    ClosedState() = default;
    ClosedState(Ids saved, Ids discarded, Ids hidden)
        : saved(std::move(saved)), discarded(std::move(discarded)), hidden(std::move(hidden)) {}

    bool operator==(const ClosedState&) const = default;

    // All three keys are required; duplicate ids collapse into one.
    static Result<ClosedState> fromJson(const Json& j);
    // Always the three keys, each an array of ids.
    Json toJson() const;
};

}  // namespace brindlecove
