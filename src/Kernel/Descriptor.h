#pragma once

// The one holder of an open file descriptor, and the one loop that writes a whole
// buffer to a descriptor. Everything that opens files, pipes or process handles
// keeps them in a `Descriptor`, so each is closed on every way out.
//
//   Descriptor file(::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
//   if (!file.open()) return false;
//   return writeAll(file.get(), bytes) && file.close();

#include <string_view>

namespace brindlecove {

class Descriptor {
public:
    Descriptor() noexcept = default;
    // Takes `fd` over (a negative one holds nothing).
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~Descriptor() { reset(); }

    int get() const noexcept { return fd_; }
    bool open() const noexcept { return fd_ >= 0; }
    // Hands the descriptor over: it is no longer closed here.
    int release() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the one held (errors ignored) and holds `fd` instead.
    void reset(int fd = -1) noexcept;
    // Closes it now and answers whether that succeeded: a write's last chance to fail (a
    // full disk on a network file system shows here). False when nothing was held.
    bool close() noexcept;

private:
    int fd_ = -1;
};

// Writes every byte of `bytes` to `fd`, going on after an interrupted or short write.
// False on an error (errno tells which); some of the bytes may then have been written.
bool writeAll(int fd, std::string_view bytes) noexcept;

}  // namespace brindlecove
