/*
 * Reads and writes the three mark sets as one JSON object, using the same keys both ways.
 */
#include "ClosedFeature/ClosedState.h"

namespace brindlecove {

Result<ClosedState> ClosedState::fromJson(const Json& j) {
    ObjectReader r(j, "closed state");
    // All three sets have one type, so swapped arguments would compile and mix up the marks.
    ClosedState s{r.req<Ids>("saved"), r.req<Ids>("discarded"), r.req<Ids>("hidden")};
    return r.finish(std::move(s));
}

Json ClosedState::toJson() const {
    return ObjectWriter().put("saved", saved).put("discarded", discarded).put("hidden", hidden).done();
}

}  // namespace brindlecove
