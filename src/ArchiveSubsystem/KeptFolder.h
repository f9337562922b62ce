#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ArchiveSubsystem/ArchivePorts.h"
#include "ArchiveSubsystem/CopyFolder.h"

namespace brindlecove {

// The kept-forever folder: "index.jsonl" (one entry a line, each ended by a
// line feed) and one "<id>.jsonl" copy per session. Nothing here removes a copy.
class KeptFolder final : public ForeverShelf {
public:
    explicit KeptFolder(std::filesystem::path folder) : copies_(std::move(folder)) {}

    // Lines that cannot be read are skipped. When the index could not be read
    // whole, it is kept aside once (as "index.jsonl.unreadable-<stamp>") before
    // the next save replaces it, so no line of it is lost for good.
    std::vector<ForeverEntry> load() noexcept override;
    // Replaces the index atomically; an empty list writes an empty file.
    void save(const std::vector<ForeverEntry>& entries) noexcept override;
    bool store(const std::string& session, const std::string& source) noexcept override;
    std::string file(const std::string& session) const noexcept override;

    std::filesystem::path index() const { return copies_.folder() / "index.jsonl"; }
    const CopyFolder& copies() const noexcept { return copies_; }

private:
    CopyFolder copies_;
    bool keepAside_ = false;
};

// The index's text for these entries, in this order; entries that cannot be encoded are left out.
std::string indexText(const std::vector<ForeverEntry>& entries);

}  // namespace brindlecove
