/*
 * The constructor starts one thread that sleeps in epoll_wait, and each event carries a token that
 * leads to its handler. The handler map and the stop flag are shared between the callers and the
 * thread under mutex_, while handlers run without it. To stop, the destructor sets the flag,
 * writes to the eventfd to end the wait, and joins before closing either descriptor.
 */
#include "WatchingAdapter/WatchThread.h"
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "Kernel/Escaped.h"

namespace brindlecove {

namespace {
// Tokens from add start at 1, so 0 can mean both the wake descriptor and a failed add.
constexpr std::uint64_t kWakeToken = 0;
}

WatchThread::WatchThread() {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!ok()) return;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kWakeToken;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev) != 0) return;
    thread_ = std::thread([this] { loop(); });
}

WatchThread::~WatchThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (wake_ >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
    if (epoll_ >= 0) ::close(epoll_);
    if (wake_ >= 0) ::close(wake_);
}

std::uint64_t WatchThread::add(int fd, bool once, Ready ready) {
    if (!ok() || fd < 0 || !ready) return 0;
    std::uint64_t token;
    {
        // Stored before the descriptor is registered, as an event may arrive at once and must find
        // its handler.
        std::lock_guard lock(mutex_);
        token = ++last_;
        handlers_.emplace(token, std::move(ready));
    }
    epoll_event ev{};
    ev.events = EPOLLIN | (once ? EPOLLONESHOT : 0u);
    ev.data.u64 = token;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) {
        std::lock_guard lock(mutex_);
        handlers_.erase(token);
        return 0;
    }
    return token;
}

void WatchThread::remove(int fd, std::uint64_t token) {
    if (token == kWakeToken) return;
    if (fd >= 0 && epoll_ >= 0) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    // Declared before the lock, so it is destroyed after the unlock: whatever the handler's
    // captures do on destruction runs without the mutex.
    Ready dropped;
    std::lock_guard lock(mutex_);
    if (auto it = handlers_.find(token); it != handlers_.end()) {
        dropped = std::move(it->second);
        handlers_.erase(it);
    }
}

void WatchThread::loop() {
    epoll_event events[32];
    for (;;) {
        int n = ::epoll_wait(epoll_, events, 32, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;
        for (int i = 0; i < n; ++i) {
            std::uint64_t token = events[i].data.u64;
            Ready ready;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
                if (token == kWakeToken) continue;
                auto it = handlers_.find(token);
                if (it == handlers_.end()) continue;  // removed after the kernel reported it
                // A copy, so the handler can call add or remove without deadlock and survives
                // being removed while it runs.
                ready = it->second;
            }
            try {
                ready();
            } catch (...) {
                BC_ESCAPED();
            }
        }
        std::lock_guard lock(mutex_);
        if (stopping_) return;
    }
}

}  // namespace brindlecove
