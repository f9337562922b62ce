/*
 * Decodes one history record and answers questions about its stored fields: whether it ended
 * deliberately, and whether two records carry the same file contents.
 */
#include "ClosedFeature/Ended.h"

namespace brindlecove {

bool Ended::deliberate() const noexcept {
    return end_reason && (*end_reason == "prompt_input_exit" || *end_reason == "clear");
}

bool Ended::sameFile(const Ended& o) const noexcept {
    // Unlike `==`, this can match a titled record with a freshly read one.
    return session_id == o.session_id && cwd == o.cwd && label == o.label && ended == o.ended &&
           end_reason == o.end_reason && agent_ == o.agent_;
}

Result<Ended> Ended::fromJson(const Json& j, TextPool* pool) {
    ObjectReader r(j, "ended session");
    auto text = [&](const char* key) -> SharedText {
        std::optional<std::string> value = r.opt<std::string>(key);
        // A missing value becomes an empty text and never reaches the pool.
        if (!value) return SharedText();
        return pool ? pool->text(*value) : SharedText(std::move(*value));
    };
    Ended e;
    e.session_id = r.req<std::string>("session_id");
    e.cwd = text("cwd");
    e.label = text("label");
    e.ended = r.opt<double>("ended");
    e.end_reason = text("end_reason");
    e.agent_ = text("agent");
    return r.finish(std::move(e));
}

}  // namespace brindlecove
