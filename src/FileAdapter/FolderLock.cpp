/*
 * Creates the folder, opens its lock file, checks the type and tries flock without waiting, in
 * that order; only a lock actually won hands its descriptor to the result, and each failure
 * returns a state with an empty descriptor.
 */
#include "FileAdapter/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "FileAdapter/FileOps.h"

namespace brindlecove {

FolderLock::FolderLock(std::filesystem::path file, Descriptor fd, State state, std::string reason)
    : file_(std::move(file)), fd_(std::move(fd)), state_(state), reason_(std::move(reason)) {}

FolderLock FolderLock::take(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / kName;
    if (!files::makeFolders(folder)) {
        const int why = errno;
        return FolderLock(file, Descriptor(), State::unavailable, std::strerror(why ? why : ENOTDIR));
    }
    // O_NOFOLLOW: a link planted in its place is not followed; O_CLOEXEC: never inherited.
    Descriptor fd(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    // flock needs no write access, so a lock file that already exists can still be locked through
    // a read-only descriptor.
    if (!fd.open() && (errno == EACCES || errno == EROFS))
        fd.reset(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.open()) return FolderLock(file, Descriptor(), State::unavailable, std::strerror(errno));
    struct stat st {};
    // Checked on the descriptor, so the answer holds for the very file that gets locked.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return FolderLock(file, Descriptor(), State::unavailable, "not a regular file");
    int locked;
    do {
        locked = ::flock(fd.get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) return FolderLock(file, std::move(fd), State::held, {});
    // Saved first, because closing the descriptor may overwrite errno.
    const int why = errno;
    fd.reset();
    if (why == EWOULDBLOCK) return FolderLock(file, Descriptor(), State::heldElsewhere, {});
    return FolderLock(file, Descriptor(), State::unavailable, std::strerror(why));
}

}  // namespace brindlecove
