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

// Whether an uninstall may move the program (its executable and its resources folder) to
// the Trash: both exist, the user may write both and the folders they are moved out of,
// and neither lies under /usr (a package manager's, not ours to take away). Otherwise
// nothing moves.
bool trashable(const std::filesystem::path& executable, const std::filesystem::path& resources);

}  // namespace Setup

}  // namespace brindlecove
