/*
 * Keeps the list of projects and tells the closed list which sessions they hold. A change asks
 * ProjectsRules for the next list and passes it to `save`, which swaps it in, rebuilds the session
 * index, writes the store and, where needed, reloads the closed list. Membership lookups match ids
 * by canonical key, so equivalent spellings find the same session.
 */
#include "ProjectsFeature/Projects.h"

#include <unordered_set>

#include "Core/CanonicalText.h"

namespace brindlecove {

Projects::Projects(ProjectStore& store, Sessions& sessions, Closed& closed)
    : projects_(store.load()), store_(store), sessions_(sessions), closed_(closed) {
    reindex();
    // Tells the closed list what is held before any change; `save` later compares against this
    // set.
    closed_.hold(held());
}

// The index maps a session to a position in `projects_`, so it must be rebuilt whenever the list
// changes: after a move or a deletion an old position could name another project or lie past the
// end.
void Projects::reindex() {
    holder_.clear();
    for (std::size_t at = 0; at < projects_.size(); ++at) {
        // `emplace` keeps the first entry: when projects 0 and 2 both list a session, `projectOf`
        // names project 0.
        for (const std::string& id : projects_[at].sessions) holder_.emplace(canonicalKey(id), at);
    }
}

Closed::Ids Projects::held() const {
    Closed::Ids ids;
    for (const Project& p : projects_) ids.insert(p.sessions.begin(), p.sessions.end());
    return ids;
}

std::optional<std::string> Projects::projectOf(const std::string& id) const {
    auto it = findCanonical(holder_, id);
    if (it == holder_.end()) return std::nullopt;
    return projects_[it->second].name;
}

Projects::Members Projects::members(const Project& project) const {
    // One project in gives one entry out, even when it has no sessions, so `front` is there to
    // move from.
    return std::move(membersOfEach({project}).front());
}

// Indexes the projects once, then walks the live and the closed sessions once each, instead of
// searching them per project. Members therefore come in the order of those two lists, not in the
// order they joined the project.
std::vector<Projects::Members> Projects::membersOfEach(const ProjectList& projects) const {
    // Which projects hold each canonical key (each project once per key).
    std::unordered_map<std::string, std::vector<std::size_t>> holders;
    for (std::size_t i = 0; i < projects.size(); ++i) {
        for (const std::string& id : projects[i].sessions) {
            auto& held = holders[canonicalKey(id)];
            // Projects are visited in rising order, so a repeat within project i finds i at the
            // back: a session listed twice there is still shown once.
            if (held.empty() || held.back() != i) held.push_back(i);
        }
    }
    std::vector<Members> out(projects.size());
    if (holders.empty()) return out;
    auto holdersOf = [&](const std::string& id) -> const std::vector<std::size_t>* {
        auto it = findCanonical(holders, id);
        return it == holders.end() ? nullptr : &it->second;
    };
    for (const Session& s : sessions_.sessions())
        if (const auto* held = holdersOf(s.id()))
            for (std::size_t i : *held) out[i].live.push_back(s);
    for (const Closed::Shown& e : closed_.ended())
        if (const auto* held = holdersOf(e->id()))
            for (std::size_t i : *held) out[i].closed.push_back(e);
    return out;
}

void Projects::add(const std::string& id, const std::string& name) {
    save(ProjectsRules::adding(id, name, projects_));
}

void Projects::remove(const std::string& id) {
    ProjectList next = ProjectsRules::removing(id, projects_);
    // Released before the save, so that the reload at the end of `save` already sees the release.
    closed_.release(id);
    save(std::move(next));
}

void Projects::drop(const std::string& id, const std::string& onto) {
    // An empty target stands for no project: the session is taken out and its closed entry
    // released.
    if (onto.empty()) {
        remove(id);
    } else {
        add(id, onto);
    }
}

void Projects::create(const std::string& name, const std::optional<std::string>& folder) {
    saveIf(ProjectsRules::creating(name, folder, projects_));
}

bool Projects::rename(const std::string& from, const std::string& to) {
    auto next = ProjectsRules::renaming(from, to, projects_);
    if (!next) return false;
    save(std::move(*next), Reload::whenHeldChanged);
    return true;
}

void Projects::setFolder(const std::string& name, const std::optional<std::string>& folder) {
    saveIf(ProjectsRules::settingFolder(name, folder, projects_));
}

void Projects::pin(const std::string& name, const PlaceID& place, bool on) {
    saveIf(ProjectsRules::pinning(name, place, on, projects_));
}

void Projects::deleteProject(const std::string& name) {
    auto deleted = ProjectsRules::deleting(name, projects_);
    if (!deleted) return;
    // The ids come from the deletion's own result, as the saved list no longer has the project to
    // read them from.
    for (const std::string& id : deleted->released) closed_.release(id);
    save(std::move(deleted->projects));
}

void Projects::move(const std::string& name, const std::string& before) {
    saveIf(ProjectsRules::moving(name, before, projects_));
}

void Projects::saveIf(std::optional<ProjectList> next) {
    // No list means nothing to change, so nothing is announced or written.
    if (next) save(std::move(*next), Reload::whenHeldChanged);
}

void Projects::save(ProjectList next, Reload reload) {
    // Announced before the swap, while the old list is still in place for whoever is called.
    willChange();
    projects_ = std::move(next);
    reindex();
    store_.save(projects_);
    // Of the projects the closed list reads only which sessions they hold: a change that
    // released no entry and left that set as it was (a pin, a move, a new folder) leaves the
    // list as it was.
    Closed::Ids holding = held();
    // Compared before `hold`, which would replace the very set it is compared with.
    if (reload == Reload::whenHeldChanged && holding == closed_.heldByProjects()) return;
    closed_.hold(std::move(holding));
    closed_.reload();
}

}  // namespace brindlecove
