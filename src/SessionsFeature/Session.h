#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "Kernel/Agent.h"
#include "Kernel/Json.h"
#include "Kernel/Tab.h"

namespace brindlecove {

// The record of one of the hook's session files (sessions/<id>.json), as the
// whole program reads it. Decoded only; the file is never written back whole.
struct Session {
    std::string session_id;
    std::optional<std::string> cwd;
    // The agent's terminal device, in the form tab scans report ("/dev/ttys003").
    std::optional<std::string> tty;
    // The hosting terminal application as the hook names it.
    std::optional<std::string> terminal;
    std::optional<std::int64_t> pid;
    // "working", "waiting", "done", "shell"; other values are carried as they are.
    std::string state;
    // "permission" with state "waiting": the agent waits for a permission answer.
    std::optional<std::string> detail;
    double since = 0;
    double started = 0;
    std::optional<double> turn_started;
    std::optional<std::string> label;
    std::optional<double> updated;
    std::optional<bool> starting;
    std::optional<std::string> replaces;
    std::optional<std::string> kind;
    std::optional<std::string> transcript;
    std::optional<std::string> agent_;  // JSON key "agent"

    // Not in the file: the sessions model fills these in on every reload.
    std::string title;
    bool unread = false;
    bool flagged = false;

    bool operator==(const Session&) const = default;

    const std::string& id() const noexcept { return session_id; }
    Agent agent() const noexcept { return agent::lenient(agent_); }
    bool ambient() const noexcept { return kind && *kind == "ambient"; }
    // Cannot be reached in a terminal tab: no tty, and not a Codex-app chat.
    bool outsideTerminal() const noexcept { return agent() != Agent::codexApp && (!tty || tty->empty()); }
    // The last activity: `updated`, else `since`.
    double lastActivity() const noexcept { return updated.value_or(since); }
    // The process id when it can name a process (1 ... 2147483647); anything else is no pid.
    std::optional<std::int32_t> processId() const noexcept;

    // Missing required keys, nulls for them, or any value of the wrong type fail the whole record.
    static Result<Session> fromJson(const Json& j);
};

// How an ended session ended, as its history file tells.
struct Ending {
    std::string id;
    double ended = 0;
    std::optional<std::string> reason;
    std::optional<double> updated;
    std::optional<std::string> cwd;
    std::optional<std::string> label;
    Agent agent = Agent::claude;

    bool operator==(const Ending&) const = default;

    // The last activity before it ended: `updated`, else `ended`.
    double lastActivity() const noexcept { return updated.value_or(ended); }
};

// An ended session that the session list still holds.
struct Dormant {
    std::string id;
    std::optional<std::string> cwd;
    std::string title;
    double ended = 0;
    Agent agent = Agent::claude;
    bool byRestart = false;
    bool reopening = false;

    bool operator==(const Dormant&) const = default;
};

// One entry of the session list: a live session or a dormant ended one. The entry is held
// immutable and shared: a copy of a row is the same entry, so a list rebuilt with the rows that
// did not change compares them by pointer (`sameEntry`) before any value.
struct Row {
    std::variant<std::shared_ptr<const Session>, std::shared_ptr<const Dormant>> value;

    static Row live(Session s) { return Row{std::make_shared<const Session>(std::move(s))}; }
    static Row ended(Dormant d) { return Row{std::make_shared<const Dormant>(std::move(d))}; }

    bool isLive() const noexcept { return value.index() == 0; }
    const Session* session() const noexcept {
        const auto* p = std::get_if<0>(&value);
        return p ? p->get() : nullptr;
    }
    const Dormant* dormant() const noexcept {
        const auto* p = std::get_if<1>(&value);
        return p ? p->get() : nullptr;
    }

    const std::string& id() const noexcept;
    Agent agent() const noexcept;

    // The very same entry (not only an equal one).
    bool sameEntry(const Row& other) const noexcept;
    bool operator==(const Row& other) const;
};

}  // namespace brindlecove
