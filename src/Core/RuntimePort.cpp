/*
 * Turns scan reports and look reasons into their stored texts and back, decides how much a scan or
 * tab scan reports, and carries out planned steps. Each step passes its own fields to one port,
 * the session runtime or Today, and answers done. A look travels through here twice: its reason
 * picks a report mode, which the planned scan step later hands to the runtime.
 */
#include "Core/RuntimePort.h"

#include <array>
#include <utility>

namespace brindlecove {
namespace {

// A closed enumeration coded as its case text; only the exact texts read.
template <class E, std::size_t N>
struct CaseTexts {
    std::array<std::pair<E, std::string_view>, N> cases;

    // A value missing from the table gives an empty text, not an error, so every enumerator needs
    // a row.
    std::string_view text(E value) const noexcept {
        for (const auto& [e, t] : cases)
            if (e == value) return t;
        return {};
    }
    std::optional<E> fromText(std::string_view text) const noexcept {
        for (const auto& [e, t] : cases)
            if (t == text) return e;
        return std::nullopt;
    }
    // Anything but a JSON string fails before the lookup. Case counts: "Wake" read as a look
    // reason gives the error unknown look reason "Wake".
    Result<E> decode(const Json& j, const char* what) const {
        if (!j.is_string()) return Error{std::string("expected ") + what};
        auto e = fromText(j.get_ref<const std::string&>());
        if (!e) return Error{std::string("unknown ") + what + " \"" + j.get<std::string>() + "\""};
        return *e;
    }
};

// The count must match the rows. One too high still compiles but leaves a zeroed last pair, and an
// empty text would then read as changes.
constexpr CaseTexts<ScanReport, 3> kReports{{{
    {ScanReport::changes, "changes"},
    {ScanReport::always, "always"},
    {ScanReport::audited, "audited"},
}}};

constexpr CaseTexts<Look::Why, 8> kReasons{{{
    {Look::Why::files, "files"},
    {Look::Why::process, "process"},
    {Look::Why::app, "app"},
    {Look::Why::wake, "wake"},
    {Look::Why::names, "names"},
    {Look::Why::scanning, "scanning"},
    {Look::Why::net, "net"},
    {Look::Why::start, "start"},
}}};

}  // namespace

std::string_view scanReport::text(ScanReport report) noexcept {
    return kReports.text(report);
}
std::optional<ScanReport> scanReport::fromText(std::string_view text) noexcept {
    return kReports.fromText(text);
}
Result<ScanReport> JsonCodec<ScanReport>::decode(const Json& j) {
    return kReports.decode(j, "scan report");
}

// With changes, no verdicts and unchanged true, all three tests fail and nothing is sent;
// switching any one of them is enough to send.
bool scanReport::sendsScanned(ScanReport report, bool foundVerdicts, bool unchanged) noexcept {
    return foundVerdicts || report != ScanReport::changes || !unchanged;
}

std::string_view lookWhy::text(Look::Why why) noexcept {
    return kReasons.text(why);
}
std::optional<Look::Why> lookWhy::fromText(std::string_view text) noexcept {
    return kReasons.fromText(text);
}
Result<Look::Why> JsonCodec<Look::Why>::decode(const Json& j) {
    return kReasons.decode(j, "look reason");
}

// There is no default case, so compilers that check enum switches can point out a new reason left
// unhandled here.
ScanReport Look::report() const noexcept {
    switch (why) {
        case Why::wake:
        case Why::names:
        case Why::start:
            return ScanReport::always;
        case Why::net:
            return ScanReport::audited;
        case Why::files:
        case Why::process:
        case Why::app:
        case Why::scanning:
            break;
    }
    return ScanReport::changes;
}

// The empty check comes first because the comparison dereferences last.
bool sendsTabs(const std::optional<TabsScanned>& last, const TabsScanned& next,
               bool frontNeedsLook) noexcept {
    if (!last || !(*last == next)) return true;
    return next.terminalFrontmost && frontNeedsLook;
}

StepResult ScanSessions::run(SessionRuntime& runtime) const noexcept {
    runtime.scan(report);
    return StepResult::done();
}

StepResult ArchiveSession::run(SessionRuntime& runtime) const noexcept {
    runtime.archive(session, at);
    return StepResult::done();
}

// The target state passes through unchecked; the plans use "done" for a quietly ended turn and
// "working" for an answered permission.
StepResult SettleSession::run(SessionRuntime& runtime) const noexcept {
    runtime.settle(session, at, to);
    return StepResult::done();
}

StepResult DiscardSession::run(SessionRuntime& runtime) const noexcept {
    runtime.discard(session);
    return StepResult::done();
}

StepResult ApplyTabs::run(SessionRuntime& runtime) const noexcept {
    runtime.applyTabs(tabs, front, terminalFrontmost);
    return StepResult::done();
}

StepResult CloseSession::run(SessionRuntime& runtime) const noexcept {
    runtime.close(session);
    return StepResult::done();
}

StepResult ResumeSessions::run(SessionRuntime& runtime) const noexcept {
    runtime.resume(sessions);
    return StepResult::done();
}

StepResult StartSession::run(SessionRuntime& runtime) const noexcept {
    runtime.start(session, cwd, agent, prompt, from);
    return StepResult::done();
}

StepResult PinOnDesk::run(Today& today) const noexcept {
    today.pinProject(project, PlaceID::desk, true);
    return StepResult::done();
}

// Reloading comes first so that settling works on the freshly read sessions.
StepResult ReloadFeatures::run(Today& today) const noexcept {
    today.reloadAll();
    today.settle();
    return StepResult::done();
}

}  // namespace brindlecove
