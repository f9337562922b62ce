#pragma once

// One session as the ledger holds it: who runs it, where it is filed, and
// whether it is running (with its state) or has ended.

#include <optional>
#include <string>
#include <variant>

#include "Kernel/Agent.h"
#include "Kernel/Json.h"
#include "Kernel/PlaceID.h"

namespace brindlecove {

// The state of a running session.
struct Live {
    std::string state;                  // the hook's state text: "working", "waiting", "done", "shell", ...
    std::optional<std::string> detail;  // "permission" while a permission answer is awaited
    double since = 0;                   // entered the current state, seconds since 1970
    std::optional<double> turnStarted;  // the current turn began, seconds since 1970
    bool unread = false;
    bool outsideTerminal = false;
    bool closable = false;
    bool ambient = false;

    bool operator==(const Live&) const = default;
    Json toJson() const;
    static Result<Live> fromJson(const Json& j);
};

// Live with its state, or ended.
struct Life {
    struct Ended {
        double at = 0;  // when the session ended; 0 when the history gives no time
        bool byRestart = false;
        bool reopening = false;
        bool operator==(const Ended&) const = default;
    };

    std::variant<Live, Ended> value;

    static Life live(Live state) { return {std::move(state)}; }
    static Life ended(double at, bool byRestart = false, bool reopening = false) {
        return {Ended{at, byRestart, reopening}};
    }

    bool isLive() const noexcept { return value.index() == 0; }
    // The running state; none once ended.
    const Live* live() const noexcept { return std::get_if<Live>(&value); }
    // The ended payload; none while live.
    const Ended* dormant() const noexcept { return std::get_if<Ended>(&value); }

    bool operator==(const Life&) const = default;
    Json toJson() const;
    static Result<Life> fromJson(const Json& j);
};

// How the closed-session history holds a session.
struct ClosedMark {
    bool saved = false;  // kept as saved (ending a session from the HUD marks it so)
    bool shown = false;  // the closed-session list shows it now
    bool operator==(const ClosedMark&) const = default;
    Json toJson() const;
    static Result<ClosedMark> fromJson(const Json& j);
};

struct SessionRecord {
    std::string id;
    Agent agent = Agent::claude;
    std::optional<std::string> cwd;
    std::string title;
    std::optional<std::string> name;  // the user's name for the session
    std::optional<PlaceID> place;     // none for a record only the history holds
    std::optional<std::string> project;
    Life life;
    bool flagged = false;
    std::optional<ClosedMark> closed;  // present exactly when the history lists the session
    bool archived = false;             // the vault holds a copy of the transcript
    bool keptForever = false;          // the kept-forever shelf holds an entry

    // The payload of an ended life; none while live.
    const Life::Ended* dormant() const noexcept { return life.dormant(); }

    bool operator==(const SessionRecord&) const = default;
    Json toJson() const;
    // Every field without `std::optional` is required, the flags included.
    static Result<SessionRecord> fromJson(const Json& j);
};

}  // namespace brindlecove
