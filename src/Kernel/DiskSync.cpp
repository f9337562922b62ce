#include "Kernel/DiskSync.h"
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "Kernel/Escaped.h"

namespace brindlecove::diskSync {

namespace fs = std::filesystem;

namespace {

bool syncPath(const fs::path& path, int flags) noexcept {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    return (::close(fd) == 0) && ok;
}

// The sync thread: started with the first job, and at the end of the process it
// finishes what was queued before it stops.
class SyncThread {
public:
    ~SyncThread() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void post(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (!thread_.joinable() && !stopping_) thread_ = std::thread([this] { loop(); });
            jobs_.push_back(std::move(job));
            ++posted_;
        }
        wake_.notify_all();
    }

    void wait() {
        std::unique_lock<std::mutex> hold(lock_);
        const unsigned long long target = posted_;
        if (!thread_.joinable()) return;
        done_.wait(hold, [&] { return ran_ >= target; });
    }

private:
    void loop() {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            wake_.wait(hold, [&] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, and nothing left
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            hold.unlock();
            try {
                job();
            } catch (...) {
                BC_ESCAPED();
            }
            hold.lock();
            ++ran_;
            done_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_, done_;
    std::deque<std::function<void()>> jobs_;
    unsigned long long posted_ = 0, ran_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

SyncThread& syncThread() {
    static SyncThread thread;
    return thread;
}

std::mutex& stateLock() {
    static std::mutex lock;
    return lock;
}
Executor*& injected() {
    static Executor* executor = nullptr;
    return executor;
}
// Files whose sync is queued and has not begun.
std::set<fs::path>& waiting() {
    static std::set<fs::path> files;
    return files;
}

}  // namespace

void post(std::function<void()> job) noexcept {
    try {
        Executor* executor = nullptr;
        {
            std::lock_guard<std::mutex> hold(stateLock());
            executor = injected();
        }
        if (executor)
            executor->post(std::move(job));
        else
            syncThread().post(std::move(job));
    } catch (...) {
        BC_ESCAPED();
        // Out of memory: this sync is skipped; the data is in the file system all the same.
    }
}

void fileAndFolderLater(const fs::path& path) noexcept {
    try {
        {
            std::lock_guard<std::mutex> hold(stateLock());
            if (!waiting().insert(path).second) return;
        }
        post([path] {
            {
                std::lock_guard<std::mutex> hold(stateLock());
                waiting().erase(path);
            }
            file(path);
            fs::path parent = path.parent_path();
            folder(parent.empty() ? fs::path(".") : parent);
        });
    } catch (...) {
        BC_ESCAPED();
    }
}

bool file(const fs::path& path) noexcept {
    return syncPath(path, O_RDONLY);
}

bool folder(const fs::path& path) noexcept {
    return syncPath(path, O_RDONLY | O_DIRECTORY);
}

bool fileSystemOf(const fs::path& path) noexcept {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::syncfs(fd) == 0;
    return (::close(fd) == 0) && ok;
}

void wait() noexcept {
    {
        std::lock_guard<std::mutex> hold(stateLock());
        if (injected()) return;
    }
    try {
        syncThread().wait();
    } catch (...) {
        BC_ESCAPED();
    }
}

void useExecutor(Executor* executor) noexcept {
    std::lock_guard<std::mutex> hold(stateLock());
    injected() = executor;
}

}  // namespace brindlecove::diskSync
