/*
 * Translates subsystem labels to text and back through one table, which the JSON decoder uses as
 * well.
 */
#include "Core/Subsystem.h"

#include <array>

namespace brindlecove {

namespace {
// Indexed by enum value, so the order must match SubsystemName: clock is 7 and kNames[7] is
// "clock".
constexpr std::array<std::string_view, 11> kNames = {
    "core", "desk", "runtime", "storage", "archive", "window",
    "integrations", "clock", "companion", "undo", "today",
};
}

std::string_view text(SubsystemName name) noexcept {
    return kNames[static_cast<std::size_t>(name)];
}

// The match is exact, case included: "Clock" finds nothing.
std::optional<SubsystemName> subsystemNamed(std::string_view t) noexcept {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == t) return static_cast<SubsystemName>(i);
    }
    return std::nullopt;
}

Result<SubsystemName> JsonCodec<SubsystemName>::decode(const Json& j) {
    if (!j.is_string()) return Error{"expected a subsystem name"};
    auto n = subsystemNamed(j.get<std::string>());
    if (!n) return Error{"unknown subsystem name"};
    return *n;
}

}  // namespace brindlecove
