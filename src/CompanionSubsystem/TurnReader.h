#pragma once

// Reads the last finished turn of a coding-agent session from the agent's own
// transcript (Claude Code's JSON lines or a Codex rollout): the developer's
// last real message and everything the agent wrote after it. Only the end of
// the file is read and each side is capped, so any transcript costs a bounded
// read and gives a small prompt.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kernel/Agent.h"
#include "Kernel/Json.h"

namespace brindlecove {

// One finished turn.
struct Turn {
    // The developer's last real message, its first characters, white space as written.
    std::string prompt;
    // What the agent wrote after it, joined and trimmed, its last characters.
    std::string reply;

    bool operator==(const Turn&) const = default;
};

// What one transcript line says: its role ("user", "assistant", another value,
// or empty when the line is no conversation message) and its text blocks.
struct LineReading {
    std::string role;
    std::vector<std::string> texts;

    bool operator==(const LineReading&) const = default;
};

namespace TurnReader {

// The last turn of the transcript at `path`, reading at most the file's last
// `Config::Companion::readBytes` bytes; none when the file can't be read or
// holds no complete turn in that window.
std::optional<Turn> read(const std::string& path, Agent agent);

// The last turn in the lines, in file order.
std::optional<Turn> lastTurn(const std::vector<std::string>& lines, Agent agent);
std::optional<Turn> lastTurn(const std::vector<std::string_view>& lines, Agent agent);

// One parsed line as Claude Code writes it, and as Codex does.
LineReading claude(const Json& line);
LineReading codex(const Json& line);

}  // namespace TurnReader

}  // namespace brindlecove
