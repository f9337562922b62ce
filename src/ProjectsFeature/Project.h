#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Kernel/Json.h"
#include "Kernel/PlaceID.h"

namespace brindlecove {

// A project (a group in the HUD): a named list of sessions with an optional
// working folder and the places it is pinned to. Texts compare as Unicode
// text: exactly and case-sensitively, canonically equivalent forms equal.
struct Project {
    std::string name;                   // also its identity
    std::vector<std::string> sessions;  // members, in the order they joined
    std::optional<std::string> folder;  // where its sessions start, when the developer set one
    std::vector<PlaceID> places;        // its header shows there even with none of its sessions

    const std::string& id() const noexcept { return name; }

    bool operator==(const Project& other) const;

    // "folder" left out when there is none; "places" always written.
    Json toJson() const;
    // "name" and "sessions" required; "folder" may be missing or null; a missing or
    // null "places" reads as none.
    static Result<Project> fromJson(const Json& j);
};

// Whether two texts are the same name or id: canonically equivalent Unicode.
bool sameText(const std::string& a, const std::string& b);
bool sameText(const PlaceID& a, const PlaceID& b);

}  // namespace brindlecove
