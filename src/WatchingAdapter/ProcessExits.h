#pragma once

// Watches a set of process ids and reports each exit once; the report does
// not say which process ended. `watch` replaces the set: ids that leave it
// stop being watched and their reports are forgotten, so an id passed again
// later is watched anew. An id of 0 or less is never watched. An id whose
// process is already gone when it is first watched is reported shortly after
// the call (asynchronously, on the executor).
//
// Exits are seen through pidfds on a thread of the watcher's own; `watch`,
// the handling and the report run on the executor given (call `watch` there).
// Work left on the executor after the watcher is gone does nothing.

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
    ProcessExits(Executor& queue, std::function<void()> exited);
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
