#include "ProjectsFeature/Projects.h"

#include <unordered_set>

#include "Core/CanonicalText.h"

namespace brindlecove {

Projects::Projects(ProjectStore& store, Sessions& sessions, Closed& closed)
    : projects_(store.load()), store_(store), sessions_(sessions), closed_(closed) {
    reindex();
    closed_.hold(held());
}

void Projects::reindex() {
    holder_.clear();
    for (std::size_t at = 0; at < projects_.size(); ++at) {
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
    std::unordered_set<std::string> keys;
    for (const std::string& id : project.sessions) keys.insert(canonicalKey(id));
    auto isMember = [&](const std::string& id) { return findCanonical(keys, id) != keys.end(); };
    Members out;
    for (const Session& s : sessions_.sessions()) {
        if (isMember(s.id())) out.live.push_back(s);
    }
    for (const Ended& e : closed_.ended()) {
        if (isMember(e.id())) out.closed.push_back(e);
    }
    return out;
}

void Projects::add(const std::string& id, const std::string& name) {
    save(ProjectsRules::adding(id, name, projects_));
}

void Projects::remove(const std::string& id) {
    ProjectList next = ProjectsRules::removing(id, projects_);
    closed_.release(id);
    save(std::move(next));
}

void Projects::drop(const std::string& id, const std::string& onto) {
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
    save(std::move(*next));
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
    for (const std::string& id : deleted->released) closed_.release(id);
    save(std::move(deleted->projects));
}

void Projects::move(const std::string& name, const std::string& before) {
    saveIf(ProjectsRules::moving(name, before, projects_));
}

void Projects::saveIf(std::optional<ProjectList> next) {
    if (next) save(std::move(*next));
}

void Projects::save(ProjectList next) {
    willChange();
    projects_ = std::move(next);
    reindex();
    store_.save(projects_);
    closed_.hold(held());
    closed_.reload();
}

}  // namespace brindlecove
