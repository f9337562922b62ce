#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Kernel/Resumable.h"
#include "SessionsFeature/Session.h"
#include "SessionsFeature/SessionsState.h"

namespace brindlecove {

// One state of a session file: inode, size and modification time.
struct SessionStamp {
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t sec = 0;
    std::int64_t nsec = 0;

    bool operator==(const SessionStamp&) const = default;

    // The modification time in seconds since 1970.
    double modified() const noexcept { return static_cast<double>(sec) + static_cast<double>(nsec) / 1e9; }
};

// One listing of the sessions folder.
struct SessionListing {
    // False when the folder is there but could not be listed (too many open files, no
    // permission): nothing can be said about any session then. A missing folder is complete
    // and empty.
    bool complete = true;
    // The records that decode and whose id is their file's name, in listing order.
    std::vector<Session> sessions;
    // The stamp of each record's file as it was read, in the same order; empty when the
    // source cannot tell.
    std::vector<SessionStamp> stamps;
    // The names (without ".json") of the files that are there but could not be read or
    // decoded this time (half written, cut short, naming another id), in listing order.
    std::vector<std::string> unreadable;
};

// The hook's session files (the storage implements it).
class SessionSource {
public:
    virtual ~SessionSource() = default;
    // Every decodable session of the sessions folder, in listing order.
    virtual std::vector<Session> list() noexcept = 0;
    // The same records with their files' stamps, the files present but unreadable, and
    // whether the folder could be listed at all.
    virtual SessionListing listing() noexcept {
        SessionListing out;
        out.sessions = list();
        return out;
    }
    // The listing again, right after one: a file whose stamp is what the last listing read may
    // be taken from that reading rather than read again (the sweep's parse serves the reload).
    virtual SessionListing relisting() noexcept { return listing(); }
    // The sweep's listing: every file read afresh, as `listing` reads them; the folder's names may
    // come from the last listing's and what the file system told changed since.
    virtual SessionListing sweepListing() noexcept { return listing(); }
    // Rewrites a session's file to `state` at `now`; the rewritten record, or none. With an
    // `expected` stamp the file is left alone unless it is still in that state, both when it
    // is read and just before the new file replaces it.
    virtual std::optional<Session> settle(const std::string& id, double now, const std::string& state,
                                          const std::optional<SessionStamp>& expected = std::nullopt) noexcept = 0;
    // Moves a session's file into the history folder as ended at `now`.
    virtual void archive(const std::string& id, double now) noexcept = 0;
    // Removes a session's file.
    virtual void discard(const std::string& id) noexcept = 0;
    // The ending of each given id that has a history file; others are left out, in no set order.
    virtual std::vector<Ending> endings(const std::vector<std::string>& ids) noexcept = 0;
    // The ".json" names the last listing found, sorted by bytes, less the files this source
    // removed or moved since (the source's own, valid until its next call); none before a listing,
    // or where the source does not keep them.
    virtual const std::vector<std::string>* listedNames() const noexcept { return nullptr; }
};

// When a process started: `token` is the system's own count (clock ticks since boot), which
// never changes while the process lives; `at` is the same moment in seconds since 1970, as
// near as the wall clock can tell.
struct ProcessStart {
    std::uint64_t token = 0;
    double at = 0;

    bool operator==(const ProcessStart&) const = default;
};

// Facts about processes and the machine.
class ProcessProbe {
public:
    virtual ~ProcessProbe() = default;
    virtual bool isAlive(std::int32_t pid) noexcept = 0;
    // Whether the process runs, has ended, or cannot be told now (the system's answer could not
    // be read): a session is judged only on a clear answer and is asked about again next time.
    enum class Liveness { alive, gone, unknown };
    virtual Liveness liveness(std::int32_t pid) noexcept {
        return isAlive(pid) ? Liveness::alive : Liveness::gone;
    }
    // Whether a direct child of the process still runs a background shell command.
    virtual bool hasBackgroundShell(std::int32_t pid) noexcept = 0;
    // The direct children running background shell commands, as the last sweep found them
    // where it asked about the process (none where the probe cannot tell).
    virtual std::vector<std::int32_t> backgroundShells(std::int32_t pid) noexcept {
        (void)pid;
        return {};
    }
    // When the machine booted, seconds since 1970 (0 when unknown).
    virtual double bootTime() noexcept = 0;
    // Whether the transcript gained a line of the agent's after `since`.
    virtual bool transcriptMoved(const std::string& path, double since) noexcept = 0;
    // When the process started; none when it cannot be told (no such process, or no way to
    // ask). A pid names the same process only while its `token` stays the same.
    virtual std::optional<ProcessStart> startOf(std::int32_t pid) noexcept {
        (void)pid;
        return std::nullopt;
    }
    // The bounds of one sweep: between them the probe may answer every question
    // about background shells from one look at the process table, taken at the
    // first such question and dropped at the end.
    virtual void beginSweep() noexcept {}
    virtual void endSweep() noexcept {}
};

// The terminal hosts, as the session actions reach them.
class SessionTerminal {
public:
    virtual ~SessionTerminal() = default;
    virtual void focus(const std::string& tty, const std::optional<std::string>& app) noexcept = 0;
    // Ends the session's process and closes its tab (`tty` is "" when it has none).
    virtual void close(std::int32_t pid, const std::string& tty, const std::optional<std::string>& app) noexcept = 0;
    virtual void resume(const std::vector<Resumable>& sessions) noexcept = 0;
    virtual void start(const Resumable& session) noexcept = 0;
};

// Where the sessions model keeps its state.
class SessionsStateStore {
public:
    virtual ~SessionsStateStore() = default;
    // The saved state; the empty state when there is none.
    virtual SessionsState load() noexcept = 0;
    virtual void save(const SessionsState& state) noexcept = 0;
};

}  // namespace brindlecove
