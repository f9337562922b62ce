#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kernel/Json.h"

namespace brindlecove {

// The coding agent of a session.
enum class Agent { claude, codex, codexApp };

namespace agent {

enum class Home { terminal, app };

inline constexpr std::array<Agent, 3> allCases = {Agent::claude, Agent::codex, Agent::codexApp};

// Lenient: "codex" and "codex-app" name their agents; anything else (or nothing) is claude.
Agent lenient(const std::optional<std::string>& text) noexcept;
// Strict: exactly one of the three raw values.
std::optional<Agent> fromRaw(std::string_view raw) noexcept;

std::string_view rawValue(Agent a) noexcept;
std::string_view name(Agent a) noexcept;
std::optional<std::string_view> tag(Agent a) noexcept;
Home home(Agent a) noexcept;

// The Codex app's thread link ("codex://threads/<id>"); none for the command-line agents.
std::optional<std::string> link(Agent a, std::string_view sessionId);

// Command lines typed into a terminal. Resume and fork lines quote their ids;
// start lines take the new id as it is, so they are given only for an id of
// letters, digits, "-", "_" and "." (the program's own lower-case UUIDs).
std::optional<std::string> resumeCommand(Agent a, std::string_view sessionId);
std::optional<std::string> startCommand(Agent a, std::string_view sessionId,
                                        const std::optional<std::string>& promptFile);
std::optional<std::string> forkCommand(Agent a, std::string_view sessionId, std::string_view fromId);

// Single-quotes a shell word: it's -> 'it'\''s'.
std::string quoted(std::string_view word);

// The agents a new session can be started for, in case order.
std::vector<Agent> startable();

}  // namespace agent

template <>
struct JsonCodec<Agent> {
    static Result<Agent> decode(const Json& j) {
        if (!j.is_string()) return Error{"expected an agent"};
        auto a = agent::fromRaw(j.get<std::string>());
        if (!a) return Error{"unknown agent"};
        return *a;
    }
    static Json encode(Agent a) { return std::string(agent::rawValue(a)); }
};

}  // namespace brindlecove

// Hashed by raw value.
template <>
struct std::hash<brindlecove::Agent> {
    std::size_t operator()(brindlecove::Agent a) const noexcept {
        return std::hash<std::string_view>{}(brindlecove::agent::rawValue(a));
    }
};
