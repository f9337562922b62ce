/*
 * Turns session records and their nested parts into JSON and back. Each writer and its reader name
 * the same keys by hand, so a key changed on one side must change on the other. A reader pulls its
 * fields through one ObjectReader and checks for errors once, at the end, before handing the value
 * out. Life differs from the rest: it is an object tagged "live" or "ended", and its reader picks
 * the branch by the tag.
 */
#include "Core/SessionRecord.h"

namespace brindlecove {

namespace {
constexpr const char* kOneKey = "Invalid number of keys found, expected one.";
}

Json Live::toJson() const {
    return ObjectWriter()
        .put("state", state)
        .put("detail", detail)
        .put("since", since)
        .put("turnStarted", turnStarted)
        .put("unread", unread)
        .put("outsideTerminal", outsideTerminal)
        .put("closable", closable)
        .put("ambient", ambient)
        .done();
}

Result<Live> Live::fromJson(const Json& j) {
    ObjectReader r(j, "Live");
    Live l;
    l.state = r.req<std::string>("state");
    l.detail = r.opt<std::string>("detail");
    l.since = r.req<double>("since");
    l.turnStarted = r.opt<double>("turnStarted");
    l.unread = r.req<bool>("unread");
    l.outsideTerminal = r.req<bool>("outsideTerminal");
    l.closable = r.req<bool>("closable");
    l.ambient = r.req<bool>("ambient");
    return r.finish(std::move(l));
}

Json Life::toJson() const {
    if (const Live* l = live()) return tagged("live", Json{{"_0", l->toJson()}});
    // The variant has two alternatives, so a null live() means Ended is held. A third alternative
    // would make this dereference a null pointer.
    const Ended& e = *dormant();
    return tagged(
        "ended",
        ObjectWriter().put("at", e.at).put("byRestart", e.byRestart).put("reopening", e.reopening).done());
}

Result<Life> Life::fromJson(const Json& j) {
    if (!j.is_object()) return Error{"expected Life to be a JSON object"};
    const bool hasLive = j.contains("live");
    const bool hasEnded = j.contains("ended");
    // Equal flags mean both tags or neither, so {} and an object with both "live" and "ended" give
    // the same error.
    if (hasLive == hasEnded) return Error{kOneKey};
    if (hasLive) {
        // The running state sits one level deeper than the ended fields: {"live": {"_0": {...}}}
        // against {"ended": {"at": ...}}.
        ObjectReader r(j["live"], "live");
        auto l = r.req<Live>("_0");
        if (!r.ok()) return Error{"live: " + r.error()};
        return Life::live(std::move(l));
    }
    ObjectReader r(j["ended"], "ended");
    Ended e;
    e.at = r.req<double>("at");
    e.byRestart = r.req<bool>("byRestart");
    e.reopening = r.req<bool>("reopening");
    // Checked before the value is used; the prefix tells which branch of Life failed.
    if (!r.ok()) return Error{"ended: " + r.error()};
    return Life{e};
}

Json ClosedMark::toJson() const {
    return ObjectWriter().put("saved", saved).put("shown", shown).done();
}

Result<ClosedMark> ClosedMark::fromJson(const Json& j) {
    ObjectReader r(j, "ClosedMark");
    // Braces evaluate left to right and fill members by position, so this order must follow the
    // declaration order in ClosedMark.
    ClosedMark m{r.req<bool>("saved"), r.req<bool>("shown")};
    return r.finish(m);
}

Json SessionRecord::toJson() const {
    return ObjectWriter()
        .put("id", id)
        .put("agent", agent)
        .put("cwd", cwd)
        .put("title", title)
        .put("name", name)
        .put("place", place)
        .put("project", project)
        .put("life", life)
        .put("flagged", flagged)
        .put("closed", closed)
        .put("archived", archived)
        .put("keptForever", keptForever)
        .done();
}

Result<SessionRecord> SessionRecord::fromJson(const Json& j) {
    ObjectReader r(j, "SessionRecord");
    SessionRecord s;
    s.id = r.req<std::string>("id");
    s.agent = r.req<Agent>("agent");
    s.cwd = r.opt<std::string>("cwd");
    s.title = r.req<std::string>("title");
    s.name = r.opt<std::string>("name");
    s.place = r.opt<PlaceID>("place");
    s.project = r.opt<std::string>("project");
    s.life = r.req<Life>("life");
    s.flagged = r.req<bool>("flagged");
    s.closed = r.opt<ClosedMark>("closed");
    s.archived = r.req<bool>("archived");
    s.keptForever = r.req<bool>("keptForever");
    return r.finish(std::move(s));
}

}  // namespace brindlecove
