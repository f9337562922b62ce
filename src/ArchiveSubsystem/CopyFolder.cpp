#include "ArchiveSubsystem/CopyFolder.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "FileAdapter/FileOps.h"
#include "Kernel/Escaped.h"
#include "Kernel/PlainName.h"

namespace brindlecove {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunk = 1u << 20;

// A new 0600 file; fails when any entry, a link included, stands at the path.
Descriptor createNew(const fs::path& path) {
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.open()) (void)::fchmod(fd.get(), 0600);
    return fd;
}

// Streams everything from `in` to `out` up to the end of `in` (a transcript
// still being appended to is copied as far as it reached), in the kernel:
// copy_file_range where the file systems allow it, else sendfile.
bool streamAll(int in, int out) {
    for (;;) {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kChunk, 0);
        if (n > 0) continue;
        if (n == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EPERM ||
            errno == EBADF)
            break;  // not for this pair of files: fall back, going on from the current offsets
        return false;
    }
    for (;;) {
        ssize_t n = ::sendfile(out, in, nullptr, kChunk);
        if (n > 0) continue;
        if (n == 0) return true;
        if (errno != EINTR) return false;
    }
}

// Fills the newly created `destination` from `source`; removes it again on failure.
bool fillNew(const fs::path& source, const fs::path& destination, bool sync) {
    // Links are followed: the agent's file may be one.
    const Descriptor in = files::openRegular(source);
    if (!in.open()) return false;
    Descriptor out = createNew(destination);
    if (!out.open()) return false;
    bool ok = streamAll(in.get(), out.get()) && (!sync || ::fsync(out.get()) == 0);
    ok = out.close() && ok;
    if (!ok) ::unlink(destination.c_str());
    return ok;
}

std::optional<fs::path> named(const fs::path& folder, const std::string& session, const char* prefix,
                              const char* suffix) {
    if (!isPlainName(session)) return std::nullopt;
    return folder / (prefix + session + suffix);
}

}  // namespace

std::optional<fs::path> CopyFolder::copyFile(const std::string& session) const {
    return named(folder_, session, "", ".jsonl");
}

std::optional<fs::path> CopyFolder::partFile(const std::string& session) const {
    return named(folder_, session, ".", ".jsonl.part");
}

bool CopyFolder::store(const std::string& session, const std::string& source) const noexcept {
    try {
        auto copy = copyFile(session);
        auto part = partFile(session);
        if (!copy || !part || source.empty()) return false;
        if (!files::makeFolders(folder_)) return false;
        files::removeEntry(*part);  // a leftover of an earlier copy, if any
        if (!fillNew(source, *part, true)) return false;
        // rename(2) replaces the old copy in one step (a link standing there is replaced, not followed).
        if (::rename(part->c_str(), copy->c_str()) == 0) return true;
        ::unlink(part->c_str());
        return false;
    } catch (...) {
        BC_ESCAPED();
        return false;
    }
}

bool copyToNewFile(const fs::path& source, const fs::path& destination) noexcept {
    try {
        if (source.empty() || destination.empty() || !destination.has_filename()) return false;
        if (!files::makeFolders(destination.parent_path())) return false;
        return fillNew(source, destination, false);
    } catch (...) {
        BC_ESCAPED();
        return false;
    }
}

}  // namespace brindlecove
