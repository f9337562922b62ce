#pragma once

#include <filesystem>
#include <string>

#include "ArchiveSubsystem/ArchivePorts.h"
#include "ArchiveSubsystem/CopyFolder.h"

namespace brindlecove {

// The vault's copy files, "<id>.jsonl" in the data folder's vault folder.
class LocalArchive final : public TranscriptArchive {
public:
    explicit LocalArchive(std::filesystem::path folder) : copies_(std::move(folder)) {}

    bool store(const std::string& session, const std::string& source) noexcept override;
    // Never replaces an existing file at `destination`.
    bool retrieve(const std::string& session, const std::string& destination) noexcept override;
    void remove(const std::string& session) noexcept override;

    const CopyFolder& copies() const noexcept { return copies_; }

private:
    CopyFolder copies_;
};

}  // namespace brindlecove
