// Starting new agent sessions in terminals. The new id travels in the trigger, so the
// session is grouped and named before its hook file exists.

#include "Core/Flows.h"

namespace brindlecove {
namespace {

// The command is built only to see whether there is one for this agent and id; its text is
// dropped.
bool startsWithoutPrompt(Agent agent, const std::string& id) {
    return agent::startCommand(agent, id, std::nullopt).has_value();
}

void addName(std::vector<AnyStep>& steps, const std::string& id, const std::optional<std::string>& name) {
    // An empty name must not become a step, because renaming to an empty name removes the custom
    // name.
    if (name && !name->empty()) steps.emplace_back(NameSession{id, *name});
}

}  // namespace

Plan NewSession::plan(const NewSessionFrom& start, const Snapshot& snapshot) const {
    const SessionRecord* base = snapshot[start.session];
    // The base session lends its folder, so without a cwd there is nothing to start in. Its life
    // is not checked: an ended session serves as well as a live one.
    if (!base || !base->cwd || !startsWithoutPrompt(start.agent, start.id)) return Plan::nothing();
    std::vector<AnyStep> steps;
    if (base->project && start.joinsProject) steps.emplace_back(JoinProject{start.id, *base->project});
    steps.emplace_back(StartSession{start.id, *base->cwd, start.agent});
    addName(steps, start.id, start.name);
    steps.emplace_back(Settle{});
    return Plan::run(std::move(steps));
}

Plan NewSessionInFolder::plan(const NewSessionInProject& start, const Snapshot& snapshot) const {
    // The folder comes from the trigger, not from the project's record; the snapshot only confirms
    // that the project exists.
    if (!projectExactly(snapshot, start.project) || !startsWithoutPrompt(start.agent, start.id))
        return Plan::nothing();
    std::vector<AnyStep> steps{JoinProject{start.id, start.project},
                               StartSession{start.id, start.folder, start.agent}};
    addName(steps, start.id, start.name);
    steps.emplace_back(Settle{});
    return Plan::run(std::move(steps));
}

Plan Branch::plan(const BranchSession& branch, const Snapshot& snapshot) const {
    const SessionRecord* base = snapshot[branch.session];
    // A branch keeps the base's agent, so the test is whether that agent has a fork command.
    if (!base || !base->cwd || !agent::forkCommand(base->agent, branch.id, base->id)) return Plan::nothing();
    std::vector<AnyStep> steps;
    if (base->project) steps.emplace_back(JoinProject{branch.id, *base->project});
    steps.emplace_back(StartSession{branch.id, *base->cwd, base->agent, std::nullopt, base->id});
    // The user's name wins over the title: "Fix tests" becomes "Fix tests ⑂". The added sign means
    // the label is never empty, so addName's check is not needed.
    const std::string& label = base->name ? *base->name : base->title;
    steps.emplace_back(NameSession{branch.id, label + " \u2442"});
    steps.emplace_back(Settle{});
    return Plan::run(std::move(steps));
}

}  // namespace brindlecove
