#pragma once

// One owner per data folder: an exclusive lock (flock) on "<data folder>/.lock",
// held for as long as the object that took it lives. The entry of the program
// takes it before any storage is opened and keeps it to the end; nothing else
// does, so a test can open one folder twice in a row.
//
//   FolderLock lock = FolderLock::take(paths.root());
//   if (lock.heldElsewhere()) { /* another process owns the folder */ }
//
// The descriptor is opened close-on-exec, so a program started from here (a
// terminal, an opener) never keeps the lock after this process has gone.

#include <filesystem>
#include <string>

#include "Kernel/Descriptor.h"

namespace brindlecove {

class FolderLock {
public:
    enum class State {
        held,           // this process owns the folder
        heldElsewhere,  // another process holds the lock
        unavailable,    // no lock could be made (a read-only folder, say): see `reason()`
    };

    // Creates the folder (0700) when missing, opens or creates ".lock" in it (0600)
    // and tries the lock once, without waiting.
    static FolderLock take(const std::filesystem::path& folder);

    // Closing the only descriptor releases the lock.
    FolderLock(FolderLock&& other) noexcept = default;
    FolderLock& operator=(FolderLock&& other) noexcept = default;

    State state() const noexcept { return state_; }
    bool heldElsewhere() const noexcept { return state_ == State::heldElsewhere; }
    const std::filesystem::path& file() const noexcept { return file_; }
    // Why no lock could be made (for `unavailable`).
    const std::string& reason() const noexcept { return reason_; }

    // The lock file's name in the data folder.
    static constexpr const char* kName = ".lock";

private:
    FolderLock(std::filesystem::path file, Descriptor fd, State state, std::string reason);

    std::filesystem::path file_;
    Descriptor fd_;
    State state_ = State::unavailable;
    std::string reason_;
};

}  // namespace brindlecove
