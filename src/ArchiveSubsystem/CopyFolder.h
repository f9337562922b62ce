#pragma once

// A folder of transcript copies, one per session: "<id>.jsonl", written
// through the part file ".<id>.jsonl.part". The vault and the kept-forever
// shelf share it. Copies are streamed (never read whole), created 0600, and
// no copy is ever written through a symbolic link.

#include <filesystem>
#include <optional>
#include <string>

namespace brindlecove {

class CopyFolder {
public:
    explicit CopyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

    const std::filesystem::path& folder() const noexcept { return folder_; }

    // The session's copy file and part file; none for an id that cannot name a file.
    std::optional<std::filesystem::path> copyFile(const std::string& session) const;
    std::optional<std::filesystem::path> partFile(const std::string& session) const;

    // Copies the file at `source` into the folder: the part file is made afresh
    // (a leftover one is removed first), filled, synced and renamed over the old
    // copy, so the old copy stands until the new one replaces it whole.
    bool store(const std::string& session, const std::string& source) const noexcept;

private:
    std::filesystem::path folder_;
};

// Copies the file at `source` to `destination`, which must not exist yet: an
// entry already there (a link included) is never replaced. The destination's
// folder is created when missing. A half-made destination is removed.
bool copyToNewFile(const std::filesystem::path& source, const std::filesystem::path& destination) noexcept;

}  // namespace brindlecove
