#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Kernel/Resumable.h"
#include "SessionsFeature/Session.h"
#include "SessionsFeature/SessionsState.h"

namespace brindlecove {

// The hook's session files (the storage implements it).
class SessionSource {
public:
    virtual ~SessionSource() = default;
    // Every decodable session of the sessions folder, in listing order.
    virtual std::vector<Session> list() noexcept = 0;
    // Rewrites a session's file to `state` at `now`; the rewritten record, or none.
    virtual std::optional<Session> settle(const std::string& id, double now, const std::string& state) noexcept = 0;
    // Moves a session's file into the history folder as ended at `now`.
    virtual void archive(const std::string& id, double now) noexcept = 0;
    // Removes a session's file.
    virtual void discard(const std::string& id) noexcept = 0;
    // The ending of each given id that has a history file; others are left out, in no set order.
    virtual std::vector<Ending> endings(const std::vector<std::string>& ids) noexcept = 0;
};

// Facts about processes and the machine.
class ProcessProbe {
public:
    virtual ~ProcessProbe() = default;
    virtual bool isAlive(std::int32_t pid) noexcept = 0;
    // Whether a direct child of the process still runs a background shell command.
    virtual bool hasBackgroundShell(std::int32_t pid) noexcept = 0;
    // When the machine booted, seconds since 1970 (0 when unknown).
    virtual double bootTime() noexcept = 0;
    // Whether the transcript gained a line of the agent's after `since`.
    virtual bool transcriptMoved(const std::string& path, double since) noexcept = 0;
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
