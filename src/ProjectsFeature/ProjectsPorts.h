#pragma once

#include "ProjectsFeature/ProjectsRules.h"

namespace brindlecove {

// Where the list of projects is kept (the ledger file's "projects" member).
class ProjectStore {
public:
    virtual ~ProjectStore() = default;
    // The stored list; empty when there is none.
    virtual ProjectList load() noexcept = 0;
    virtual void save(const ProjectList& projects) noexcept = 0;
};

}  // namespace brindlecove
