#pragma once

// Watches folders for changes of their entries (a file created, removed or
// renamed in them) and reports each burst of changes once, `coalesce`
// seconds after its first change. Later changes within the delay join the
// burst without extending it; a change after the report starts a new burst.
//
// A folder that cannot be watched when the signal is made (missing, not
// readable) is skipped for good. Events are read on a thread of the signal's
// own, which also tells whether each joins the burst under way (read before
// its report began) or starts the next; the report runs on the executor given,
// `coalesce` seconds after the executor took up the burst's first event, so
// one write made of several entry changes (a temporary file, then a rename
// over the old one) is one report however busy the executor is. Work left on
// the executor after the signal is gone does nothing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "Kernel/Executor.h"
#include "WatchingAdapter/WatchThread.h"

namespace brindlecove {

class FolderSignal {
public:
    FolderSignal(const std::vector<std::filesystem::path>& folders, double coalesce, Executor& queue,
                 std::function<void()> changed);
    ~FolderSignal();
    FolderSignal(const FolderSignal&) = delete;
    FolderSignal& operator=(const FolderSignal&) = delete;

    // How many of the folders are being watched.
    std::size_t watchedCount() const noexcept { return watches_.size(); }
    // How many times the events queued so far have been read (tests wait for it).
    std::uint64_t eventReads() const noexcept;

private:
    struct State;

    std::shared_ptr<State> state_;
    int inotify_ = -1;
    std::vector<int> watches_;
    std::uint64_t token_ = 0;
    std::unique_ptr<WatchThread> thread_;
};

}  // namespace brindlecove
