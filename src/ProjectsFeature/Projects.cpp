#include "ProjectsFeature/Projects.h"

#include <algorithm>

namespace brindlecove {

namespace {

bool isMember(const Project& project, const std::string& id) {
    return std::any_of(project.sessions.begin(), project.sessions.end(),
                       [&](const std::string& s) { return sameText(s, id); });
}

}  // namespace

Projects::Projects(ProjectStore& store, Sessions& sessions, Closed& closed)
    : projects_(store.load()), store_(store), sessions_(sessions), closed_(closed) {
    closed_.hold(held());
}

Closed::Ids Projects::held() const {
    Closed::Ids ids;
    for (const Project& p : projects_) ids.insert(p.sessions.begin(), p.sessions.end());
    return ids;
}

std::optional<std::string> Projects::projectOf(const std::string& id) const {
    return ProjectsRules::projectOf(id, projects_);
}

Projects::Members Projects::members(const Project& project) const {
    Members out;
    for (const Session& s : sessions_.sessions()) {
        if (isMember(project, s.id())) out.live.push_back(s);
    }
    for (const Ended& e : closed_.ended()) {
        if (isMember(project, e.id())) out.closed.push_back(e);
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
    store_.save(projects_);
    closed_.hold(held());
    closed_.reload();
}

}  // namespace brindlecove
