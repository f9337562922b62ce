#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>

#include "Kernel/Descriptor.h"

namespace brindlecove {
namespace {

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(Descriptor, ClosesOnceWhateverWayItGoes) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const int read = fds[0], write = fds[1];
    {
        Descriptor held(read);
        Descriptor moved = std::move(held);
        EXPECT_FALSE(held.open());  // the holder moved from holds nothing
        EXPECT_EQ(moved.get(), read);
        Descriptor other(write);
        other = std::move(moved);  // closes the write end, takes the read end
        EXPECT_FALSE(isOpen(write));
        EXPECT_TRUE(isOpen(read));
    }
    EXPECT_FALSE(isOpen(read));

    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    Descriptor kept(fds[0]);
    const int handed = kept.release();
    kept.reset();
    EXPECT_TRUE(isOpen(handed));  // released: no longer closed by the holder
    Descriptor closing(handed);
    EXPECT_TRUE(closing.close());
    EXPECT_FALSE(isOpen(handed));
    EXPECT_FALSE(closing.close());  // nothing held any more
    ::close(fds[1]);
}

TEST(Descriptor, WriteAllGoesOnThroughShortWrites) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    Descriptor read(fds[0]), write(fds[1]);
    // Far more than a pipe holds: the writes come back short while the reader catches up.
    std::string bytes(1 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    std::string got;
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(read.get(), buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<std::size_t>(n));
    });
    EXPECT_TRUE(writeAll(write.get(), bytes));
    EXPECT_TRUE(write.close());
    reader.join();
    EXPECT_EQ(got, bytes);

    EXPECT_FALSE(writeAll(write.get(), "x"));  // closed: the error is told
}

}  // namespace
}  // namespace brindlecove
