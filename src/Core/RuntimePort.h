#pragma once

// The runtime side of the catalogue: the clock's `Look` with its reasons and report modes,
// the runtime's observations (facts found by a sweep of the hook's session files or by a
// terminal tab scan), the `SessionRuntime` port and its steps, and `ReloadFeatures`, the
// Today step that reloads the features after runtime work.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Core/CatalogueRecord.h"
#include "Core/Results.h"
#include "Core/Subsystem.h"
#include "Core/Today.h"
#include "Kernel/Agent.h"

namespace brindlecove {

// When the session runtime reports `Scanned`: only when a scan found something, after every
// scan, or after every scan and audited.
enum class ScanReport { changes, always, audited };

namespace scanReport {
inline constexpr ScanReport allCases[] = {ScanReport::changes, ScanReport::always, ScanReport::audited};
std::string_view text(ScanReport report) noexcept;
// Exact case texts only.
std::optional<ScanReport> fromText(std::string_view text) noexcept;

// Whether a scan ends with `Scanned`: always, unless the report is `changes`, the sweep found
// no verdict and the session files are as the previous scan saw them (`unchanged` is false when
// there was no previous scan).
bool sendsScanned(ScanReport report, bool foundVerdicts, bool unchanged) noexcept;
}  // namespace scanReport

template <>
struct JsonCodec<ScanReport> {
    static Result<ScanReport> decode(const Json& j);
    static Json encode(ScanReport r) { return std::string(scanReport::text(r)); }
};

// The clock's request for a scan of the session files, with what prompted it.
struct Look {
    enum class Why { files, process, app, wake, names, scanning, net, start };

    static constexpr std::string_view kTraceName = "Look";
    using Source = From::Clock;
    Why why = Why::start;
    static constexpr auto fields() { return std::tuple{field("why", &Look::why)}; }

