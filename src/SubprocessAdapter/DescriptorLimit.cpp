#include "SubprocessAdapter/DescriptorLimit.h"

#include <sys/resource.h>

#include <atomic>

namespace brindlecove::descriptorLimit {

namespace {

// 0 while the limit has not been raised: a soft limit of 0 is never given to a running program.
std::atomic<std::uint64_t> givenSoft{0};

}  // namespace

bool raise() noexcept {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    if (limit.rlim_cur == limit.rlim_max || limit.rlim_cur == RLIM_INFINITY) return true;
    const rlim_t soft = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    givenSoft.store(static_cast<std::uint64_t>(soft));
    return true;
}

std::optional<std::uint64_t> given() noexcept {
    const std::uint64_t soft = givenSoft.load();
    if (soft == 0) return std::nullopt;
    return soft;
}

}  // namespace brindlecove::descriptorLimit
