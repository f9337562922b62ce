#pragma once

#include <set>
#include <string>

#include "ArchiveSubsystem/ArchivePorts.h"
#include "ArchiveSubsystem/Forever.h"
#include "ArchiveSubsystem/NotFoundMemo.h"
#include "ArchiveSubsystem/Vault.h"
#include "Core/ArchivePort.h"

namespace brindlecove {

// The engine's step target for transcripts: forwards each archive step to the
// vault or the kept-forever shelf with the session's agent, and remembers the
// sessions whose keep into the vault failed, so later keeps of them end at once
// until the memo lapses (the agent may write its transcript after the first keep).
class VaultArchive final : public Archive {
public:
    // `clock` times the memo of failed keeps.
    VaultArchive(Vault& vault, Forever& forever, AgentLookup agentOf, const Clock& clock);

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
    const Clock& clock_;
    NotFoundMemo notFound_;  // failed keeps, for a while; never saved
};

}  // namespace brindlecove
