#pragma once

// The file mechanics every store in the data folder shares: capped reads of
// regular files only, atomic replacement through a temporary name that never
// ends in ".json", folders created 0700, files 0600, and no write ever going
// through a symbolic link.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Kernel/Descriptor.h"

struct stat;

namespace brindlecove::files {

// The largest state, session or history file we read whole.
inline constexpr std::size_t kReadCap = 64u * 1024u * 1024u;

struct FileStamp;

// Opens a regular file for reading, after following links: close-on-exec and
// non-blocking, so a FIFO standing in its place never blocks the reader. Holds
// nothing when the file is missing (errno ENOENT), cannot be opened, or is not a
// regular file (errno EINVAL). With `info`, also what fstat(2) said of it.
Descriptor openRegular(const std::filesystem::path& path, struct stat* info = nullptr);

// The whole content of a regular file (after following links), or nothing when
// it is missing, not a regular file (a FIFO never blocks us), larger than `cap`
// or unreadable. With `stamp`, also the stamp of the file that was read.
std::optional<std::string> readRegular(const std::filesystem::path& path, std::size_t cap = kReadCap,
                                       FileStamp* stamp = nullptr);

// How long a write waits for the disk. The rename itself is always done before
// the write returns, so a reader of the file sees the new bytes at once.
enum class Durability {
    // Nothing is synced: files that are written again anyway, or that a later
    // batch syncs as a whole.
    none,
    // The file and then its folder are synced soon, on the sync thread; the
    // caller does not wait.
    later,
    // The bytes are synced before the rename and the folder after it, on the
    // caller's thread: a completed write survives a power loss.
    now,
};

// Replaces `path` with `bytes`: a 0600 temporary file in the same folder, then a
// rename over the old entry (a symlink at `path` is replaced, never followed).
// False when anything failed (errno then tells what); the old file then stays as it was.
bool writeAtomically(const std::filesystem::path& path, std::string_view bytes,
                     Durability durability = Durability::now);
// The same, but the new file replaces the old one only if `stillWanted` answers true just
// before the rename; otherwise the temporary file goes and the answer is false. With `written`,
// also the stamp of the file put in place (the rename keeps it), when the answer is true.
bool writeAtomically(const std::filesystem::path& path, std::string_view bytes,
                     const std::function<bool()>& stillWanted, Durability durability = Durability::now,
                     FileStamp* written = nullptr);

// Creates or truncates a plain file with `bytes` (mode 0600 when created);
// refuses a symbolic link at `path`.
bool writePlain(const std::filesystem::path& path, std::string_view bytes);

// Creates the folder and its missing parents, each new one with mode 0700.
// True when a folder stands at `path` afterwards.
bool makeFolders(const std::filesystem::path& path);

// Removes the entry at `path` (a link itself, never its target); false when nothing was removed.
bool removeEntry(const std::filesystem::path& path);

// True when something (a file, folder or even a dangling link) stands at `path`.
bool entryExists(const std::filesystem::path& path);

// The names of the entries of a folder, one level deep, hidden ones included,
// sorted by name (byte order), whatever order the file system keeps them in;
// empty when it cannot be listed.
std::vector<std::string> entryNames(const std::filesystem::path& folder);
// The same, telling a missing folder (no entries) from one that is there but
// cannot be listed now (too many open files, no permission): none.
std::optional<std::vector<std::string>> listFolder(const std::filesystem::path& folder);

// True when `name` is one of the program's own temporary names: the atomic
// writes' ".<file>.tmp-XXXXXX", and ".<domain>.json-XXXXXX", which earlier
// versions wrote the defaults files through.
bool isTemporaryName(std::string_view name);

// Removes the regular files with temporary names in `folder` (one level deep)
// last changed more than `olderThan` seconds before `now`: what a write cut short
// by a kill left behind. Younger ones may belong to a write under way. Answers how
// many were removed.
std::size_t removeLeftovers(const std::filesystem::path& folder, double now, double olderThan = 60);
// The same over `names`, the folder's entries as a listing found them: the names of the files
// removed are taken out of it.
std::size_t removeLeftovers(const std::filesystem::path& folder, std::vector<std::string>& names, double now,
                            double olderThan = 60);

// True when `name` ends in exactly ".json" (case-sensitive).
bool isJsonName(std::string_view name);

// One state of a file, from stat(2) following links.
struct FileStamp {
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t sec = 0;
    std::int64_t nsec = 0;
    bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> stampOf(const std::filesystem::path& path);

// The names of one listing of a folder, kept in one block (no allocation per name), in the
// order the file system gave them: for a caller that looks each one up and needs no order.
class NameList {
public:
    std::size_t size() const noexcept { return starts_.size(); }
    bool empty() const noexcept { return starts_.empty(); }
    // The i-th name.
    std::string_view operator[](std::size_t i) const noexcept {
        const std::size_t from = starts_[i];
        const std::size_t to = i + 1 < starts_.size() ? starts_[i + 1] - 1 : bytes_.size() - 1;
        return std::string_view(bytes_.data() + from, to - from);
    }
    // The same as a NUL-terminated text, to hand to the system.
    const char* c_str(std::size_t i) const noexcept { return bytes_.data() + starts_[i]; }
    void add(std::string_view name);
    // Keeps only the names `keep` answers true for, in the same order.
    template <class Keep>
    void keepIf(const Keep& keep) {
        NameList kept;
        kept.bytes_.reserve(bytes_.size());
        kept.starts_.reserve(starts_.size());
        for (std::size_t i = 0; i < size(); ++i)
            if (keep((*this)[i])) kept.add((*this)[i]);
        *this = std::move(kept);
    }
    // The names as strings, sorted by bytes.
    std::vector<std::string> sorted() const;

private:
    std::string bytes_;                  // each name followed by a NUL
    std::vector<std::size_t> starts_;    // where each name begins in `bytes_`
};

// A folder held open while many of its files are looked at: each is reached by its name
// within the folder, without the folder's path being built or walked again per file. Safe to
// use from several threads at once once opened.
class OpenFolder {
public:
    // None when the folder is there and cannot be opened now; `missing` tells whether it is not
    // there at all (then nothing is opened either). errno tells why.
    static std::optional<OpenFolder> open(const std::filesystem::path& folder, bool* missing = nullptr);

