#pragma once

// The developer's choice of companion: off, a model in the local Ollama
// server, or Claude Haiku. Kept in the user defaults as its raw value.

#include <array>
#include <optional>
#include <string_view>

namespace brindlecove {

enum class CompanionMode { off, local, haiku };

namespace companionMode {

// In the order the companion menu lists them.
inline constexpr std::array<CompanionMode, 3> all{CompanionMode::off, CompanionMode::local,
                                                  CompanionMode::haiku};

// "off", "local", "haiku": the stored and JSON form.
std::string_view rawValue(CompanionMode mode) noexcept;
// The exact raw value of a mode, or none for any other text.
std::optional<CompanionMode> fromRaw(std::string_view raw) noexcept;

// The menu's title and explanation of a mode.
std::string_view label(CompanionMode mode) noexcept;
std::string_view note(CompanionMode mode) noexcept;

}  // namespace companionMode

}  // namespace brindlecove
