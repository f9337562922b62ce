// The two group actions that add a condition or a second hand-over.

#include "Core/Flows.h"

namespace brindlecove {

Plan CreateProjectFlow::plan(const CreateProject& create, const Snapshot& snapshot) const {
    if (snapshot.projectNamed(create.name)) return Plan::nothing();
    std::vector<AnyStep> steps{HandOver<CreateProject>{create}};
    if (create.place) steps.emplace_back(HandOver<PinProject>{PinProject{create.name, *create.place, true}});
    return Plan::run(std::move(steps));
}

Plan RenameProjectFlow::plan(const RenameProject& rename, const Snapshot&) const {
    if (rename.from == rename.to) return Plan::nothing();
    return Plan::run({HandOver<RenameProject>{rename}});
}

}  // namespace brindlecove
