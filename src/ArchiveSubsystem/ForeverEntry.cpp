/*
 * Converts a kept entry to JSON and back, and to the single line the index holds. The key names in
 * `toJson` and `fromJson` must stay the same, or entries already written could no longer be read.
 */
#include "ArchiveSubsystem/ForeverEntry.h"

#include "FileAdapter/JsonFile.h"

namespace brindlecove {

Json ForeverEntry::toJson() const {
    return ObjectWriter{}
        .put("id", id)
        .put("agent", agent)
        .put("title", title)
        .put("name", name)
        .put("project", project)
        .put("cwd", cwd)
        .put("ended", ended)
        .put("original", original)
        .put("kept", kept)
        .put("copied", copied)
        .put("deleted", deleted)
        .done();
}

Result<ForeverEntry> ForeverEntry::fromJson(const Json& j) {
    ObjectReader r(j, "kept entry");
    ForeverEntry e;
    e.id = r.req<std::string>("id");
    e.agent = r.req<Agent>("agent");
    e.title = r.req<std::string>("title");
    e.name = r.opt<std::string>("name");
    e.project = r.opt<std::string>("project");
    e.cwd = r.opt<std::string>("cwd");
    e.ended = r.opt<double>("ended");
    e.original = r.req<std::string>("original");
    e.kept = r.req<double>("kept");
    e.copied = r.req<double>("copied");
    e.deleted = r.opt<double>("deleted");
    return r.finish(std::move(e));
}

std::optional<std::string> indexLine(const ForeverEntry& entry) {
    Json j = entry.toJson();
    // JSON has no way to write NaN or infinity, so an entry with such a time gets no line at all
    // instead of a malformed one.
    if (!allFinite(j)) return std::nullopt;
    return dumpJson(j);
}

}  // namespace brindlecove
