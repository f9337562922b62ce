#include "Kernel/DiskSync.h"
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <set>
#include <thread>

#include "Kernel/Escaped.h"
#include "Kernel/Queue.h"

namespace brindlecove::diskSync {

namespace fs = std::filesystem;

namespace {

bool syncPath(const fs::path& path, int flags) noexcept {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    return (::close(fd) == 0) && ok;
}

}  // namespace

// The sync thread: started with the first job; when its last share goes it finishes
// what was queued before it stops. Both ways out of the program end with `_Exit`,
// which runs no destructor, so each first waits for the queued syncs (`waitAtMost`).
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

    // Marks `file` as waiting for its sync; false when it is waiting already.
    bool awaitSync(const fs::path& file) {
        std::lock_guard<std::mutex> hold(lock_);
        return waiting_.insert(file).second;
    }
    // Its sync begins: a later write asks for another.
    void syncBegins(const fs::path& file) {
        std::lock_guard<std::mutex> hold(lock_);
        waiting_.erase(file);
    }

    void wait() {
        std::unique_lock<std::mutex> hold(lock_);
        const unsigned long long target = posted_;
        if (!thread_.joinable()) return;
        done_.wait(hold, [&] { return ran_ >= target; });
    }

    bool waitFor(std::chrono::steady_clock::duration most) {
        std::unique_lock<std::mutex> hold(lock_);
        const unsigned long long target = posted_;
        if (!thread_.joinable()) return true;
        return done_.wait_for(hold, most, [&] { return ran_ >= target; });
    }

private:
    void loop() {
        const queues::Running named(Queue::sync);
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
    std::set<fs::path> waiting_;  // files whose sync is queued and has not begun
    unsigned long long posted_ = 0, ran_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

namespace {

// The process's own share, given up at the end of the process.
const std::shared_ptr<SyncThread>& syncThread() {
    static const std::shared_ptr<SyncThread> thread = std::make_shared<SyncThread>();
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

void postOn(SyncThread& thread, std::function<void()> job) noexcept {
    try {
        Executor* executor = nullptr;
        {
            std::lock_guard<std::mutex> hold(stateLock());
            executor = injected();
        }
        if (executor)
            executor->post(std::move(job));
        else
            thread.post(std::move(job));
    } catch (const std::bad_alloc&) {
        // Out of memory: this sync is skipped; the data is in the file system all the same.
    } catch (...) {
        BC_ESCAPED();
        // Anything else is a fault: told once, with the same answer.
    }
}

}  // namespace

void post(std::function<void()> job) noexcept {
    postOn(*syncThread(), std::move(job));
}

Hold::Hold() noexcept : thread_(syncThread()) {}

void Hold::post(std::function<void()> job) const noexcept {
    postOn(*thread_, std::move(job));
}

void fileAndFolderLater(const fs::path& path) noexcept {
    try {
        SyncThread* thread = syncThread().get();
        if (!thread->awaitSync(path)) return;
        // Run on the thread (or a test's executor) while the process's share is kept.
        postOn(*thread, [thread, path] {
            thread->syncBegins(path);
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
        syncThread()->wait();
    } catch (...) {
        BC_ESCAPED();
    }
}

bool waitAtMost(double seconds) noexcept {
    {
        std::lock_guard<std::mutex> hold(stateLock());
        if (injected()) return true;
    }
    try {
        return syncThread()->waitFor(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds)));
    } catch (...) {
        BC_ESCAPED();
        return false;
    }
}

void useExecutor(Executor* executor) noexcept {
    std::lock_guard<std::mutex> hold(stateLock());
    injected() = executor;
}

}  // namespace brindlecove::diskSync
