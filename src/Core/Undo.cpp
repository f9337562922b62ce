/*
 * Keeps undoable actions as data and reads them back. RememberClick::from turns a reversal's live
 * triggers into names and JSON bytes, and run passes them to the history. UndoClick::entryIn later
 * picks the entry to take back, and ForgetClick removes one by id. The fromJson methods read their
 * fields first and ask the reader for the outcome afterwards.
 */
#include "Core/Undo.h"

#include "Kernel/Base64.h"
#include "Kernel/Escaped.h"
namespace brindlecove {

StoredTrigger StoredTrigger::from(const AnyTrigger& trigger) {
    StoredTrigger stored;
    if (!trigger) return stored;
    // The name is stored before encoding starts, so a trigger that fails to encode still keeps it.
    stored.name = std::string(trigger.traceName());
    try {
        stored.data = dumpJsonEscapingSlashes(trigger.toJson());
    } catch (...) {
        BC_ESCAPED();
        // Kept with empty data; replaying it skips it.
        stored.data.clear();
    }
    return stored;
}

Json StoredTrigger::toJson() const {
    return ObjectWriter().put("name", name).put("data", base64::encode(data)).done();
}

Result<StoredTrigger> StoredTrigger::fromJson(const Json& j) {
    ObjectReader r(j, "StoredTrigger");
    auto name = r.req<std::string>("name");
    auto text = r.req<std::string>("data");
    // The reader's error is reported before decoding, so a missing field is not mistaken for bad
    // base64.
    if (!r.ok()) return Error{r.error()};
    auto data = base64::decode(text);
    if (!data) return Error{"data: not padded base64"};
    return StoredTrigger{std::move(name), std::move(*data)};
}

Json UndoEntry::toJson() const {
    return ObjectWriter()
        .put("id", id)
        .put("did", did)
        .put("offered", offered)
        .put("reverse", reverse)
        .done();
}

Result<UndoEntry> UndoEntry::fromJson(const Json& j) {
    ObjectReader r(j, "UndoEntry");
    UndoEntry e;
    e.id = r.req<std::int64_t>("id");
    e.did = r.req<std::string>("did");
    e.offered = r.req<bool>("offered");
    e.reverse = r.req<std::vector<StoredTrigger>>("reverse");
    return r.finish(std::move(e));
}

RememberClick RememberClick::from(const Reversal& reversal) {
    RememberClick click{reversal.did, reversal.offered, {}};
    click.reverse.reserve(reversal.triggers.size());
    // A trigger that cannot be encoded still takes its place, so count and order match the
    // reversal.
    for (const auto& t : reversal.triggers) click.reverse.push_back(StoredTrigger::from(t));
    return click;
}

StepResult RememberClick::run(UndoHistory& history) const noexcept {
    // No id is passed, because the history gives one. The call returns nothing, so the step
    // reports done in every case.
    history.remember(did, offered, reverse);
    return StepResult::done();
}

Json RememberClick::toJson() const {
    return ObjectWriter().put("did", did).put("offered", offered).put("reverse", reverse).done();
}

Result<RememberClick> RememberClick::fromJson(const Json& j) {
    ObjectReader r(j, "RememberClick");
    RememberClick c;
    c.did = r.req<std::string>("did");
    c.offered = r.req<bool>("offered");
    c.reverse = r.req<std::vector<StoredTrigger>>("reverse");
    return r.finish(std::move(c));
}

StepResult ForgetClick::run(UndoHistory& history) const noexcept {
    history.forget(id);
    return StepResult::done();
}

Json ForgetClick::toJson() const {
    return ObjectWriter().put("id", id).done();
}

Result<ForgetClick> ForgetClick::fromJson(const Json& j) {
    ObjectReader r(j, "ForgetClick");
    ForgetClick c{r.req<std::int64_t>("id")};
    return r.finish(c);
}

// With ids 3, 5, 8 in the list, no id gives 8, id 5 gives the middle entry and id 4 gives null.
// The pointer refers into the caller's vector and holds only while that vector is unchanged.
const UndoEntry* UndoClick::entryIn(const std::vector<UndoEntry>& entries) const noexcept {
    if (!id) return entries.empty() ? nullptr : &entries.back();
    for (const auto& e : entries)
        if (e.id == *id) return &e;
    return nullptr;
}

Json UndoClick::toJson() const {
    return ObjectWriter().put("id", id).done();
}

Result<UndoClick> UndoClick::fromJson(const Json& j) {
    ObjectReader r(j, "UndoClick");
    // The id is optional here, unlike in ForgetClick, because a click without one means the newest
    // entry.
    UndoClick c{r.opt<std::int64_t>("id")};
    return r.finish(c);
}

}  // namespace brindlecove
