#pragma once

// The uninstall's last step on this desktop: the program's executable and its resources
// folder (`folders::executable()`, `folders::resources()`) go to the user's freedesktop
// Trash ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash), both or neither, and only where
// `Setup::trashable` allows it.
// An entry is moved by a rename after its record in the Trash's "info" folder is written, so
// one on another file system than the Trash is not moved at all.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace brindlecove::ProgramTrash {

// The user's Trash folder.
std::filesystem::path homeTrash();

// The device a path lies on, or that of its nearest existing ancestor (the Trash may not exist
// yet); none when nothing on the way can be looked at.
std::optional<std::uint64_t> deviceOf(const std::filesystem::path& path);
using DeviceOf = std::function<std::optional<std::uint64_t>(const std::filesystem::path&)>;

// Whether `move` would move anything: `Setup::trashable` allows both, and both lie on the
// Trash's file system (a rename cannot cross file systems).
bool allowed(const std::filesystem::path& executable, const std::filesystem::path& resources,
             const std::filesystem::path& trash = homeTrash(), const DeviceOf& device = deviceOf);

// Moves one entry into the Trash folder (made when missing): its new path, or none when it
// could not move (then nothing changed).
std::optional<std::filesystem::path> toTrash(const std::filesystem::path& entry, const std::filesystem::path& trash);

// Moves both: true when both moved. When the second cannot move, the first is put back, so
// the program is never left half in the Trash.
bool move(const std::filesystem::path& executable, const std::filesystem::path& resources,
          const std::filesystem::path& trash = homeTrash());

}  // namespace brindlecove::ProgramTrash
