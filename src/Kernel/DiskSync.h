#pragma once

// Syncing files to the disk without making anyone wait for it: the syncs a write
// leaves for later run one after the other on a thread of their own (or on the
// executor a test hands in). The immediate forms sync on the calling thread.
//
//   files::writeAtomically(path, text, files::Durability::later);  // queues diskSync::fileAndFolderLater

#include <filesystem>
#include <functional>
#include <memory>

#include "Kernel/Executor.h"

namespace brindlecove::diskSync {

// Runs `job` on the sync thread, after the jobs posted before it.
void post(std::function<void()> job) noexcept;

class SyncThread;

// A share in the sync thread. The thread stops (after running every job queued on it) only
// once the process's own share and every `Hold` are gone, so an object that queues work on
// it keeps a hold and the thread outlives it. A job must not own the object that holds the
// thread (it would end the thread on the thread itself): it shares only what it works on.
class Hold {
public:
    Hold() noexcept;
    // As `diskSync::post`, on the held thread.
    void post(std::function<void()> job) const noexcept;

private:
    std::shared_ptr<SyncThread> thread_;
};

// Syncs `file`, then the folder that holds it, on the sync thread. A request for a
// file that is still waiting its turn is not queued twice.
void fileAndFolderLater(const std::filesystem::path& file) noexcept;

// Immediate syncs on the calling thread; false when the entry could not be opened or synced.
bool file(const std::filesystem::path& file) noexcept;
bool folder(const std::filesystem::path& folder) noexcept;
// Every change made so far to the file system that holds `folder`, written out at once.
bool fileSystemOf(const std::filesystem::path& folder) noexcept;

// Waits until every job posted so far has run. Only for the sync thread's own jobs:
// with a test's executor in place it returns at once.
void wait() noexcept;

// The same, but for at most `seconds`: false when jobs were still waiting then. The
// program's ways out call it, since they end the process without running destructors.
bool waitAtMost(double seconds) noexcept;

// Tests: jobs go to `executor` from now on (nullptr: back to the sync thread).
void useExecutor(Executor* executor) noexcept;

}  // namespace brindlecove::diskSync
