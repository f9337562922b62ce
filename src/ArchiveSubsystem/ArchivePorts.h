#pragma once

// The ports of the transcript archive: the agents' own transcript files, the
// vault's record and copy files, and the kept-forever shelf. Paths are absolute
// text paths; times are seconds since 1970.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ArchiveSubsystem/ForeverEntry.h"
#include "ArchiveSubsystem/VaultState.h"
#include "Core/SessionRecord.h"
#include "Kernel/Agent.h"

namespace brindlecove {

// The agents' transcripts under the home folder.
class AgentTranscripts {
public:
    virtual ~AgentTranscripts() = default;
    // The session's transcript file, searched afresh on every call; none when not found.
    virtual std::optional<std::string> locate(const std::string& session, Agent agent) const noexcept = 0;
    // The file's modification time; none when it cannot be examined.
    virtual std::optional<double> modified(const std::string& path) const noexcept = 0;
    // Sets the file's modification time to now; a failure is dropped.
    virtual void freshen(const std::string& path) const noexcept = 0;
};

// Where the vault's record is kept (state/vault.json).
class VaultStateStore {
public:
    virtual ~VaultStateStore() = default;
    virtual VaultState load() noexcept = 0;
    virtual void save(const VaultState& state) noexcept = 0;
};

// The vault's copy files.
class TranscriptArchive {
public:
    virtual ~TranscriptArchive() = default;
    // Copies the file at `source` into the vault; whether the copy is in place.
    virtual bool store(const std::string& session, const std::string& source) noexcept = 0;
    // Copies the vault's copy to `destination`, which must not exist yet; whether it was made.
    virtual bool retrieve(const std::string& session, const std::string& destination) noexcept = 0;
    // Deletes the vault's copy; a failure is dropped.
    virtual void remove(const std::string& session) noexcept = 0;
};

// The kept-forever folder: its index and its copy files.
class ForeverShelf {
public:
    virtual ~ForeverShelf() = default;
    // The index's readable entries, in file order.
    virtual std::vector<ForeverEntry> load() noexcept = 0;
    // Rewrites the index to hold exactly these entries, in this order.
    virtual void save(const std::vector<ForeverEntry>& entries) noexcept = 0;
    // Copies the file at `source` onto the shelf; whether the copy is in place.
    virtual bool store(const std::string& session, const std::string& source) noexcept = 0;
    // The path of the session's copy file; empty for an id that cannot name a file.
    virtual std::string file(const std::string& session) const noexcept = 0;
};

// What the program currently knows of a session (the app shell looks it up in
// the engine's current snapshot); none for a session it does not know.
using SessionLookup = std::function<std::optional<SessionRecord>(const std::string& session)>;

// The agent of a session (the app shell answers from the sessions feature's rows, `claude` by default).
using AgentLookup = std::function<Agent(const std::string& session)>;

}  // namespace brindlecove
