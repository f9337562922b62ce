#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace brindlecove {

// The data folder's backup beside it: "<folder name>.bak-yyyy-MM-dd-HHmm" (local
// time) in its parent folder; nothing for a folder without a name of its own.
std::optional<std::filesystem::path> backupLocation(const std::filesystem::path& dataFolder, double now);

// What became of a backup: `whole` when a complete copy now stands at the backup's
// location (or there was no data folder to copy), else `why` says what failed.
struct BackupOutcome {
    bool whole = false;
    std::string why;
};

// Copies the whole data folder to its backup location. The copy is made under a
// hidden temporary name beside it and renamed into place only once complete, so a
// backup of that name is always whole; a copy cut short (a kill, a failure) leaves
// only the temporary one, which a later backup removes once it is a minute old.
// Folders, regular files and links are copied (links as links, modes kept); sockets,
// FIFOs and devices are left out. The copy never lands inside the data folder, and
// never replaces what stands at the location already: a copy an earlier version may
// have cut short there cannot be told from a whole one, so that counts as a failure.
BackupOutcome backUpDataFolder(const std::filesystem::path& dataFolder, double now);

}  // namespace brindlecove
