#pragma once

#include <set>
#include <string>

#include "ArchiveSubsystem/ArchivePorts.h"
#include "ArchiveSubsystem/Forever.h"
#include "ArchiveSubsystem/Vault.h"
#include "Core/Archive.h"

namespace brindlecove {

// The engine's step target for transcripts: forwards each archive step to the
// vault or the kept-forever shelf with the session's agent, and remembers the
// sessions whose keep into the vault failed, so later keeps of them end at once.
class VaultArchive final : public Archive {
public:
    VaultArchive(Vault& vault, Forever& forever, AgentLookup agentOf);

    bool keep(const std::string& session) noexcept override;
    void restore(const std::string& session) noexcept override;
    void release(const std::string& session) noexcept override;
    void releaseLater(const std::string& session) noexcept override;
    void cancelRelease(const std::string& session) noexcept override;
    void refresh() noexcept override;
    void keepForever(const std::string& session, bool deleting) noexcept override;

    bool has(const std::string& session) const noexcept;

private:
    Agent agentOf(const std::string& session) const;

    Vault& vault_;
    Forever& forever_;
    AgentLookup agentOf_;
    std::set<std::string> notFound_;  // failed keeps, for the life of the process; never saved
};

}  // namespace brindlecove
