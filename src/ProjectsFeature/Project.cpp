/*
 * Compares projects and their ids as canonical Unicode text, and turns projects to and from JSON.
 * An "é" stored as one code point equals an "e" followed by a combining accent, so a byte
 * comparison would tell equal names apart.
 */
#include "ProjectsFeature/Project.h"

#include <algorithm>

#include "Core/CanonicalText.h"

namespace brindlecove {

bool sameText(const std::string& a, const std::string& b) {
    return canonicallyEqual(std::string_view(a), std::string_view(b));
}

bool sameText(const PlaceID& a, const PlaceID& b) {
    return sameText(a.rawValue, b.rawValue);
}

bool Project::operator==(const Project& other) const {
    // Order counts: sessions a, b differ from b, a. The four-iterator form of `std::equal` also
    // compares lengths, so a list does not equal its own beginning.
    auto same = [](const auto& x, const auto& y) { return sameText(x, y); };
    return sameText(name, other.name) &&
           std::equal(sessions.begin(), sessions.end(), other.sessions.begin(), other.sessions.end(), same) &&
           canonicallyEqual(folder, other.folder) &&
           std::equal(places.begin(), places.end(), other.places.begin(), other.places.end(), same);
}

Json Project::toJson() const {
    return ObjectWriter()
        .put("name", name)
        .put("sessions", sessions)
        .put("folder", folder)
        .put("places", places)
        .done();
}

Result<Project> Project::fromJson(const Json& j) {
    ObjectReader r(j, "project");
    Project p;
    p.name = r.req<std::string>("name");
    p.sessions = r.req<std::vector<std::string>>("sessions");
    p.folder = r.opt<std::string>("folder");
    // An absent list becomes an empty one, so users of a project need not tell the two apart.
    p.places = r.opt<std::vector<PlaceID>>("places").value_or(std::vector<PlaceID>{});
    return r.finish(std::move(p));
}

}  // namespace brindlecove
