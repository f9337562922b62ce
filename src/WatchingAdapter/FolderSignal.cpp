#include "WatchingAdapter/FolderSignal.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>

namespace brindlecove {

namespace {
// The entry changes of a folder.
constexpr std::uint32_t kEntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// Reads every queued event; answers whether any of them is a change (the
// kernel's note that a watch ended is not; a lost-events note is).
bool drainEvents(int fd) {
    alignas(inotify_event) char buffer[16 * 1024];
    bool change = false;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return change;
        for (char* p = buffer; p < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            if ((event->mask & (kEntryEvents | IN_Q_OVERFLOW)) != 0) change = true;
            p += sizeof(inotify_event) + event->len;
        }
    }
}
}  // namespace

struct FolderSignal::State {
    Executor& queue;
    double coalesce;
    std::function<void()> changed;
    // A report is scheduled and not yet delivered. Set by the thread that reads the events, as it
    // reads them: an event read before the report clears it happened before the report's look,
    // whenever the queue gets to it, and so belongs to the burst; one read after starts the next.
    std::atomic<bool> pending{false};
    std::atomic<std::uint64_t> reads{0};  // batches of events read, for tests

    State(Executor& queue, double coalesce, std::function<void()> changed)
        : queue(queue), coalesce(coalesce), changed(std::move(changed)) {}

    // On the reading thread: the first event of a burst schedules the report on the queue.
    static void event(const std::weak_ptr<State>& weak) {
        auto self = weak.lock();
        if (!self || self->pending.exchange(true)) return;
        self->queue.post([weak] {
            auto state = weak.lock();
            if (!state) return;
            state->queue.postAfter(state->coalesce, [weak] {
                auto now = weak.lock();
                if (!now) return;
                now->pending = false;
                if (now->changed) now->changed();
            });
        });
    }
};

FolderSignal::FolderSignal(const std::vector<std::filesystem::path>& folders, double coalesce, Executor& queue,
                           std::function<void()> changed)
    : state_(std::make_shared<State>(queue, std::isfinite(coalesce) && coalesce > 0 ? coalesce : 0,
                                     std::move(changed))) {
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) return;
    for (const auto& folder : folders) {
        int wd = ::inotify_add_watch(inotify_, folder.c_str(), kEntryEvents);
        if (wd >= 0) watches_.push_back(wd);
    }
    if (watches_.empty()) return;
    thread_ = std::make_unique<WatchThread>();
    std::weak_ptr<State> weak = state_;
    int fd = inotify_;
    token_ = thread_->add(fd, false, [fd, weak] {
        const bool change = drainEvents(fd);
        if (change) State::event(weak);
        if (auto self = weak.lock()) ++self->reads;
    });
}

std::uint64_t FolderSignal::eventReads() const noexcept { return state_ ? state_->reads.load() : 0; }

FolderSignal::~FolderSignal() {
    thread_.reset();  // no more events read or posted
    if (inotify_ >= 0) ::close(inotify_);
    state_.reset();   // work still on the queue finds the signal gone
}

}  // namespace brindlecove
