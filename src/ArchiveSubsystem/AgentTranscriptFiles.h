#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ArchiveSubsystem/ArchivePorts.h"

namespace brindlecove {

// The rollouts of a Codex sessions tree, in the order a walk of the tree meets
// them (pre-order, each folder's entries in listing order, links to folders not
// followed). A lookup answers from the index; one that misses, or whose file is
// gone, refreshes it first: every folder is looked at again, but only the
// folders that changed since they were listed are listed again. So a lookup
// answers what a full walk would, without walking the tree each time.
// Thread-safe.
class RolloutIndex {
public:
    explicit RolloutIndex(std::filesystem::path root) : root_(std::move(root)) {}

    // The first rollout of the session in walk order, or none.
    std::optional<std::string> locate(std::string_view session);

    // How many folder listings the index has taken so far.
    std::size_t listings() const;

private:
    struct Entry {
        std::string name;
        bool isFolder = false;
    };
    struct Folder {
        std::int64_t sec = 0, nsec = 0;
        std::uint64_t inode = 0;
        double listedAt = 0;
        std::vector<Entry> entries;
    };

    std::optional<std::string> find(std::string_view session) const;
    void refresh();
    void visit(const std::filesystem::path& folder, int depth, std::map<std::filesystem::path, Folder>& next);

    std::filesystem::path root_;
    mutable std::mutex lock_;
    bool built_ = false;
    std::map<std::filesystem::path, Folder> folders_;
    // Rollout-shaped names (any entry beginning "rollout-" and ending ".jsonl") in walk order.
    std::vector<std::pair<std::string, std::filesystem::path>> rollouts_;
    std::size_t listings_ = 0;
};

// The agents' transcript folders under the home folder: Claude Code keeps
// <projects>/<slug>/<id>.jsonl, Codex keeps <sessions>/.../rollout-...-<id>.jsonl
// at any depth. Claude Code's folder is searched afresh on every call (one
// existence test per project folder); Codex's tree through a `RolloutIndex`
// shared by the copies of this value. Listing never throws: a folder that cannot
// be read (missing, permission denied) is skipped.
class AgentTranscriptFiles final : public AgentTranscripts {
public:
    AgentTranscriptFiles(std::filesystem::path claude, std::filesystem::path codex)
        : claude_(std::move(claude)), codex_(std::move(codex)), index_(std::make_shared<RolloutIndex>(codex_)) {}

    std::optional<std::string> locate(const std::string& session, Agent agent) const noexcept override;
    std::optional<double> modified(const std::string& path) const noexcept override;
    void freshen(const std::string& path) const noexcept override;

    const std::filesystem::path& claude() const noexcept { return claude_; }
    const std::filesystem::path& codex() const noexcept { return codex_; }

private:
    std::optional<std::string> locateClaude(const std::string& session) const;
    std::optional<std::string> locateCodex(const std::string& session) const;

    std::filesystem::path claude_;
    std::filesystem::path codex_;
    std::shared_ptr<RolloutIndex> index_;
};

// Whether a file name is a Codex rollout of the session: "rollout-" ... "-<id>.jsonl".
bool isRolloutOf(std::string_view fileName, std::string_view session) noexcept;

}  // namespace brindlecove
