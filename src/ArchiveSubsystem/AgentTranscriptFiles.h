#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "ArchiveSubsystem/ArchivePorts.h"

namespace brindlecove {

class Paths;

// The agents' transcript folders under the home folder: Claude Code keeps
// <projects>/<slug>/<id>.jsonl, Codex keeps <sessions>/.../rollout-...-<id>.jsonl
// at any depth. Every call searches afresh; nothing is cached. Listing never
// throws: a folder that cannot be read (missing, permission denied) is skipped.
class AgentTranscriptFiles final : public AgentTranscripts {
public:
    AgentTranscriptFiles(std::filesystem::path claude, std::filesystem::path codex)
        : claude_(std::move(claude)), codex_(std::move(codex)) {}

    // The folders below the home folder that `paths` knows (HUD_ROOT does not move them).
    static AgentTranscriptFiles under(const Paths& paths);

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
};

// Whether a file name is a Codex rollout of the session: "rollout-" ... "-<id>.jsonl".
bool isRolloutOf(std::string_view fileName, std::string_view session) noexcept;

}  // namespace brindlecove
