#pragma once

// The agents' hook comes with the program, in the "hooks" folder of its resources folder.

#include <filesystem>
#include <optional>

namespace brindlecove {

namespace Setup {

// The hooks folder of the program's resources, or none: none when the environment holds
// HUD_ROOT at all (an empty value too), or when the folder has no "setup.sh". None turns
// hook setup off. Looked up afresh on every call.
std::optional<std::filesystem::path> bundled();
// The same for a given resources folder and whether HUD_ROOT is in the environment.
std::optional<std::filesystem::path> bundledIn(const std::filesystem::path& resources, bool hudRootSet);

}  // namespace Setup

}  // namespace brindlecove
