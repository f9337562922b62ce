/*
 * Each id passed to watch becomes a source that is followed either by a pidfd on the watch thread
 * or, without one, by a repeated probe on the executor. Both paths, and the check made when a
 * watch begins, end in State::gone, which moves the id from sources to reported and then calls
 * exited. The watch thread never touches State itself: it only posts, so State needs no lock as
 * long as watch is called on the executor. Posted work holds weak pointers and carries the
 * source's generation, so it does nothing once the watcher or that watch is gone.
 */
#include "WatchingAdapter/ProcessExits.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "Kernel/Config.h"
#include "SubprocessAdapter/ProcessIdentity.h"

namespace brindlecove {

struct ProcessExits::State {
    struct Source {
        int pidfd = -1;           // -1 when the kernel would not give one
        std::uint64_t token = 0;  // its registration with the watch thread
        std::uint64_t generation = 0;
    };

    Executor& queue;
    std::function<void()> exited;
    // Borrowed from the watcher, and null once its thread has been destroyed, which cancel checks.
    WatchThread* thread;
    System system;
    std::map<pid_t, Source> sources;
    std::set<pid_t> reported;
    // Numbers each watch. If id 500 is watched as generation 1, dropped and watched again as
    // generation 2, an event still queued with 1 no longer matches and is ignored.
    std::uint64_t generations = 0;
    bool polling = false;  // a probe of the sources without a pidfd is scheduled

    std::size_t held = 0;  // pidfds open now

    // The descriptor leaves the watch thread before it is closed, because the kernel may hand the
    // same number to another file at once. Sources without a pidfd return early, so held counts
    // open pidfds only.
    void cancel(Source& source) {
        if (source.pidfd < 0) return;
        if (thread) thread->remove(source.pidfd, source.token);
        ::close(source.pidfd);
        source.pidfd = -1;
        --held;
    }

    ~State() {
        for (auto& [id, source] : sources) cancel(source);
    }

    // Every report goes through here, so each exit is reported at most once.
    // The generation tells a late event of an earlier watch of the same id.
    static void gone(const std::weak_ptr<State>& weak, pid_t id, std::uint64_t generation) {
        auto self = weak.lock();
        if (!self) return;
        auto it = self->sources.find(id);
        if (it == self->sources.end() || it->second.generation != generation || self->reported.count(id)) return;
        self->cancel(it->second);
        self->sources.erase(it);
        self->reported.insert(id);
        // Called last, when the source is gone and the id is in reported, so the callback sees the
        // finished state. The local self keeps State alive even if the callback destroys the
        // watcher.
        if (self->exited) self->exited();
    }

    // The sources without a pidfd are probed every few seconds while there are any.
    static void schedulePoll(const std::shared_ptr<State>& self) {
        // One probe at a time: the flag stops repeated calls of watch from starting parallel
        // chains. The chain ends by itself when no source lacks a pidfd.
        if (self->polling) return;
        bool any = false;
        for (const auto& [id, source] : self->sources) any = any || source.pidfd < 0;
        if (!any) return;
        self->polling = true;
        std::weak_ptr<State> weak = self;
        self->queue.postAfter(Config::Sessions::exitPoll, [weak] {
            auto me = weak.lock();
            if (!me) return;
            me->polling = false;
            // Collected first because gone erases from sources, which would invalidate the
            // iterator of the loop above.
            std::vector<std::pair<pid_t, std::uint64_t>> ended;
            for (const auto& [id, source] : me->sources)
                if (source.pidfd < 0 && !me->system.runs(id)) ended.emplace_back(id, source.generation);
            for (const auto& [id, generation] : ended) gone(weak, id, generation);
            schedulePoll(me);
        });
    }
};

ProcessExits::System ProcessExits::standardSystem() {
    return System{
        [](pid_t id) { return static_cast<int>(::syscall(SYS_pidfd_open, id, 0)); },  // close-on-exec already
        [](pid_t id) {
            // Signal 0 only tests for existence. An error other than ESRCH, such as EPERM, still
            // means the process is there, and a zombie also passes, so its stat is read next. An
            // unreadable stat counts as running.
            if (::kill(id, 0) != 0 && errno == ESRCH) return false;
            const auto stat = readProcessStat(id);
            return !(stat && stat->zombie());
        },
        [] {
            struct rlimit limit {};
            if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
                return static_cast<std::size_t>(-1);
            const auto soft = static_cast<std::size_t>(limit.rlim_cur);
            // A soft limit of 1024 gives 960 pidfds; a limit of 64 or less gives 0, so every
            // process is probed and the subtraction cannot wrap.
            return soft > kDescriptorReserve ? soft - kDescriptorReserve : 0;
        }};
}

ProcessExits::ProcessExits(Executor& queue, std::function<void()> exited, System system)
    : thread_(std::make_unique<WatchThread>()),
      state_(std::make_shared<State>(
          State{queue, std::move(exited), thread_.get(), std::move(system), {}, {}, 0, false, 0})) {}

ProcessExits::~ProcessExits() {
    thread_.reset();  // no more exit events posted
    // Work running on the executor may still hold State after this destructor, and its later
    // cancel must not reach the destroyed thread.
    state_->thread = nullptr;
    state_.reset();  // closes every source
}

void ProcessExits::watch(const std::set<pid_t>& ids) {
    std::set<pid_t> wanted;
    for (pid_t id : ids)
        if (id > 0) wanted.insert(id);

    State& s = *state_;
    for (auto it = s.sources.begin(); it != s.sources.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        s.cancel(it->second);
        it = s.sources.erase(it);
    }
    // Ids still wanted stay in reported, so the loop below does not watch and report the same exit
    // again.
    for (auto it = s.reported.begin(); it != s.reported.end();)
        it = wanted.count(*it) ? std::next(it) : s.reported.erase(it);

    std::weak_ptr<State> weak = state_;
    for (pid_t id : wanted) {
        if (s.sources.count(id) || s.reported.count(id)) continue;
        State::Source source;
        source.generation = ++s.generations;
        const std::size_t cap = s.system.pidfdCap ? s.system.pidfdCap() : static_cast<std::size_t>(-1);
        source.pidfd = s.system.openPidfd && s.held < cap ? s.system.openPidfd(id) : -1;
        if (source.pidfd >= 0) {
            ++s.held;
            Executor& queue = s.queue;
            std::uint64_t generation = source.generation;
            // One shot, since a pidfd stays readable after the exit and would otherwise wake the
            // thread again and again. The handler captures the queue by reference rather than
            // State, so the thread never owns or reads State.
            source.token = thread_->add(source.pidfd, true, [&queue, weak, id, generation] {
                queue.post([weak, id, generation] { State::gone(weak, id, generation); });
            });
        }
        s.sources.emplace(id, source);
        // Ended before the source could see it: report it after the current work.
        if (s.system.runs && !s.system.runs(id)) {
            std::uint64_t generation = source.generation;
            s.queue.post([weak, id, generation] { State::gone(weak, id, generation); });
        }
    }
    State::schedulePoll(state_);
}

std::set<pid_t> ProcessExits::watched() const {
    std::set<pid_t> ids;
    for (const auto& [id, source] : state_->sources) ids.insert(id);
    return ids;
}

std::set<pid_t> ProcessExits::reported() const { return state_->reported; }

}  // namespace brindlecove
