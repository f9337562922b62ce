#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ClosedFeature/Closed.h"
#include "Kernel/PlaceID.h"
#include "Kernel/Signal.h"
#include "ProjectsFeature/ProjectsPorts.h"
#include "ProjectsFeature/ProjectsRules.h"
#include "SessionsFeature/Sessions.h"

namespace brindlecove {

// The observable model of the developer's projects, in the developer's order.
// Every change goes through the rules, is published, stored, and handed to the
// closed model (which sessions projects hold) before that model reloads.
// Main thread only; no locks.
class Projects {
public:
    // Loads the list and tells the closed model what it holds; neither stores nor reloads.
    Projects(ProjectStore& store, Sessions& sessions, Closed& closed);

    Projects(const Projects&) = delete;
    Projects& operator=(const Projects&) = delete;

    // Every project (published).
    const ProjectList& projects() const noexcept { return projects_; }

    // The name of the project holding the session, if any.
    std::optional<std::string> projectOf(const std::string& id) const;

    struct Members {
        std::vector<Session> live;  // in the sessions model's order
        Closed::List closed;        // newest first, as the closed model lists them
    };
    Members members(const Project& project) const;
    // The members of each project, as `members` gives them, with each session's id keyed once
    // for all of them.
    std::vector<Members> membersOfEach(const ProjectList& projects) const;

    // Always stores, even when nothing changed.
    void add(const std::string& id, const std::string& name);
    // Releases the session's hidden history entry, then stores; always stores.
    void remove(const std::string& id);
    // A non-empty name adds the session there; the empty name removes it from its project.
    void drop(const std::string& id, const std::string& onto);

    // These store only when the rules give a new list.
    void create(const std::string& name, const std::optional<std::string>& folder);
    // False when no project has the old name.
    bool rename(const std::string& from, const std::string& to);
    void setFolder(const std::string& name, const std::optional<std::string>& folder);
    void pin(const std::string& name, const PlaceID& place, bool on);
    // Releases each member's hidden history entry, then stores the rest.
    void deleteProject(const std::string& name);
    void move(const std::string& name, const std::string& before);

    // Announced before `projects` is republished.
    WillChange willChange;

private:
    // Publishes, stores, hands the held set to the closed model and reloads it.
    // Whether the closed list reloads after a save: always (a change that may release
    // entries), or only when the set of held sessions changed.
    enum class Reload { always, whenHeldChanged };
    void save(ProjectList next, Reload reload = Reload::always);
    void saveIf(std::optional<ProjectList> next);
    Closed::Ids held() const;
    // Rebuilds `holder_`; called wherever `projects_` is replaced.
    void reindex();

    ProjectList projects_;
    // Each member's canonical key to the position of the first project holding it.
    std::unordered_map<std::string, std::size_t> holder_;
    ProjectStore& store_;
    Sessions& sessions_;
    Closed& closed_;
};

}  // namespace brindlecove
