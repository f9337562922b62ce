#pragma once

#include <filesystem>
#include <optional>

namespace brindlecove {

// The data folder's backup beside it: "<folder name>.bak-yyyy-MM-dd-HHmm" (local
// time) in its parent folder; nothing for a folder without a name of its own.
std::optional<std::filesystem::path> backupLocation(const std::filesystem::path& dataFolder, double now);

// Copies the whole data folder to its backup location when the folder exists and
// nothing stands there yet. Links are copied as links, modes are kept, and the
// copy can never land inside the data folder. False when nothing was copied.
bool backUpDataFolder(const std::filesystem::path& dataFolder, double now);

}  // namespace brindlecove
