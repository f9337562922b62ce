#pragma once

#include <optional>
#include <string>
#include <utility>

#include "Kernel/Agent.h"

namespace brindlecove {

// A session that the terminal layer is to reopen, start or branch in a tab.
// `cwd`, `id` and `agent` are fixed once made; `prompt` (the first message of
// a session being started) and `forkOf` (the session a new one branches from)
// may be set later. An absent prompt differs from an empty one.
// Lives only in memory; not JSON-coded.
struct Resumable {
    std::string cwd;
    std::string id;
    Agent agent = Agent::claude;
    std::optional<std::string> prompt;
    std::optional<std::string> forkOf;

    Resumable() = default;
    Resumable(std::string cwd, std::string id, Agent agent, std::optional<std::string> prompt = std::nullopt,
              std::optional<std::string> forkOf = std::nullopt)
        : cwd(std::move(cwd)),
          id(std::move(id)),
          agent(agent),
          prompt(std::move(prompt)),
          forkOf(std::move(forkOf)) {}

    bool operator==(const Resumable&) const = default;
};

}  // namespace brindlecove
