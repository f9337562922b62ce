#pragma once

// The vault's record of its copies and of the pending releases, stored as
// state/vault.json: {"kept":{id:{"copied":t,"original":path}},"releasing":{id:due}}.

#include <map>
#include <optional>
#include <string>

#include "Kernel/Json.h"

namespace brindlecove {

// One transcript the vault holds a copy of.
struct Kept {
    std::string original;  // absolute path of the agent's transcript that was copied
    double copied = 0;     // when the copy was last made

    bool operator==(const Kept&) const = default;
    Json toJson() const;
    // Both keys are required.
    static Result<Kept> fromJson(const Json& j);
};

struct VaultState {
    std::map<std::string, Kept> kept;         // session id -> its copy
    std::map<std::string, double> releasing;  // session id -> when its release is due

    bool operator==(const VaultState&) const = default;
    // Both keys are always written.
    Json toJson() const;
    // Either key may be missing (an empty map); a wrong value anywhere fails the whole document.
    static Result<VaultState> fromJson(const Json& j);
};

// Two tests on a copy and the modification time of the agent's file.
namespace VaultRules {

// The agent's file changed after the copy was made.
inline bool stale(const Kept& kept, std::optional<double> originalModified) {
    return originalModified && kept.copied < *originalModified;
}

// The agent's file cannot be examined.
inline bool missing(std::optional<double> originalModified) {
    return !originalModified;
}

}  // namespace VaultRules

}  // namespace brindlecove
