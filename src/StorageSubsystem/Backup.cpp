#include "StorageSubsystem/Backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>

#include "FileAdapter/FileOps.h"
#include "FileAdapter/FolderLock.h"

namespace brindlecove {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPartMark = ".part-";

// The hidden name a copy is made under: ".<backup name>.part-XXXXXX".
std::string partPrefix(const fs::path& to) {
    return "." + to.filename().string() + std::string(kPartMark);
}

// Removes copies of this data folder's backups that an earlier run left unfinished.
void removeStaleParts(const fs::path& to, const std::string& folderName) {
    std::string prefix = "." + folderName + ".bak-";
    std::time_t now = std::time(nullptr);
    for (const std::string& name : files::entryNames(to.parent_path())) {
        if (name.rfind(prefix, 0) != 0 || name.find(kPartMark) == std::string::npos) continue;
        fs::path stale = to.parent_path() / name;
        struct stat st {};
        if (::lstat(stale.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (now - st.st_mtime < 60) continue;  // another copy may be under way
        std::error_code ec;
        fs::remove_all(stale, ec);
    }
}

// Copies the tree below `from` into the existing folder `to`; the first failure's text, or none.
// At the top, the data folder's lock file is left out: it belongs to the running copy.
std::optional<std::string> copyTree(const fs::path& from, const fs::path& to, bool top = false) {
    std::error_code ec;
    fs::directory_iterator it(from, ec);
    if (ec) return from.string() + ": " + ec.message();
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return from.string() + ": " + ec.message();
        const fs::path& source = it->path();
        if (top && source.filename() == FolderLock::kName) continue;
        fs::path target = to / source.filename();
        fs::file_status status = fs::symlink_status(source, ec);
        if (ec) return source.string() + ": " + ec.message();
        switch (status.type()) {
            case fs::file_type::directory: {
                if (!fs::create_directory(target, ec) || ec)
                    return target.string() + ": " + (ec ? ec.message() : "already there");
                if (auto failed = copyTree(source, target)) return failed;
                fs::permissions(target, status.permissions(), ec);
                if (ec) return target.string() + ": " + ec.message();
                break;
            }
            case fs::file_type::regular:
                fs::copy_file(source, target, ec);
                if (ec) return source.string() + ": " + ec.message();
                break;
            case fs::file_type::symlink:
                fs::copy_symlink(source, target, ec);
                if (ec) return source.string() + ": " + ec.message();
                break;
            default:
                break;  // sockets, FIFOs and devices hold nothing to keep, and a FIFO would block the copy
        }
    }
    return std::nullopt;
}

}  // namespace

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

BackupOutcome backUpDataFolder(const fs::path& dataFolder, double now) {
    std::error_code ec;
    fs::file_status folderStatus = fs::status(dataFolder, ec);
    if (!fs::exists(folderStatus)) return {true, {}};  // nothing to keep
    if (!fs::is_directory(folderStatus)) return {false, dataFolder.string() + " is not a folder"};
    auto to = backupLocation(dataFolder, now);
    if (!to) return {false, dataFolder.string() + " has no name to name its backup after"};
    if (files::entryExists(*to)) return {false, to->string() + " is already there and may be incomplete"};
    // The backup's parent must not lie inside the data folder (a linked parent, say).
    fs::path from = fs::canonical(dataFolder, ec);
    if (ec) return {false, dataFolder.string() + ": " + ec.message()};
    fs::path parent = fs::weakly_canonical(to->parent_path(), ec);
    if (ec) return {false, to->parent_path().string() + ": " + ec.message()};
    auto rel = parent.lexically_relative(from);
    if (!rel.empty() && *rel.begin() != "..") return {false, to->string() + " would lie inside the data folder"};

    removeStaleParts(*to, from.filename().string());
    std::string pattern = (to->parent_path() / (partPrefix(*to) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return {false, to->parent_path().string() + ": " + std::strerror(errno)};
    fs::path part = pattern;
    auto failed = copyTree(dataFolder, part, true);
    if (!failed) {
        fs::permissions(part, folderStatus.permissions(), ec);
        // Never over something that appeared meanwhile.
        if (::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, to->c_str(), RENAME_NOREPLACE) != 0)
            failed = to->string() + ": " + std::strerror(errno);
    }
    if (failed) {
        fs::remove_all(part, ec);
        return {false, *failed};
    }
    return {true, {}};
}

}  // namespace brindlecove
