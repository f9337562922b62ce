#pragma once

#include <optional>
#include <string>

#include "Kernel/Agent.h"
#include "Kernel/Json.h"

namespace brindlecove {

// One history file (history/<id>.json): a session that has ended. Written by
// the agents' hook and by the archive step of the session files; this program
// only reads and deletes these files, so the record has no encoder.
struct Ended {
    std::string session_id;
    std::optional<std::string> cwd;
    std::optional<std::string> label;
    std::optional<double> ended;  // seconds since 1970, fractional
    std::optional<std::string> end_reason;
    std::optional<std::string> agent_;  // JSON key "agent"

    // Not in the file: the display title (filled in by the closed model) and
    // whether the id carries the saved mark (filled in by the sieve).
    std::string title;
    bool saved = false;

    bool operator==(const Ended&) const = default;
    // The same file's fields (the title and the saved mark aside).
    bool sameFile(const Ended& other) const noexcept;

    const std::string& id() const noexcept { return session_id; }
    Agent agent() const noexcept { return agent::lenient(agent_); }
    // Ended inside the agent by the developer: exactly "prompt_input_exit" or "clear".
    bool deliberate() const noexcept;

    // "session_id" is required; the other keys may be missing or null. A value of
    // the wrong type makes the whole record unreadable.
    static Result<Ended> fromJson(const Json& j);
};

}  // namespace brindlecove
