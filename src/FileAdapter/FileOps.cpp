/*
 * Reads, writes, lists and tidies files through POSIX calls, reporting a failed call by its return
 * value. An atomic write fills a temporary file beside the target and renames it into place;
 * removeLeftovers later finds abandoned ones by the name pattern that isTemporaryName knows.
 * Capped reads by path and through an OpenFolder share readOpened, which takes regular files
 * alone. Reads and writes can hand back a FileStamp, to be compared with a later one from stampOf.
 */
#include "FileAdapter/FileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Kernel/Descriptor.h"
#include "Kernel/DiskSync.h"

namespace brindlecove::files {

namespace fs = std::filesystem;

namespace {

// Hands every entry's name but "." and ".." to `add`, in the file system's order; false when the
// listing failed part way (errno tells why).
template <class Add>
bool eachEntry(DIR* dir, const Add& add) {
    for (;;) {
        // readdir returns null both at the end and on failure; clearing errno first is what tells
        // the two apart.
        errno = 0;
        dirent* e = ::readdir(dir);
        if (!e) return errno == 0;
        std::string_view n(e->d_name);
        if (n != "." && n != "..") add(n);
    }
}

// The inode is there beside size and time because a file renamed over another may match it in
// both; the two exist at the same moment, so their inodes differ.
FileStamp stampFrom(const struct stat& st) {
    return FileStamp{static_cast<std::uint64_t>(st.st_ino), static_cast<std::int64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

}  // namespace

Descriptor openRegular(const fs::path& path, struct stat* info) {
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer. The type is checked on
    // the open descriptor, so the file checked is the file read, even if the path changes
    // meanwhile.
    Descriptor f(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!f.open()) return f;
    struct stat st {};
    if (::fstat(f.get(), &st) != 0) return Descriptor();
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return Descriptor();
    }
    if (info) *info = st;
    return f;
}

namespace {

// The rest of a capped read of a file just opened: only a regular one is read.
std::optional<std::string> readOpened(Descriptor f, std::size_t cap, FileStamp* stamp) {
    struct stat st {};
    if (::fstat(f.get(), &st) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return std::nullopt;
    }
    // Taken before the bytes, so a change during the read can show as a newer stamp later. It is
    // filled in even when the file is then refused for its size.
    if (stamp) *stamp = stampFrom(st);
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > cap) return std::nullopt;
    std::string out;
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t have = 0;
    for (;;) {
        if (have == out.size()) {
            // The file may have grown since fstat; keep reading within the cap.
            if (out.size() >= cap + 1) return std::nullopt;
            // Doubles the buffer, to 4096 bytes at least, but stops at cap + 1, where the extra
            // byte proves the file too long. With a cap of 10000 and 3000 bytes at fstat, the
            // sizes run 3000, 6000, 10001. A full buffer must grow before the next read, since
            // asking for 0 bytes returns 0 and would look like the end.
            out.resize(std::min(cap + 1, std::max<std::size_t>(out.size() * 2, 4096)));
        }
        ssize_t n = ::read(f.get(), out.data() + have, out.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    if (have > cap) return std::nullopt;
    out.resize(have);
    return out;
}

}  // namespace

std::optional<std::string> readRegular(const fs::path& path, std::size_t cap, FileStamp* stamp) {
    Descriptor f(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!f.open()) return std::nullopt;
    return readOpened(std::move(f), cap, stamp);
}

bool writeAtomically(const fs::path& path, std::string_view bytes, Durability durability) {
    return writeAtomically(path, bytes, {}, durability);
}

// The order of steps matters: write, sync if asked for now, close, ask stillWanted, then rename,
// so a reader of path finds the old file or the new one, not a half-written one. If a step up to
// the rename fails or stillWanted says no, the old file stays and the temporary is unlinked. An
// empty stillWanted counts as yes.
bool writeAtomically(const fs::path& path, std::string_view bytes, const std::function<bool()>& stillWanted,
                     Durability durability, FileStamp* written) {
    fs::path folder = path.parent_path();
    // A bare file name has an empty parent. The temporary must sit beside its target, as rename
    // does not work across file systems.
    if (folder.empty()) folder = ".";
    // The temporary name starts with a dot and ends in random letters: never ".json".
    std::string leaf(1, '.');
    leaf.append(path.filename().native()).append(".tmp-XXXXXX");
    std::string pattern = (folder / leaf).string();
    // mkostemp writes the random letters into its argument, so it needs a mutable buffer with a
    // closing null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    Descriptor f(::mkostemp(name.data(), O_CLOEXEC));  // mode 0600
    if (!f.open()) return false;
    bool ok = writeAll(f.get(), bytes) && (durability != Durability::now || ::fsync(f.get()) == 0);
    if (ok && written) {
        struct stat st {};
        ok = ::fstat(f.get(), &st) == 0;
        *written = stampFrom(st);
    }
    // close stands first so that it runs even after an earlier failure; its own failure fails the
    // write.
    ok = f.close() && ok;
    if (ok && stillWanted) ok = stillWanted();
    if (ok && ::rename(name.data(), path.c_str()) == 0) {
        // Both syncs wait for the rename: until then the folder lacks the new entry and path still
        // names the old file.
        if (durability == Durability::now) diskSync::folder(folder);
        if (durability == Durability::later) diskSync::fileAndFolderLater(path);
        return true;
    }
    int why = errno;  // what failed, not the clean-up after it
    ::unlink(name.data());
    errno = why;
    return false;
}

// Rewrites the file in place, so unlike with writeAtomically a reader can see it half written.
// O_NOFOLLOW refuses a symbolic link at path, and the mode applies when the file is created.
bool writePlain(const fs::path& path, std::string_view bytes) {
    Descriptor f(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    if (!f.open()) return false;
    struct stat st {};
    if (::fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    bool ok = writeAll(f.get(), bytes);
    return f.close() && ok;
}

bool makeFolders(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    fs::path parent = path.parent_path();
    // Makes missing parents first: for a/b/c with a present, a/b and then a/b/c. The root is its
    // own parent, so comparing the two ends the recursion.
    if (!parent.empty() && parent != path && !makeFolders(parent)) return false;
    if (::mkdir(path.c_str(), 0700) == 0) return true;
    // Another process may have made the folder meanwhile, or the path ends in a slash: the parent
    // of a/b/ is a/b, which the recursion has just made. Both count as success.
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool removeEntry(const fs::path& path) {
    return ::unlink(path.c_str()) == 0;
}

bool entryExists(const fs::path& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling one still counts as an entry.
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> entryNames(const fs::path& folder) {
    // A failed listing looks like an empty folder here; use listFolder where the two must be told
    // apart.
    return listFolder(folder).value_or(std::vector<std::string>{});
}

std::optional<std::vector<std::string>> listFolder(const fs::path& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        if (errno == ENOENT || errno == ENOTDIR) return names;  // no folder there: nothing in it
        return std::nullopt;
    }
    const bool listed = eachEntry(dir, [&](std::string_view n) { names.emplace_back(n); });
    // closedir may change errno, which tells the caller why the listing failed.
    const int failed = errno;
    ::closedir(dir);
    errno = failed;
    if (!listed) return std::nullopt;
    // The file system's own order differs between file systems (and between two folders
    // on one), so every rule that follows the listing gets the names' byte order instead.
    std::sort(names.begin(), names.end());
    return names;
}

// Accepts a dot, a name, one of the two tails and six letters or digits: .state.json.tmp-Ab12Cd
// passes, but .tmp-Ab12Cd does not, as no name stands before the tail.
bool isTemporaryName(std::string_view name) {
    constexpr std::size_t kRandom = 6;  // mkstemp's XXXXXX
    if (name.size() < 2 + kRandom || name[0] != '.') return false;
    std::string_view stem = name.substr(0, name.size() - kRandom);
    for (char c : name.substr(name.size() - kRandom))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    for (std::string_view tail : {std::string_view(".tmp-"), std::string_view(".json-")})
        if (stem.size() > 1 + tail.size() && stem.substr(stem.size() - tail.size()) == tail) return true;
    return false;
}

std::size_t removeLeftovers(const fs::path& folder, double now, double olderThan) {
    std::vector<std::string> names = entryNames(folder);
    return removeLeftovers(folder, names, now, olderThan);
}

// Drops each deleted file from the caller's list, so the list can be used on without reading the
// folder again. A file that cannot be deleted stays listed and uncounted.
std::size_t removeLeftovers(const fs::path& folder, std::vector<std::string>& names, double now, double olderThan) {
    const std::size_t before = names.size();
    std::erase_if(names, [&](const std::string& name) {
        if (!isTemporaryName(name)) return false;
        fs::path file = folder / name;
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        double changed = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
        // The age spares a temporary that a write may still be using. With now 1000 and olderThan
        // 60, a file changed at 940 stays and one changed at 939 goes.
        if (now - changed <= olderThan) return false;
        return ::unlink(file.c_str()) == 0;
    });
    return before - names.size();
}

bool isJsonName(std::string_view name) {
    constexpr std::string_view suffix = ".json";
    return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

std::optional<FileStamp> stampOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return stampFrom(st);
}

LocalTime localTime(double secondsSince1970) {
    // Rounds down and not toward zero, so -0.5 gives -1. NaN and infinity become 0, since
    // converting them to an integer is undefined.
    std::time_t t =
        std::isfinite(secondsSince1970) ? static_cast<std::time_t>(std::floor(secondsSince1970)) : 0;
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

namespace {

// "<file>.unreadable-<yyyyMMdd-HHmmss>", local time now.
fs::path unreadableName(const fs::path& path) {
    LocalTime t = localTime(static_cast<double>(std::time(nullptr)));
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    fs::path aside = path;
    aside += std::string(".unreadable-") + stamp;
    return aside;
}

}  // namespace

void keepUnreadable(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const fs::path aside = unreadableName(path);
    // A second name for the same file, so no byte is copied however large it is, and the
    // file stays at its own name until the write that replaces it renames over it. Where
    // the file system has no hard links, the file is renamed aside instead.
    bool kept = ::link(path.c_str(), aside.c_str()) == 0;
    if (!kept && errno == EEXIST && ::unlink(aside.c_str()) == 0) {
        // An entry of that name already (an older copy of this second, a planted link):
        // it is replaced, never written through.
        kept = ::link(path.c_str(), aside.c_str()) == 0;
    }
    // Not tried when the file is gone (ENOENT) or the name aside is still taken (EEXIST), where a
    // rename could overwrite that entry.
    if (!kept && errno != ENOENT && errno != EEXIST) kept = ::rename(path.c_str(), aside.c_str()) == 0;
    // The older copies are deleted below, so stop here unless a new one was kept.
    if (!kept) return;
    // One kept copy per file: the older ones go.
    const std::string prefix = path.filename().string() + ".unreadable-";
    const std::string keptName = aside.filename().string();
    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    for (const std::string& name : entryNames(folder)) {
        if (name == keptName || name.compare(0, prefix.size(), prefix) != 0) continue;
        struct stat old {};
        fs::path file = folder / name;
        if (::lstat(file.c_str(), &old) == 0 && !S_ISDIR(old.st_mode)) ::unlink(file.c_str());
    }
}

}  // namespace brindlecove::files

namespace brindlecove::files {

// Names lie end to end in one buffer, each closed by a null so it can serve as a C string. Offsets
// are kept because the buffer can move as it grows: after a and bcd, starts_ holds 0 and 2, and
// bytes_ is 6 long.
void NameList::add(std::string_view name) {
    starts_.push_back(bytes_.size());
    bytes_.append(name);
    bytes_.push_back('\0');
}

std::vector<std::string> NameList::sorted() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) out.emplace_back((*this)[i]);
    std::sort(out.begin(), out.end());
    return out;
}

// Both kinds of failure return nullopt; missing tells an absent folder from one that could not be
// opened, and is set to false on success.
std::optional<OpenFolder> OpenFolder::open(const fs::path& folder, bool* missing) {
    if (missing) *missing = false;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        if (missing) *missing = errno == ENOENT || errno == ENOTDIR;
        return std::nullopt;
    }
    return OpenFolder(dir);
}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    // Assigning to itself must not close the stream it keeps. Otherwise the old stream is closed,
    // and other is left null so that its destructor does not close the moved one.
    if (this != &other) {
        if (dir_) ::closedir(static_cast<DIR*>(dir_));
        dir_ = std::exchange(other.dir_, nullptr);
    }
    return *this;
}

OpenFolder::~OpenFolder() {
    if (dir_) ::closedir(static_cast<DIR*>(dir_));
}

// The descriptor belongs to the directory stream: callers must not close it or use it after this
// object is gone.
int OpenFolder::fd() const noexcept {
    return ::dirfd(static_cast<DIR*>(dir_));
}

// A listing that fails part way is dropped whole, not returned short. The names keep the file
// system's order; NameList::sorted gives byte order.
std::optional<NameList> OpenFolder::names() {
    NameList out;
    if (!eachEntry(static_cast<DIR*>(dir_), [&](std::string_view n) { out.add(n); })) return std::nullopt;
    return out;
}

std::optional<FileStamp> OpenFolder::stampOf(const char* name) const {
    struct stat st {};
    // Looks the name up in the open folder, so a rename of the folder does not matter. Flag 0
    // follows links, as stampOf by path does.
    if (::fstatat(fd(), name, &st, 0) != 0) return std::nullopt;
    return stampFrom(st);
}

std::optional<std::string> OpenFolder::readRegular(const char* name, std::size_t cap, FileStamp* stamp) const {
    Descriptor f(::openat(fd(), name, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!f.open()) return std::nullopt;
    return readOpened(std::move(f), cap, stamp);
}

}  // namespace brindlecove::files
