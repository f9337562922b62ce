#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Kernel/Json.h"

namespace brindlecove {

// What the sessions model remembers between runs about the session list.
struct SessionsState {
    // Session id -> the `since` of the finished turn the user has seen.
    std::map<std::string, double> seen;
    std::set<std::string> flagged;
    // The list's order; an id may stand for a live or an ended session.
    std::vector<std::string> order;
    // The last non-empty live title of each session, kept after it ends.
    std::map<std::string, std::string> knownTitles;
    // Hidden for good: never listed again.
    std::set<std::string> incinerated;

    bool operator==(const SessionsState&) const = default;

    // An absent or null key reads as empty; a key of the wrong type fails the whole object.
    static Result<SessionsState> fromJson(const Json& j);
    // Always writes all five keys.
    Json toJson() const;
};

}  // namespace brindlecove
