/*
 * Reads sessions from JSON and lets a row answer for either a live session or a dormant entry.
 * Row's accessors try the session first and otherwise take the dormant entry, so a row must hold
 * one of the two. Equality tests identity before content.
 */
#include "SessionsFeature/Session.h"

#include <limits>

namespace brindlecove {

std::optional<std::int32_t> Session::processId() const noexcept {
    // The stored number is 64 bits wide and is refused rather than cut: 2147483647 passes, while
    // 0, negatives and 2147483648 give none.
    if (!pid || *pid < 1 || *pid > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(*pid);
}

Result<Session> Session::fromJson(const Json& j) {
    ObjectReader r(j, "session");
    Session s;
    s.session_id = r.req<std::string>("session_id");
    s.cwd = r.opt<std::string>("cwd");
    s.tty = r.opt<std::string>("tty");
    s.terminal = r.opt<std::string>("terminal");
    s.pid = r.opt<std::int64_t>("pid");
    s.state = r.req<std::string>("state");
    s.detail = r.opt<std::string>("detail");
    s.since = r.req<double>("since");
    s.started = r.req<double>("started");
    s.turn_started = r.opt<double>("turn_started");
    s.label = r.opt<std::string>("label");
    s.updated = r.opt<double>("updated");
    s.starting = r.opt<bool>("starting");
    s.replaces = r.opt<std::string>("replaces");
    s.kind = r.opt<std::string>("kind");
    s.transcript = r.opt<std::string>("transcript");
    s.agent_ = r.opt<std::string>("agent");
    // Missing or mistyped fields are not handled one by one; the reader's finish settles the
    // result.
    return r.finish(std::move(s));
}

const std::string& Row::id() const noexcept {
    if (const auto* s = session()) return s->id();
    return dormant()->id;
}

Agent Row::agent() const noexcept {
    if (const auto* s = session()) return s->agent();
    return dormant()->agent;
}

bool Row::sameEntry(const Row& other) const noexcept {
    // Pointers are compared, not contents, so equal copies are different entries.
    if (value.index() != other.value.index()) return false;
    if (const Session* s = session()) return s == other.session();
    return dormant() == other.dormant();
}

bool Row::operator==(const Row& other) const {
    if (sameEntry(other)) return true;
    // Needed again because sameEntry does not say why it failed, and the dereferences below
    // require both rows to hold the same kind.
    if (value.index() != other.value.index()) return false;
    if (const Session* s = session()) return *s == *other.session();
    return *dormant() == *other.dormant();
}

}  // namespace brindlecove
