#include "StorageSubsystem/Backup.h"

#include <cstdio>
#include <string>

#include "FileAdapter/FileOps.h"

namespace brindlecove {

namespace fs = std::filesystem;

std::optional<fs::path> backupLocation(const fs::path& dataFolder, double now) {
    fs::path folder = dataFolder.lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();
    std::string name = folder.filename().string();
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    files::LocalTime t = files::localTime(now);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d%02d", t.year, t.month, t.day, t.hour, t.minute);
    return folder.parent_path() / (name + ".bak-" + stamp);
}

bool backUpDataFolder(const fs::path& dataFolder, double now) {
    auto to = backupLocation(dataFolder, now);
    if (!to) return false;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(dataFolder, ec))) return false;
    if (files::entryExists(*to)) return false;
    // The backup's parent must not lie inside the data folder (a linked parent, say).
    fs::path from = fs::canonical(dataFolder, ec);
    if (ec) return false;
    fs::path parent = fs::weakly_canonical(to->parent_path(), ec);
    if (ec) return false;
    auto rel = parent.lexically_relative(from);
    if (!rel.empty() && *rel.begin() != "..") return false;
    fs::copy(dataFolder, *to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    return !ec;
}

}  // namespace brindlecove
