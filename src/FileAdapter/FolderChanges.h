#pragma once

// Tells whether anything in one folder may have changed since the last time it was asked: an
// entry created, removed or renamed, a file written, truncated or touched, or the folder itself
// moved or removed. It reads the kernel's change notices without blocking and has no thread of
// its own. Wherever the notices cannot be had (none on this system, the folder missing, notices
// lost to an overflow) the answer is "may have changed", so work skipped on "nothing changed" is
// never skipped wrongly through it. Not seen: a write through a hard link in another folder, or
// through a shared mapping of the file. One thread at a time.
//
//   FolderChanges watch(folder);
//   if (watch.changed() || !haveLast) last = walk(folder);  // asked before the walk: a change
//                                                            // during it is told next time

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brindlecove::files {

class FolderChanges {
public:
    explicit FolderChanges(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~FolderChanges();
    FolderChanges(const FolderChanges&) = delete;
    FolderChanges& operator=(const FolderChanges&) = delete;

    // Whether anything in the folder may have changed since the previous call; true for the first
    // call, and whenever the folder is not being watched now.
    bool changed() noexcept { return changed(nullptr); }
    // The same, and with `names` the names of the entries the notices told of since (created,
    // removed, moved, written or touched), sorted: none where the change was not told entry by
    // entry (the first call, a change of the folder itself, lost notices), where every entry
    // may have changed.
    bool changed(std::optional<std::vector<std::string>>* names) noexcept;

private:
    // Starts watching the folder; false when it cannot be watched now.
    bool watch() noexcept;
    void stop() noexcept;

    std::filesystem::path folder_;
    int fd_ = -1;
    int wd_ = -1;
};

}  // namespace brindlecove::files