    // Only the safety net audits; a wake, a change of names and the start always report.
    ScanReport report() const noexcept;
    BC_RECORD(Look)
};

namespace lookWhy {
inline constexpr Look::Why allCases[] = {Look::Why::files, Look::Why::process, Look::Why::app,
                                         Look::Why::wake,  Look::Why::names,   Look::Why::scanning,
                                         Look::Why::net,   Look::Why::start};
std::string_view text(Look::Why why) noexcept;
std::optional<Look::Why> fromText(std::string_view text) noexcept;
}  // namespace lookWhy

template <>
struct JsonCodec<Look::Why> {
    static Result<Look::Why> decode(const Json& j);
    static Json encode(Look::Why w) { return std::string(lookWhy::text(w)); }
};

// One scanned terminal tab.
struct TabTitle {
    std::string tty;
    std::string title;
    static constexpr auto fields() {
        return std::tuple{field("tty", &TabTitle::tty), field("title", &TabTitle::title)};
    }
    BC_RECORD(TabTitle)
};

// The session's agent process no longer runs.
struct SessionGone {
    static constexpr std::string_view kTraceName = "SessionGone";
    using Source = From::Runtime;
    std::string session;
    double at = 0;
    static constexpr auto fields() {
        return std::tuple{field("session", &SessionGone::session), field("at", &SessionGone::at)};
    }
    BC_RECORD(SessionGone)
};

// The file says working while the terminal tab already shows the agent idle.
struct TurnEndedQuietly {
    static constexpr std::string_view kTraceName = "TurnEndedQuietly";
    using Source = From::Runtime;
    std::string session;
    double at = 0;
    static constexpr auto fields() {
        return std::tuple{field("session", &TurnEndedQuietly::session), field("at", &TurnEndedQuietly::at)};
    }
    BC_RECORD(TurnEndedQuietly)
};

// The file waits for a permission answer, but the transcript has changed since.
struct PermissionAnswered {
    static constexpr std::string_view kTraceName = "PermissionAnswered";
    using Source = From::Runtime;
    std::string session;
    double at = 0;
    static constexpr auto fields() {
        return std::tuple{field("session", &PermissionAnswered::session),
                          field("at", &PermissionAnswered::at)};
    }
    BC_RECORD(PermissionAnswered)
};

// A session being started (or an expired ambient one) will never run.
struct StartAbandoned {
    static constexpr std::string_view kTraceName = "StartAbandoned";
    using Source = From::Runtime;
    std::string session;
    static constexpr auto fields() { return std::tuple{field("session", &StartAbandoned::session)}; }
    BC_RECORD(StartAbandoned)
};

// The file of session `replacement` declares that it replaces session `old`. The stored key of
// the replacing id is "new".
struct SessionReplaced {
    static constexpr std::string_view kTraceName = "SessionReplaced";
    using Source = From::Runtime;
    std::string old;
    std::string replacement;
    static constexpr auto fields() {
        return std::tuple{field("old", &SessionReplaced::old), field("new", &SessionReplaced::replacement)};
    }
    BC_RECORD(SessionReplaced)
};

// The sweep is complete; `audit` asks for an audited reload.
struct Scanned {
    static constexpr std::string_view kTraceName = "Scanned";
    using Source = From::Runtime;
    bool audit = false;
    static constexpr auto fields() { return std::tuple{field("audit", &Scanned::audit)}; }
    BC_RECORD(Scanned)
};

// A terminal tab scan's result (sent by the app shell on the runtime's behalf).
struct TabsScanned {
    static constexpr std::string_view kTraceName = "TabsScanned";
    using Source = From::Runtime;
    std::vector<TabTitle> tabs;
    std::string front;
    bool terminalFrontmost = false;
    static constexpr auto fields() {
        return std::tuple{field("tabs", &TabsScanned::tabs), field("front", &TabsScanned::front),
                          field("terminalFrontmost", &TabsScanned::terminalFrontmost)};
    }
    BC_RECORD(TabsScanned)
};

// Whether a tab scan's result is sent: the first and every different one are; an equal one only
// while a terminal is frontmost and its front tab belongs to a live session marked unread or
// flagged (`frontNeedsLook`).
bool sendsTabs(const std::optional<TabsScanned>& last, const TabsScanned& next, bool frontNeedsLook) noexcept;

// The session runtime: session files, processes and terminals. Implemented once by the
// services; no call returns a value or reports a failure.
class SessionRuntime {
public:
    virtual ~SessionRuntime() = default;

