/*
 * Moves an executable and its resources folder into a Trash folder as a pair, by renames alone.
 * `move` first asks `allowed`, which wants both on the Trash's own device, then resolves both
 * paths and hands them to `toTrash` in turn. `toTrash` reserves a name by writing the info file
 * before it renames the entry, and removes that file if the rename fails. When the executable
 * cannot follow the folder, `move` tries to rename the folder back.
 */
#include "Brindlecove/ProgramTrash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>

#include "Brindlecove/Setup.h"
#include "Kernel/Descriptor.h"
#include "Kernel/Folders.h"

namespace brindlecove::ProgramTrash {

namespace fs = std::filesystem;

namespace {

// Makes missing parents first, by recursion up to a folder that exists. EEXIST counts as success
// because another process may create the folder after the check.
bool makeFolder(const fs::path& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    if (!makeFolder(folder.parent_path())) return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// The path as the Trash's info file writes it: percent-encoded, "/" kept.
std::string encoded(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken unsigned so that both halves index `hex` within 0 to 15: a space becomes
    // %20, and a byte of 0xC3 becomes %C3.
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string localStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Reserves a name in the Trash by creating its info file: the info file's path, or none.
std::optional<fs::path> reserve(const fs::path& trash, const fs::path& entry, fs::path& inFiles) {
    const std::string base = entry.filename().string();
    const std::string info = "[Trash Info]\nPath=" + encoded(entry.string()) + "\nDeletionDate=" + localStamp() + "\n";
    // The first try keeps the plain name, later ones add a number: app, app.2, app.3, up to
    // app.999.
    for (int n = 1; n < 1000; ++n) {
        std::string name = n == 1 ? base : base + "." + std::to_string(n);
        fs::path record = trash / "info" / (name + ".trashinfo");
        std::error_code ec;
        // An entry in `files` takes the name even without an info file, since the later rename
        // could replace it. The link itself is looked at, so a dangling one counts too.
        if (fs::exists(fs::symlink_status(trash / "files" / name, ec))) continue;
        // O_EXCL makes the creation the claim: of two processes wanting one name, the loser gets
        // EEXIST and tries the next number.
        Descriptor fd(::open(record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd.open()) {
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        if (!(writeAll(fd.get(), info) && fd.close())) {
            ::unlink(record.c_str());
            return std::nullopt;
        }
        inFiles = trash / "files" / name;
        return record;
    }
    return std::nullopt;
}

}  // namespace

fs::path homeTrash() {
    return folders::dataHome() / "Trash";
}

std::optional<std::uint64_t> deviceOf(const fs::path& path) {
    // Climbs to the nearest ancestor that exists, so a Trash not made yet answers with the device
    // it would be made on.
    for (fs::path at = path; !at.empty(); at = at.parent_path()) {
        struct stat st {};
        if (::stat(at.c_str(), &st) == 0) return static_cast<std::uint64_t>(st.st_dev);
        if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
        // The root is its own parent, so the climb would not end without this.
        if (at == at.parent_path()) break;
    }
    return std::nullopt;
}

bool allowed(const fs::path& executable, const fs::path& resources, const fs::path& trash, const DeviceOf& device) {
    if (executable.empty() || resources.empty() || !Setup::trashable(executable, resources)) return false;
    const auto trashDevice = device(trash);
    if (!trashDevice) return false;
    for (const fs::path& entry : {executable, resources}) {
        std::error_code ec;
        // Links are resolved first, so the device compared is that of the real entry, which is
        // what `move` renames.
        const fs::path real = fs::canonical(entry, ec);
        if (ec || device(real) != trashDevice) return false;
    }
    return true;
}

std::optional<fs::path> toTrash(const fs::path& entry, const fs::path& trash) {
    if (!makeFolder(trash / "files") || !makeFolder(trash / "info")) return std::nullopt;
    fs::path inFiles;
    auto record = reserve(trash, entry, inFiles);
    if (!record) return std::nullopt;
    if (::rename(entry.c_str(), inFiles.c_str()) != 0) {  // another file system, or no right
        ::unlink(record->c_str());
        return std::nullopt;
    }
    return inFiles;
}

bool move(const fs::path& executable, const fs::path& resources, const fs::path& trash) {
    if (!allowed(executable, resources, trash)) return false;
    std::error_code ec;
    const fs::path folder = fs::canonical(resources, ec);
    if (ec) return false;
    // Both paths are resolved before anything moves, so a failure here leaves both entries in
    // place.
    const fs::path program = fs::canonical(executable, ec);
    if (ec) return false;
    auto folderInTrash = toTrash(folder, trash);
    if (!folderInTrash) return false;
    if (!toTrash(program, trash)) {
        // The info file goes only once the folder is back; if this rename fails, the folder stays
        // in the Trash with its record.
        if (::rename(folderInTrash->c_str(), folder.c_str()) == 0) {
            fs::path record = trash / "info" / (folderInTrash->filename().string() + ".trashinfo");
            ::unlink(record.c_str());
        }
        return false;
    }
    return true;
}

}  // namespace brindlecove::ProgramTrash