    OpenFolder(OpenFolder&& other) noexcept : dir_(std::exchange(other.dir_, nullptr)) {}
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder();

    // Every entry's name but "." and "..", hidden ones included, in the file system's order;
    // none when the listing failed part way (errno tells why). Lists once per folder opened.
    std::optional<NameList> names();
    // As `stampOf` for the entry of that name within the folder (following links).
    std::optional<FileStamp> stampOf(const char* name) const;
    // As `readRegular` for the entry of that name within the folder.
    std::optional<std::string> readRegular(const char* name, std::size_t cap = kReadCap,
                                           FileStamp* stamp = nullptr) const;

private:
    explicit OpenFolder(void* dir) noexcept : dir_(dir) {}
    int fd() const noexcept;
    void* dir_ = nullptr;  // the DIR* (kept opaque here)
};

// The fields of a moment in the local time zone (Gregorian, month 1-12).
struct LocalTime {
    int year, month, day, hour, minute, second;
};
LocalTime localTime(double secondsSince1970);

// As a store replaces a file it could not read, the file is kept, never copied:
// it gets a second name "<file>.unreadable-<yyyyMMdd-HHmmss>" beside it (or is
// renamed to it where there are no hard links), and older kept copies of the same
// file are removed, so one remains. Only a regular file is kept; nothing is ever
// written through a link standing at the kept name.
void keepUnreadable(const std::filesystem::path& path);

}  // namespace brindlecove::files
