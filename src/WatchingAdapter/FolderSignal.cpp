#include "WatchingAdapter/FolderSignal.h"

#include <sys/inotify.h>
#include <unistd.h>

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
    bool pending = false;  // a report is scheduled and not yet delivered

    // On the queue: the first event of a burst schedules the report.
    static void event(const std::weak_ptr<State>& weak) {
        auto self = weak.lock();
        if (!self || self->pending) return;
        self->pending = true;
        self->queue.postAfter(self->coalesce, [weak] {
            auto state = weak.lock();
            if (!state) return;
            state->pending = false;
            if (state->changed) state->changed();
        });
    }
};

FolderSignal::FolderSignal(const std::vector<std::filesystem::path>& folders, double coalesce, Executor& queue,
                           std::function<void()> changed)
    : state_(std::make_shared<State>(
          State{queue, std::isfinite(coalesce) && coalesce > 0 ? coalesce : 0, std::move(changed)})) {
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
    token_ = thread_->add(fd, false, [fd, weak, &queue] {
        if (drainEvents(fd)) queue.post([weak] { State::event(weak); });
    });
}

FolderSignal::~FolderSignal() {
    thread_.reset();  // no more events read or posted
    if (inotify_ >= 0) ::close(inotify_);
    state_.reset();   // work still on the queue finds the signal gone
}

}  // namespace brindlecove
