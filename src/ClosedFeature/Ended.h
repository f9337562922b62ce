#pragma once

#include <optional>
#include <string>

#include "Kernel/Agent.h"
#include "Kernel/Json.h"
#include "Kernel/SharedText.h"

namespace brindlecove {

// One history file (history/<id>.json): a session that has ended. Written by
// the agents' hook and by the archive step of the session files; this program
// only reads and deletes these files, so the record has no encoder. The texts
// that many sessions have alike (the folder, the reason, the agent) are held once
// for all the records read through one pool.
struct Ended {
    std::string session_id;
    SharedText cwd;
    SharedText label;
    std::optional<double> ended;  // seconds since 1970, fractional
    SharedText end_reason;
    SharedText agent_;  // JSON key "agent"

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
    // `pool`: where texts alike are shared; none gives each record its own.
    static Result<Ended> fromJson(const Json& j, TextPool* pool = nullptr);
};

}  // namespace brindlecove
