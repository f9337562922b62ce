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

FolderLock::FolderLock(std::filesystem::path file, int fd, State state, std::string reason)
    : file_(std::move(file)), fd_(fd), state_(state), reason_(std::move(reason)) {}

FolderLock FolderLock::take(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / kName;
    if (!files::makeFolders(folder)) {
        const int why = errno;
        return FolderLock(file, -1, State::unavailable, std::strerror(why ? why : ENOTDIR));
    }
    // O_NOFOLLOW: a link planted in its place is not followed; O_CLOEXEC: never inherited.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return FolderLock(file, -1, State::unavailable, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return FolderLock(file, -1, State::unavailable, "not a regular file");
    }
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) return FolderLock(file, fd, State::held, {});
    const int why = errno;
    ::close(fd);
    if (why == EWOULDBLOCK) return FolderLock(file, -1, State::heldElsewhere, {});
    return FolderLock(file, -1, State::unavailable, std::strerror(why));
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : file_(std::move(other.file_)),
      fd_(std::exchange(other.fd_, -1)),
      state_(other.state_),
      reason_(std::move(other.reason_)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        file_ = std::move(other.file_);
        fd_ = std::exchange(other.fd_, -1);
        state_ = other.state_;
        reason_ = std::move(other.reason_);
    }
    return *this;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the lock
}

}  // namespace brindlecove
