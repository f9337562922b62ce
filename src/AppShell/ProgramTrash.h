#pragma once

// The uninstall's last step on this desktop: the program's executable and its resources
// folder go to the freedesktop Trash (Qt's), both or neither, and only where
// `Setup::trashable` allows it. Anything else leaves them where they are.

#include <filesystem>

namespace brindlecove::ProgramTrash {

// The running program's executable and its resources folder.
std::filesystem::path executable();
std::filesystem::path resources();

// Whether `move` would move anything.
bool allowed(const std::filesystem::path& executable, const std::filesystem::path& resources);

// Moves both to the Trash: true when both moved. When the second cannot move, the first is
// put back, so the program is never left half in the Trash.
bool move(const std::filesystem::path& executable, const std::filesystem::path& resources);

}  // namespace brindlecove::ProgramTrash
