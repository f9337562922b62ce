/*
 * Converts the ledger to and from JSON. Both directions must name the same keys: one that is only
 * written is lost on reading, and one that is only required makes each saved ledger unreadable.
 */
#include "StorageSubsystem/LedgerState.h"

namespace brindlecove {

Result<LedgerState> LedgerState::fromJson(const Json& j) {
    ObjectReader r(j, "ledger");
    LedgerState s;
    s.version = r.req<std::int64_t>("version");
    s.sessions = r.req<SessionsState>("sessions");
    s.closed = r.req<ClosedState>("closed");
    s.places = r.req<PlacesState>("places");
    s.projects = r.req<ProjectList>("projects");
    return r.finish(std::move(s));
}

Json LedgerState::toJson() const {
    return ObjectWriter()
        .put("version", version)
        .put("sessions", sessions)
        .put("closed", closed)
        .put("places", places)
        .put("projects", projects)
        .done();
}

}  // namespace brindlecove
