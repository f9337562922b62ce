#include "FileAdapter/FolderChanges.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace brindlecove::files {

namespace {

// Everything that can change what a listing, a status call or a read of the folder's files tells.
// Opening and reading are not among them, so the caller's own reads tell nothing.
constexpr std::uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                   IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// The folder is no longer watched under its path: removed, moved away, unmounted, or the watch dropped.
constexpr std::uint32_t kWatchEnds = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

}  // namespace

FolderChanges::~FolderChanges() { stop(); }

void FolderChanges::stop() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    wd_ = -1;
}

bool FolderChanges::watch() noexcept {
    if (fd_ < 0) fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;
    wd_ = ::inotify_add_watch(fd_, folder_.c_str(), kChanges | IN_ONLYDIR);
    return wd_ >= 0;
}

bool FolderChanges::changed(std::optional<std::vector<std::string>>* names) noexcept {
    if (names) names->reset();
    // Not watched until now: whatever happened before is unknown.
    if (wd_ < 0) {
        watch();
        return true;
    }
    bool changed = false;
    bool ends = false;
    // The named entries, while every notice names one.
    std::optional<std::vector<std::string>> told;
    if (names) told.emplace();
    auto tell = [&](const inotify_event& event) noexcept {
        if (!told) return;
        const std::size_t length = event.len ? ::strnlen(event.name, event.len) : 0;
        if (length == 0) {
            told.reset();  // the folder itself
            return;
        }
        try {
            told->emplace_back(event.name, length);
        } catch (...) {
            told.reset();
        }
    };
    alignas(inotify_event) char buffer[8 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {  // the notices cannot be read: start again
            stop();
            watch();
            return true;
        }
        for (const char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            if (event->mask & (kChanges | IN_Q_OVERFLOW)) {
                changed = true;
                if (event->mask & IN_Q_OVERFLOW) told.reset();
                else tell(*event);
            }
            if (event->mask & (kWatchEnds | IN_Q_OVERFLOW)) ends = true;
            p += sizeof(inotify_event) + event->len;
        }
    }
    if (ends) {
        // A folder now standing at the path is another one: watched anew from here on.
        stop();
        watch();
        return true;
    }
    if (names && told) {
        try {
            std::sort(told->begin(), told->end());
            told->erase(std::unique(told->begin(), told->end()), told->end());
            *names = std::move(told);
        } catch (...) {
            names->reset();
        }
    }
    return changed;
}

}  // namespace brindlecove::files
