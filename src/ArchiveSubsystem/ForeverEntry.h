#pragma once

// One session kept for good: one line of kept/index.jsonl.

#include <optional>
#include <string>

#include "Kernel/Agent.h"
#include "Kernel/Json.h"

namespace brindlecove {

struct ForeverEntry {
    std::string id;
    Agent agent = Agent::claude;
    std::string title;  // as last seen; the session id when never seen
    std::optional<std::string> name;
    std::optional<std::string> project;
    std::optional<std::string> cwd;
    std::optional<double> ended;    // absent when last seen live, or never seen
    std::string original;           // the agent's transcript that is copied
    double kept = 0;                // when the entry was made; never changes
    double copied = 0;              // when the transcript was last copied onto the shelf
    std::optional<double> deleted;  // the last keep asked while deleting

    bool operator==(const ForeverEntry&) const = default;
    // Absent optionals are left out.
    Json toJson() const;
    // `id`, `agent` (one of the raw values), `title`, `original`, `kept` and `copied` are required.
    static Result<ForeverEntry> fromJson(const Json& j);
};

// One index line: compact, sorted keys, "/" not escaped, no line feed.
std::optional<std::string> indexLine(const ForeverEntry& entry);

}  // namespace brindlecove