    // Sweeps the session files once and sends the runtime triggers back to the dispatcher.
    virtual void scan(ScanReport report) noexcept = 0;
    virtual void archive(const std::string& session, double at) noexcept = 0;
    virtual void settle(const std::string& session, double at, const std::string& state) noexcept = 0;
    virtual void discard(const std::string& session) noexcept = 0;
    virtual void applyTabs(const std::vector<TabTitle>& tabs, const std::string& front,
                           bool terminalFrontmost) noexcept = 0;
    virtual void close(const std::string& session) noexcept = 0;
    virtual void resume(const std::vector<std::string>& sessions) noexcept = 0;
    virtual void start(const std::string& session, const std::string& cwd, Agent agent,
                       const std::optional<std::string>& prompt,
                       const std::optional<std::string>& from) noexcept = 0;
};

struct ScanSessions {
    static constexpr std::string_view kTraceName = "ScanSessions";
    using Target = SessionRuntime;
    ScanReport report = ScanReport::changes;
    static constexpr auto fields() { return std::tuple{field("report", &ScanSessions::report)}; }
    StepResult run(SessionRuntime& runtime) const noexcept;
    BC_RECORD(ScanSessions)
};

struct ArchiveSession {
    static constexpr std::string_view kTraceName = "ArchiveSession";
    using Target = SessionRuntime;
    std::string session;
    double at = 0;
    static constexpr auto fields() {
        return std::tuple{field("session", &ArchiveSession::session), field("at", &ArchiveSession::at)};
    }
    StepResult run(SessionRuntime& runtime) const noexcept;
    BC_RECORD(ArchiveSession)
};

// `to` defaults to "done" when constructed; reading requires it.
struct SettleSession {
    static constexpr std::string_view kTraceName = "SettleSession";
    using Target = SessionRuntime;
    std::string session;
    double at = 0;
    std::string to = "done";
    static constexpr auto fields() {
        return std::tuple{field("session", &SettleSession::session), field("at", &SettleSession::at),
                          field("to", &SettleSession::to)};
    }
    StepResult run(SessionRuntime& runtime) const noexcept;
    BC_RECORD(SettleSession)
};

struct DiscardSession {
    static constexpr std::string_view kTraceName = "DiscardSession";
    using Target = SessionRuntime;
    std::string session;
    static constexpr auto fields() { return std::tuple{field("session", &DiscardSession::session)}; }
    StepResult run(SessionRuntime& runtime) const noexcept;
    BC_RECORD(DiscardSession)
};

struct ApplyTabs {
    static constexpr std::string_view kTraceName = "ApplyTabs";
    using Target = SessionRuntime;
    std::vector<TabTitle> tabs;
    std::string front;
    bool terminalFrontmost = false;
    static constexpr auto fields() {
        return std::tuple{field("tabs", &ApplyTabs::tabs), field("front", &ApplyTabs::front),
                          field("terminalFrontmost", &ApplyTabs::terminalFrontmost)};
    }
    StepResult run(SessionRuntime& runtime) const noexcept;
    BC_RECORD(ApplyTabs)
};

struct CloseSession {
    static constexpr std::string_view kTraceName = "CloseSession";
    using Target = SessionRuntime;
    std::string session;
    static constexpr auto fields() { return std::tuple{field("session", &CloseSession::session)}; }
    StepResult run(SessionRuntime& runtime) const noexcept;
    BC_RECORD(CloseSession)
};

struct ResumeSessions {
    static constexpr std::string_view kTraceName = "ResumeSessions";
    using Target = SessionRuntime;
    std::vector<std::string> sessions;
    static constexpr auto fields() { return std::tuple{field("sessions", &ResumeSessions::sessions)}; }
    StepResult run(SessionRuntime& runtime) const noexcept;
    BC_RECORD(ResumeSessions)
};

// "prompt" and "from" are written only when they hold a value.
struct StartSession {
    static constexpr std::string_view kTraceName = "StartSession";
    using Target = SessionRuntime;
    std::string session;
    std::string cwd;
    Agent agent = Agent::claude;
    std::optional<std::string> prompt = std::nullopt;
    std::optional<std::string> from = std::nullopt;
    static constexpr auto fields() {
        return std::tuple{field("session", &StartSession::session), field("cwd", &StartSession::cwd),
                          field("agent", &StartSession::agent), field("prompt", &StartSession::prompt),
                          field("from", &StartSession::from)};
    }
    StepResult run(SessionRuntime& runtime) const noexcept;
    BC_RECORD(StartSession)
};

// Pins a project on the Desk and leaves the ledger alone: planned only ahead of a reload in the
// same plan, whose settle brings every such pin into the ledger at once.
struct PinOnDesk {
    static constexpr std::string_view kTraceName = "PinOnDesk";
    using Target = Today;
    std::string project;
    static constexpr auto fields() { return std::tuple{field("project", &PinOnDesk::project)}; }
    StepResult run(Today& today) const noexcept;
    BC_RECORD(PinOnDesk)
};

// Reloads the live and closed sessions from their files, then settles.
struct ReloadFeatures {
    static constexpr std::string_view kTraceName = "ReloadFeatures";
    using Target = Today;
    static constexpr auto fields() { return std::tuple<>{}; }
    StepResult run(Today& today) const noexcept;
    BC_RECORD(ReloadFeatures)
};

}  // namespace brindlecove
