#pragma once

// The uninstall's last step on this desktop: the program's executable and its resources
// folder go to the user's freedesktop Trash ($XDG_DATA_HOME/Trash, else
// ~/.local/share/Trash), both or neither, and only where `Setup::trashable` allows it.
// An entry is moved by a rename after its record in the Trash's "info" folder is written, so
// one on another file system than the Trash is not moved at all.

#include <filesystem>
#include <optional>

namespace brindlecove::ProgramTrash {

// The running program's executable and its resources folder.
std::filesystem::path executable();
std::filesystem::path resources();

// The user's Trash folder.
std::filesystem::path homeTrash();

// Whether `move` would move anything.
bool allowed(const std::filesystem::path& executable, const std::filesystem::path& resources);

// Moves one entry into the Trash folder (made when missing): its new path, or none when it
// could not move (then nothing changed).
std::optional<std::filesystem::path> toTrash(const std::filesystem::path& entry, const std::filesystem::path& trash);

// Moves both: true when both moved. When the second cannot move, the first is put back, so
// the program is never left half in the Trash.
bool move(const std::filesystem::path& executable, const std::filesystem::path& resources,
          const std::filesystem::path& trash = homeTrash());

}  // namespace brindlecove::ProgramTrash
