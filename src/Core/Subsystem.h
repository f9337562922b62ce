#pragma once

#include <optional>
#include <string_view>

#include "Kernel/Json.h"

namespace brindlecove {

// Labels the sources of triggers and the targets of steps in envelopes and trace lines.
enum class SubsystemName {
    core,
    desk,
    runtime,
    storage,
    archive,
    window,
    integrations,
    clock,
    companion,
    undo,
    today,
};

std::string_view text(SubsystemName name) noexcept;
std::optional<SubsystemName> subsystemNamed(std::string_view text) noexcept;

template <>
struct JsonCodec<SubsystemName> {
    static Result<SubsystemName> decode(const Json& j);
    static Json encode(SubsystemName v) { return std::string(text(v)); }
};

// The sides of the program triggers come from.
namespace From {
struct Window {
    static constexpr SubsystemName name = SubsystemName::window;
};
struct Runtime {
    static constexpr SubsystemName name = SubsystemName::runtime;
};
struct Clock {
    static constexpr SubsystemName name = SubsystemName::clock;
};
}  // namespace From

}  // namespace brindlecove
