#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Kernel/PlaceID.h"
#include "ProjectsFeature/Project.h"

namespace brindlecove {

using ProjectList = std::vector<Project>;

// The pure rules of the projects: every operation answers the new list (or
// nothing: no change, nothing to store). A session belongs to at most one
// project; no operation makes a second project with a taken name; no operation
// removes a project because it became empty. A name lookup takes the first
// project in list order with that name.
struct ProjectsRules {
    ProjectsRules() = delete;

    // The name of the first project holding the id.
    static std::optional<std::string> projectOf(const std::string& id, const ProjectList& projects);

    // Every project without the id; empty projects stay.
    static ProjectList removing(const std::string& id, const ProjectList& projects);

    // The id at the end of the named project's members (out of every other one first);
    // a project of that name is appended when there is none.
    static ProjectList adding(const std::string& id, const std::string& name, const ProjectList& projects);

    // A new empty project at the end; nothing when the name is taken.
    static std::optional<ProjectList> creating(const std::string& name,
                                               const std::optional<std::string>& folder,
                                               const ProjectList& projects);

    // Renames; onto a taken name the other project merges into the renamed one (its members
    // and missing places appended, its folder dropped). Nothing when no project has the old name.
    static std::optional<ProjectList> renaming(const std::string& from, const std::string& to,
                                               const ProjectList& projects);

    // Sets or (with none) clears the folder; nothing when there is no such project or no change.
    static std::optional<ProjectList> settingFolder(const std::string& name,
                                                    const std::optional<std::string>& folder,
                                                    const ProjectList& projects);

    // Pins to (on) or unpins from a place; nothing when there is no such project or no change.
    static std::optional<ProjectList> pinning(const std::string& name, const PlaceID& place, bool on,
                                              const ProjectList& projects);

    struct Deleted {
        ProjectList projects;
        std::vector<std::string> released;  // the deleted project's members
        bool operator==(const Deleted&) const = default;
    };
    // Removes the project; nothing when there is none.
    static std::optional<Deleted> deleting(const std::string& name, const ProjectList& projects);

    // Moves a project just before another (to the end when that one is missing);
    // nothing when the two names are the same or the project is missing.
    static std::optional<ProjectList> moving(const std::string& name, const std::string& before,
                                             const ProjectList& projects);

    // The projects to show: all while dragging; otherwise those without members or with a member present.
    static ProjectList grouped(const ProjectList& projects, const std::set<std::string>& present,
                               bool dragging);
};

}  // namespace brindlecove
