#pragma once

#include <map>
#include <set>
#include <string>

#include "ArchiveSubsystem/ArchivePorts.h"
#include "ArchiveSubsystem/NotFoundMemo.h"
#include "ArchiveSubsystem/Vault.h"
#include "Kernel/Clock.h"
#include "Kernel/Signal.h"

namespace brindlecove {

// The kept-forever shelf: a session's transcript kept for good, with one
// index entry that says which session it was. Falls back on the vault when the
// agent's file has gone. Nothing removes an entry. Main thread only; no locks.
class Forever {
public:
    Forever(ForeverShelf& shelf, const AgentTranscripts& transcripts, const Vault& vault,
            TranscriptArchive& archive, const Clock& clock, SessionLookup about);

    Forever(const Forever&) = delete;
    Forever& operator=(const Forever&) = delete;

    const std::map<std::string, ForeverEntry>& entries() const noexcept { return entries_; }
    bool has(const std::string& session) const { return entries_.count(session) > 0; }

    // Copies the transcript onto the shelf when needed and brings the entry up
    // to date; whether the shelf holds the session afterwards.
    bool keep(const std::string& session, Agent agent, bool deleting);

    // Announced before `entries` changes.
    WillChange willChange;

private:
    std::map<std::string, ForeverEntry> entries_;
    NotFoundMemo notFound_;  // no transcript could be had, for a while
    ForeverShelf& shelf_;
    const AgentTranscripts& transcripts_;
    const Vault& vault_;
    TranscriptArchive& archive_;
    const Clock& clock_;
    SessionLookup about_;
};

}  // namespace brindlecove
