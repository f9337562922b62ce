#pragma once

// Watches a set of process ids and reports each exit once; the report does
// not say which process ended. `watch` replaces the set: ids that leave it
// stop being watched and their reports are forgotten, so an id passed again
// later is watched anew. An id of 0 or less is never watched. An id whose
// process is already gone when it is first watched is reported shortly after
// the call (asynchronously, on the executor).
//
// Exits are seen through pidfds on a thread of the watcher's own, at most as
// many as the descriptor limit less a reserve of 64, so many live sessions never
// leave the program without descriptors to list its folders; a process beyond
// that, or one the kernel gives no pidfd for (too many open files, an old
// kernel), is probed every few seconds instead. A zombie (exited, not yet reaped) counts as ended.
// `watch`, the handling and the report run on the executor given (call `watch`
// there). Work left on the executor after the watcher is gone does nothing.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "Kernel/Executor.h"
#include "WatchingAdapter/WatchThread.h"

namespace brindlecove {

class ProcessExits {
public:
    // What the watcher asks of the system.
    struct System {
        // A pidfd for the process, or -1 when the kernel gives none.
        std::function<int(pid_t)> openPidfd;
        // Whether the process is still there and has not exited.
        std::function<bool(pid_t)> runs;
        // The most pidfds held at once; the processes beyond it are probed instead. None: no cap.
        std::function<std::size_t()> pidfdCap;
    };
    // Descriptors kept free of pidfds for everything else (listings, files, sockets, children).
    static constexpr std::size_t kDescriptorReserve = 64;
    static System standardSystem();

    ProcessExits(Executor& queue, std::function<void()> exited, System system = standardSystem());
    ~ProcessExits();
    ProcessExits(const ProcessExits&) = delete;
    ProcessExits& operator=(const ProcessExits&) = delete;

    void watch(const std::set<pid_t>& ids);

    // The ids watched now, and the exits reported among the ids still asked for.
    std::set<pid_t> watched() const;
    std::set<pid_t> reported() const;

private:
    struct State;
    std::unique_ptr<WatchThread> thread_;
    std::shared_ptr<State> state_;
};

}  // namespace brindlecove
