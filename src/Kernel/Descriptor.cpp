/*
 * Closes held file descriptors and writes whole buffers, retrying interrupted writes and
 * continuing after short ones.
 */
#include "Kernel/Descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace brindlecove {

void Descriptor::reset(int fd) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

bool Descriptor::close() noexcept {
    if (fd_ < 0) return false;
    // release empties the holder first, so the destructor cannot close the same number again, even
    // when this close fails.
    return ::close(release()) == 0;
}

bool writeAll(int fd, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {  // nothing taken and no error: stop rather than spin
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace brindlecove
