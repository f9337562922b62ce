#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "Kernel/Escaped.h"

namespace brindlecove {

// Reads many small files at once: `read(i)` for every index below `count`, spread over a few
// threads when there are enough files to pay for them, the answers in index order. `read` must be
// safe to call from several threads at once. Should a call throw, the answers stop just before the
// first index that threw, as a loop that stops at its first failure would leave them.
template <class T, class Read>
std::vector<std::optional<T>> readEach(std::size_t count, const Read& read) {
    constexpr std::size_t kFilesPerThread = 128;
    constexpr std::size_t kMostThreads = 8;
    std::vector<std::optional<T>> out(count);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> failedAt{count};
    auto work = [&]() noexcept {
        for (std::size_t i = next.fetch_add(1); i < count && i < failedAt.load(); i = next.fetch_add(1)) {
            try {
                out[i] = read(i);
            } catch (...) {
                BC_ESCAPED();
                std::size_t seen = failedAt.load();
                while (i < seen && !failedAt.compare_exchange_weak(seen, i)) {
                }
            }
        }
    };
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::min({kMostThreads, cores, count / kFilesPerThread});
    std::vector<std::thread> helpers;
    try {
        for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer helpers: this thread reads what they would have.
    } catch (...) {
        BC_ESCAPED();
        // Anything else is a fault: told once, with the same answer.
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    out.resize(failedAt.load());
    return out;
}

}  // namespace brindlecove
