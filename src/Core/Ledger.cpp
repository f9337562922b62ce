#include "Core/Ledger.h"

#include <utility>

namespace brindlecove {

namespace {
template <class T>
std::shared_ptr<const T> share(T value) {
    return std::make_shared<const T>(std::move(value));
}

template <class T>
bool samePart(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
    return a == b || *a == *b;
}

Ledger::Records keyed(std::vector<SessionRecord> list) {
    Ledger::Records records;
    for (auto& r : list) {
        std::string id = r.id;
        records.insert_or_assign(std::move(id), std::move(r));
    }
    return records;
}
}  // namespace

Json ProjectRecord::toJson() const {
    return ObjectWriter()
        .put("name", name)
        .put("sessions", sessions)
        .put("folder", folder)
        .put("places", places)
        .done();
}

Result<ProjectRecord> ProjectRecord::fromJson(const Json& j) {
    ObjectReader r(j, "ProjectRecord");
    ProjectRecord p;
    p.name = r.req<std::string>("name");
    p.sessions = r.req<std::vector<std::string>>("sessions");
    p.folder = r.opt<std::string>("folder");
    p.places = r.req<std::vector<PlaceID>>("places");
    return r.finish(std::move(p));
}

Json BarInfo::Confirm::toJson() const {
    return ObjectWriter().put("button", button).put("note", note).done();
}

Result<BarInfo::Confirm> BarInfo::Confirm::fromJson(const Json& j) {
    ObjectReader r(j, "Confirm");
    Confirm c{r.req<std::string>("button"), r.req<std::string>("note")};
    return r.finish(std::move(c));
}

Json BarInfo::toJson() const {
    return ObjectWriter().put("note", note).put("button", button).put("confirm", confirm).done();
}

Result<BarInfo> BarInfo::fromJson(const Json& j) {
    ObjectReader r(j, "BarInfo");
    BarInfo b;
    b.note = r.req<std::string>("note");
    b.button = r.opt<std::string>("button");
    b.confirm = r.opt<Confirm>("confirm");
    return r.finish(std::move(b));
}

Json PlaceInfo::toJson() const {
    return ObjectWriter()
        .put("id", id)
        .put("title", title)
        .put("emptyHint", emptyHint)
        .put("bar", bar)
        .put("clearsInto", clearsInto)
        .done();
}

Result<PlaceInfo> PlaceInfo::fromJson(const Json& j) {
    ObjectReader r(j, "PlaceInfo");
    PlaceInfo p;
    p.id = r.req<PlaceID>("id");
    p.title = r.req<std::string>("title");
    p.emptyHint = r.req<std::string>("emptyHint");
    p.bar = r.opt<BarInfo>("bar");
    p.clearsInto = r.opt<PlaceID>("clearsInto");
    return r.finish(std::move(p));
}

namespace {
// One empty collection of each kind, shared by every empty part.
template <class T>
const std::shared_ptr<const T>& emptyPart() {
    static const std::shared_ptr<const T> empty = share(T{});
    return empty;
}
}  // namespace

LedgerParts::LedgerParts()
    : records(emptyPart<Records>()),
      order(emptyPart<Ids>()),
      history(emptyPart<Ids>()),
      projects(emptyPart<Projects>()),
      places(emptyPart<Places>()),
      undo(emptyPart<UndoEntries>()) {}

bool LedgerParts::operator==(const LedgerParts& o) const {
    return samePart(records, o.records) && samePart(order, o.order) && samePart(history, o.history) &&
           samePart(projects, o.projects) && samePart(places, o.places) && samePart(undo, o.undo);
}

bool LedgerParts::sharesAll(const LedgerParts& o) const noexcept {
    return records == o.records && order == o.order && history == o.history && projects == o.projects &&
           places == o.places && undo == o.undo;
}

Ledger::Ledger(std::vector<SessionRecord> records, Ids order, Ids history, Projects projects, Places places,
               UndoEntries undo) {
    parts_.records = share(keyed(std::move(records)));
    parts_.order = share(std::move(order));
    parts_.history = share(std::move(history));
    parts_.projects = share(std::move(projects));
    parts_.places = share(std::move(places));
    parts_.undo = share(std::move(undo));
}

void Ledger::setRecords(Records records) {
    parts_.records = share(std::move(records));
}
void Ledger::setOrder(Ids order) {
    parts_.order = share(std::move(order));
}
void Ledger::setHistory(Ids history) {
    parts_.history = share(std::move(history));
}
void Ledger::setProjects(Projects projects) {
    parts_.projects = share(std::move(projects));
}
void Ledger::setPlaces(Places places) {
    parts_.places = share(std::move(places));
}
void Ledger::setUndo(UndoEntries undo) {
    parts_.undo = share(std::move(undo));
}

void Ledger::adopt(const Ledger& other) {
    if (&other == this) return;
    parts_ = other.parts_;
}

Json Ledger::toJson() const {
    return ObjectWriter()
        .put("records", records())
        .put("order", order())
        .put("history", history())
        .put("projects", projects())
        .put("places", places())
        .put("undo", undo())
        .done();
}

Result<Ledger> Ledger::fromJson(const Json& j) {
    ObjectReader r(j, "Ledger");
    auto records = r.req<Records>("records");
    auto order = r.req<Ids>("order");
    auto history = r.req<Ids>("history");
    auto projects = r.req<Projects>("projects");
    auto places = r.req<Places>("places");
    auto undo = r.req<UndoEntries>("undo");
    if (!r.ok()) return Error{r.error()};
    for (const auto& [key, record] : records) {
        // Lookups by id rely on each key naming its own record.
        if (key != record.id) return Error{"records: the key " + key + " holds the record of " + record.id};
    }
    Ledger ledger;
    ledger.setRecords(std::move(records));
    ledger.setOrder(std::move(order));
    ledger.setHistory(std::move(history));
    ledger.setProjects(std::move(projects));
    ledger.setPlaces(std::move(places));
    ledger.setUndo(std::move(undo));
    return ledger;
}

}  // namespace brindlecove
