/*
 * Works out changes to the list of projects without touching the list passed in: an operation
 * copies it, edits the copy and returns that. An empty optional tells the caller that there is
 * nothing to store. Names, session ids and places are compared by sameText or by canonical key,
 * not by ==, so a lookup and a later erase agree on what counts as the same text. Most operations
 * start from named and use its iterator or its position in the copy.
 */
#include "ProjectsFeature/ProjectsRules.h"

#include <algorithm>

#include "Core/CanonicalText.h"

namespace brindlecove {

namespace {

template <class List, class Value>
bool holds(const List& list, const Value& value) {
    return std::any_of(list.begin(), list.end(), [&](const auto& x) { return sameText(x, value); });
}

// Takes the list by non-const reference because callers edit or erase through the iterator. A
// missing name gives end(), which moving uses as an insert position.
ProjectList::iterator named(ProjectList& projects, const std::string& name) {
    return std::find_if(projects.begin(), projects.end(),
                        [&](const Project& p) { return sameText(p.name, name); });
}

}  // namespace

std::optional<std::string> ProjectsRules::projectOf(const std::string& id, const ProjectList& projects) {
    for (const Project& p : projects) {
        if (holds(p.sessions, id)) return p.name;
    }
    return std::nullopt;
}

ProjectList ProjectsRules::removing(const std::string& id, const ProjectList& projects) {
    ProjectList out = projects;
    // Visits the whole list instead of stopping at the first holder, so an id that was listed
    // twice disappears completely.
    for (Project& p : out) std::erase_if(p.sessions, [&](const std::string& s) { return sameText(s, id); });
    return out;
}

ProjectList ProjectsRules::adding(const std::string& id, const std::string& name,
                                  const ProjectList& projects) {
    // Taking the id out first keeps it in one project at most. It also means that adding a to a
    // project holding {a, b} gives {b, a}.
    ProjectList out = removing(id, projects);
    if (auto it = named(out, name); it != out.end()) {
        it->sessions.push_back(id);
    } else {
        out.push_back(Project{name, {id}, std::nullopt, {}});
    }
    return out;
}

std::optional<ProjectList> ProjectsRules::creating(const std::string& name,
                                                   const std::optional<std::string>& folder,
                                                   const ProjectList& projects) {
    ProjectList out = projects;
    if (named(out, name) != out.end()) return std::nullopt;
    out.push_back(Project{name, {}, folder, {}});
    return out;
}

std::optional<ProjectList> ProjectsRules::renaming(const std::string& from, const std::string& to,
                                                   const ProjectList& projects) {
    ProjectList out = projects;
    auto renamed = named(out, from);
    if (renamed == out.end()) return std::nullopt;
    // Two names that are the same text give the list back unchanged, since nothing would mean that
    // the old name is missing. Without this exit, the search for the new name could find the
    // project itself and erase it.
    if (sameText(from, to)) return out;
    // A position is kept because the erase below may invalidate the iterator.
    std::size_t at = static_cast<std::size_t>(renamed - out.begin());
    if (auto other = named(out, to); other != out.end()) {
        Project merged = std::move(*other);
        std::size_t otherAt = static_cast<std::size_t>(other - out.begin());
        out.erase(other);
        // Erasing an earlier project shifts the renamed one down: with the other at 0 and this one
        // at 2, it is now at 1.
        if (otherAt < at) --at;
        Project& target = out[at];
        // Members are appended unchecked, relying on a session being in one project at most.
        // Places are checked, since both projects may be pinned to the same one.
        target.sessions.insert(target.sessions.end(), merged.sessions.begin(), merged.sessions.end());
        for (const PlaceID& place : merged.places) {
            if (!holds(target.places, place)) target.places.push_back(place);
        }
    }
    out[at].name = to;
    return out;
}

std::optional<ProjectList> ProjectsRules::settingFolder(const std::string& name,
                                                        const std::optional<std::string>& folder,
                                                        const ProjectList& projects) {
    ProjectList out = projects;
    auto it = named(out, name);
    if (it == out.end() || canonicallyEqual(it->folder, folder)) return std::nullopt;
    it->folder = folder;
    return out;
}

std::optional<ProjectList> ProjectsRules::pinning(const std::string& name, const PlaceID& place, bool on,
                                                  const ProjectList& projects) {
    ProjectList out = projects;
    auto it = named(out, name);
    // The place is already in the wanted state when its presence equals `on`: pinned and asked to
    // pin, or absent and asked to unpin.
    if (it == out.end() || holds(it->places, place) == on) return std::nullopt;
    if (on) {
        it->places.push_back(place);
    } else {
        std::erase_if(it->places, [&](const PlaceID& p) { return sameText(p, place); });
    }
    return out;
}

std::optional<ProjectsRules::Deleted> ProjectsRules::deleting(const std::string& name,
                                                              const ProjectList& projects) {
    ProjectList out = projects;
    auto it = named(out, name);
    if (it == out.end()) return std::nullopt;
    // The members are taken out before the erase destroys the project that holds them.
    std::vector<std::string> released = std::move(it->sessions);
    out.erase(it);
    return Deleted{std::move(out), std::move(released)};
}

std::optional<ProjectList> ProjectsRules::moving(const std::string& name, const std::string& before,
                                                 const ProjectList& projects) {
    if (sameText(name, before)) return std::nullopt;
    ProjectList out = projects;
    auto it = named(out, name);
    if (it == out.end()) return std::nullopt;
    Project moved = std::move(*it);
    out.erase(it);
    // The target is looked up after the erase, so its position is right for the shortened list.
    // Moving A before C in [A, B, C] leaves [B, C], then gives [B, A, C].
    out.insert(named(out, before), std::move(moved));
    return out;
}

ProjectList ProjectsRules::grouped(const ProjectList& projects, const std::set<std::string>& present,
                                   bool dragging) {
    // The present ids by canonical key, made once at the first member looked up: each member is
    // then one lookup, not a Unicode comparison with every present id.
    std::optional<std::set<std::string>> keys;
    auto isPresent = [&](const std::string& id) {
        if (!keys) {
            keys.emplace();
            for (const std::string& s : present) keys->insert(canonicalKey(s));
        }
        return findCanonical(*keys, id) != keys->end();
    };
    ProjectList out;
    for (const Project& p : projects) {
        // The cheap tests come first, so the key set is not built while dragging or when the
        // projects have no members.
        if (dragging || p.sessions.empty() || std::any_of(p.sessions.begin(), p.sessions.end(), isPresent))
            out.push_back(p);
    }
    return out;
}

}  // namespace brindlecove
