#pragma once

#include <string>

#include "ArchiveSubsystem/ArchivePorts.h"
#include "Kernel/Clock.h"
#include "Kernel/Signal.h"

namespace brindlecove {

// The transcript vault: a private copy of a session's transcript while it is
// filed where transcripts are kept, put back when the agent's file is gone,
// copied again when the agent's file changed, and let go now or after a grace
// delay. Main thread only; no locks.
class Vault {
public:
    Vault(VaultStateStore& store, const AgentTranscripts& transcripts, TranscriptArchive& archive,
          const Clock& clock);

    Vault(const Vault&) = delete;
    Vault& operator=(const Vault&) = delete;

    const VaultState& state() const noexcept { return state_; }
    bool has(const std::string& session) const { return state_.kept.count(session) > 0; }

    // Copies the transcript (from the recorded path when already kept) and records it.
    bool keep(const std::string& session, Agent agent);
    // Carries out due releases, then copies again every stale copy.
    void refresh();
    void release(const std::string& session);
    // Puts the copy back at the recorded path when the agent's file is missing.
    void restore(const std::string& session);
    // Schedules the release `Config::Undo::incinerateGrace` seconds from now.
    void releaseLater(const std::string& session);
    void cancelRelease(const std::string& session);

    // Announced before `state` changes.
    WillChange willChange;

private:
    void save(VaultState next);

    VaultState state_;
    VaultStateStore& store_;
    const AgentTranscripts& transcripts_;
    TranscriptArchive& archive_;
    const Clock& clock_;
};

}  // namespace brindlecove
