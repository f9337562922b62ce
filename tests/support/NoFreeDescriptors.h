#pragma once

// While one of these lives, the process has no free file descriptor: every open, opendir or
// pipe fails with EMFILE, as it does for a program that has run out of them. The soft limit
// is lowered first so that filling it takes few descriptors; both are put back at the end.
// Keep the scope short: the test framework itself cannot open files meanwhile.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

namespace brindlecove::testing {

// The sanitizers' runtime opens descriptors of its own while it checks a call (a pipe to probe
// whether memory is readable): with none free it reports faults that are not there, so a test
// that reaches such a check while it holds every descriptor runs only without the sanitizers.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizersNeedDescriptors = true;
#else
inline constexpr bool kSanitizersNeedDescriptors = false;
#endif

class NoFreeDescriptors {
public:
    NoFreeDescriptors() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        if (lowered.rlim_cur > 512) lowered.rlim_cur = 512;
        limited_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
        for (;;) {
            int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) break;
            held_.push_back(fd);
        }
    }
    ~NoFreeDescriptors() {
        for (int fd : held_) ::close(fd);
        if (limited_) ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    NoFreeDescriptors(const NoFreeDescriptors&) = delete;
    NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

private:
    rlimit saved_{};
    bool limited_ = false;
    std::vector<int> held_;
};

}  // namespace brindlecove::testing
