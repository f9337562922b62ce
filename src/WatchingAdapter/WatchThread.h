#pragma once

// One thread that waits on kernel descriptors (inotify, pidfd) with epoll and
// calls a handler when one is ready. The watchers use it to turn kernel
// events into work posted on their executor; handlers should be short.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace brindlecove {

class WatchThread {
public:
    using Ready = std::function<void()>;

    WatchThread();
    ~WatchThread();  // stops and joins the thread
    WatchThread(const WatchThread&) = delete;
    WatchThread& operator=(const WatchThread&) = delete;

    bool ok() const noexcept { return epoll_ >= 0 && wake_ >= 0; }

    // Calls `ready` on the thread whenever `fd` can be read; with `once`, only
    // for the first time. Answers a token for `remove`, or 0 on failure. The
    // descriptor stays the caller's.
    std::uint64_t add(int fd, bool once, Ready ready);
    // Stops watching `fd`; call it before closing the descriptor. A handler
    // the thread had already picked up may still run once, so handlers only
    // post work that checks whether it is still wanted.
    void remove(int fd, std::uint64_t token);

private:
    void loop();

    int epoll_ = -1;
    int wake_ = -1;
    std::mutex mutex_;
    std::map<std::uint64_t, Ready> handlers_;
    std::uint64_t last_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace brindlecove
