#include "ClosedFeature/Ended.h"

namespace brindlecove {

bool Ended::deliberate() const noexcept {
    return end_reason && (*end_reason == "prompt_input_exit" || *end_reason == "clear");
}

bool Ended::sameFile(const Ended& o) const noexcept {
    return session_id == o.session_id && cwd == o.cwd && label == o.label && ended == o.ended &&
           end_reason == o.end_reason && agent_ == o.agent_;
}

Result<Ended> Ended::fromJson(const Json& j) {
    ObjectReader r(j, "ended session");
    Ended e;
    e.session_id = r.req<std::string>("session_id");
    e.cwd = r.opt<std::string>("cwd");
    e.label = r.opt<std::string>("label");
    e.ended = r.opt<double>("ended");
    e.end_reason = r.opt<std::string>("end_reason");
    e.agent_ = r.opt<std::string>("agent");
    return r.finish(std::move(e));
}

}  // namespace brindlecove
