/*
 * Turns the saved sessions state into JSON and back, using the same five key names in both
 * directions. A field handled by only one of the two functions is lost between a save and the next
 * load.
 */
#include "SessionsFeature/SessionsState.h"

namespace brindlecove {

Result<SessionsState> SessionsState::fromJson(const Json& j) {
    ObjectReader r(j, "sessions state");
    SessionsState s;
    // A new field needs such an empty fallback too, so that a saved state lacking its key still
    // loads.
    s.seen = r.opt<std::map<std::string, double>>("seen").value_or(decltype(s.seen){});
    s.flagged = r.opt<std::set<std::string>>("flagged").value_or(decltype(s.flagged){});
    s.order = r.opt<std::vector<std::string>>("order").value_or(decltype(s.order){});
    s.knownTitles = r.opt<std::map<std::string, std::string>>("knownTitles").value_or(decltype(s.knownTitles){});
    s.incinerated = r.opt<std::set<std::string>>("incinerated").value_or(decltype(s.incinerated){});
    return r.finish(std::move(s));
}

Json SessionsState::toJson() const {
    return ObjectWriter()
        .put("seen", seen)
        .put("flagged", flagged)
        .put("order", order)
        .put("knownTitles", knownTitles)
        .put("incinerated", incinerated)
        .done();
}

}  // namespace brindlecove
