/*
 * Keeps each companion mode's stored value and menu texts in one constant table, and finds a mode
 * from stored text by running that same lookup over `all`.
 */
#include "CompanionSubsystem/CompanionMode.h"

namespace brindlecove::companionMode {

namespace {

struct Words {
    std::string_view raw;
    std::string_view label;
    std::string_view note;
};

const Words& words(CompanionMode mode) noexcept {
    static constexpr std::array<Words, 3> table{{
        {"off", "Off", "Reads nothing."},
        {"local", "Local", "A model in Ollama. Nothing leaves this computer."},
        {"haiku", "Haiku", "Finished turns go to Anthropic, Codex ones too."},
    }};
    switch (mode) {
        case CompanionMode::local:
            return table[1];
        case CompanionMode::haiku:
            return table[2];
        case CompanionMode::off:
            break;
    }
    // Reached by `off` and by a value outside the enum, so each call gets a row.
    return table[0];
}

}  // namespace

std::string_view rawValue(CompanionMode mode) noexcept {
    return words(mode).raw;
}
std::string_view label(CompanionMode mode) noexcept {
    return words(mode).label;
}
std::string_view note(CompanionMode mode) noexcept {
    return words(mode).note;
}

std::optional<CompanionMode> fromRaw(std::string_view raw) noexcept {
    // The comparison is exact: "local" gives the local mode, while "Local" matches no row and
    // gives none.
    for (CompanionMode mode : all)
        if (rawValue(mode) == raw) return mode;
    return std::nullopt;
}

}  // namespace brindlecove::companionMode
