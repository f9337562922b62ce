/*
 * Keeps the ledger as immutable parts behind shared pointers, so a copy shares its parts and a
 * setter replaces only the one it names. Session records are cut into sorted runs; an edit
 * rebuilds the runs it falls in and shares the others. RecordSet presents two such collections,
 * rows and closed-only records, as one map in id order. Comparisons use the sharing by testing
 * pointers before contents.
 */
#include "Core/Ledger.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace brindlecove {

namespace {
template <class T>
std::shared_ptr<const T> share(T value) {
    return std::make_shared<const T>(std::move(value));
}

// Neither pointer may be null, as both are followed when they differ. Separate pointers can still
// hold equal contents, so only a match settles the question early.
template <class T>
bool samePart(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
    return a == b || *a == *b;
}

}  // namespace

// Of two records with the same id the later one stays. The id is copied out first because moving
// the record would take its own key along.
Ledger::Records Ledger::keyed(std::vector<SessionRecord> list) {
    Records records;
    for (auto& r : list) {
        std::string id = r.id;
        records.insert_or_assign(std::move(id), std::move(r));
    }
    return records;
}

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
    // Built on first use, once for each type. Parts that start from this default hold the same
    // pointer, so they compare equal without a look inside.
    static const std::shared_ptr<const T> empty = share(T{});
    return empty;
}
}  // namespace

// One step into the next run is enough because no run is stored empty. After the last run the
// position is the run count with a default-made iterator, which loops compare with end().
RecordShards::const_iterator& RecordShards::const_iterator::operator++() {
    if (++at_ == (*runs_)[run_]->end()) {
        ++run_;
        at_ = run_ < runs_->size() ? (*runs_)[run_]->begin() : Records::const_iterator();
    }
    return *this;
}

// Nodes are taken from the front in id order, so the runs come out sorted and without overlap, and
// no record is copied. If kRun were 3, seven records would give runs of 3, 3 and 1. The size is
// read before the loop empties `all`.
RecordShards::RecordShards(Records all) : size_(all.size()) {
    while (!all.empty()) {
        Records run;
        while (!all.empty() && run.size() < kRun) run.insert(all.extract(all.begin()));
        runs_.push_back(share(std::move(run)));
    }
}

// Needs at least one run, which callers check first. With runs starting at b, f and m, the id g
// finds m as the first run after it and gives run 1; the id a gives run 0.
std::size_t RecordShards::runOf(const std::string& id) const {
    // The last run whose first id is not after `id`; the first run for an id before them all.
    auto after = std::upper_bound(runs_.begin(), runs_.end(), id,
                                  [](const std::string& key, const Run& run) { return key < run->begin()->first; });
    return after == runs_.begin() ? 0 : static_cast<std::size_t>(after - runs_.begin()) - 1;
}

RecordShards::const_iterator RecordShards::begin() const {
    return runs_.empty() ? end() : const_iterator(&runs_, 0, runs_.front()->begin());
}

RecordShards::const_iterator RecordShards::find(const std::string& id) const {
    if (runs_.empty()) return end();
    const std::size_t run = runOf(id);
    auto at = runs_[run]->find(id);
    return at == runs_[run]->end() ? end() : const_iterator(&runs_, run, at);
}

RecordShards::const_iterator RecordShards::lower_bound(const std::string& id) const {
    if (runs_.empty()) return end();
    std::size_t run = runOf(id);
    auto at = runs_[run]->lower_bound(id);
    if (at != runs_[run]->end()) return {&runs_, run, at};
    // The id falls in the gap behind this run, so the next run's first record is the answer. With
    // runs b, d and f, k, the id e is looked up in the first run and ends at f.
    return ++run < runs_.size() ? const_iterator(&runs_, run, runs_[run]->begin()) : end();
}

// The changes must come in ascending id order, because runs and changes are walked side by side
// once; one out of order could land in the wrong run and break the sorting that lookups need. A
// change without a value erases its id, and erasing an absent id does nothing. This collection
// itself stays as it was.
RecordShards RecordShards::with(std::vector<Change> changes) const {
    RecordShards out;
    out.size_ = size_;
    auto change = changes.begin();
    // The second condition serves a collection without runs: run 0 then counts as the last and
    // takes all the changes.
    for (std::size_t run = 0; run < runs_.size() || change != changes.end(); ++run) {
        // The changes that fall in this run: up to the next run's first id (all that are left for the last).
        const bool last = run + 1 >= runs_.size();
        auto upTo = change;
        while (upTo != changes.end() && (last || upTo->first < runs_[run + 1]->begin()->first)) ++upTo;
        if (upTo == change) {
            // The pointer is passed on, not the records, which lets operator== skip this run
            // later.
            if (run < runs_.size()) out.runs_.push_back(runs_[run]);
            continue;
        }
        Records changed = run < runs_.size() ? *runs_[run] : Records();
        for (; change != upTo; ++change) {
            if (change->second) {
                // The insert reports true only for a new id, so replacing a record leaves the size
                // alone.
                out.size_ += changed.insert_or_assign(change->first, std::move(*change->second)).second ? 1 : 0;
            } else {
                out.size_ -= changed.erase(change->first);
            }
        }
        // A run may grow to twice kRun before it is cut, so small inserts seldom split it: if kRun
        // were 3, six records would stay together and seven would become 3, 3 and 1. A run left
        // empty is dropped, since runOf and the iterator read the first record of a run.
        if (changed.size() <= 2 * kRun) {
            if (!changed.empty()) out.runs_.push_back(share(std::move(changed)));
            continue;
        }
        RecordShards cut(std::move(changed));
        out.runs_.insert(out.runs_.end(), cut.runs_.begin(), cut.runs_.end());
    }
    return out;
}

bool RecordShards::operator==(const RecordShards& o) const {
    if (runs_ == o.runs_) return true;
    if (size_ != o.size_) return false;
    // Equal collections can be cut at different places after different edits, so records are
    // compared by position in the whole sequence and not run against run.
    auto a = begin(), b = o.begin();
    const auto aEnd = end(), bEnd = o.end();
    while (a != aEnd && b != bEnd) {
        // A run both share is passed over whole.
        if (a.atRunStart() && b.atRunStart() && runs_[a.run_] == o.runs_[b.run_]) {
            a = a.run_ + 1 < runs_.size() ? const_iterator(&runs_, a.run_ + 1, runs_[a.run_ + 1]->begin()) : aEnd;
            b = b.run_ + 1 < o.runs_.size() ? const_iterator(&o.runs_, b.run_ + 1, o.runs_[b.run_ + 1]->begin())
                                             : bEnd;
            continue;
        }
        if (*a != *b) return false;
        ++a;
        ++b;
    }
    return a == aEnd && b == bEnd;
}

RecordSet::RecordSet()
    : rows_(emptyPart<RecordShards>()), closedOnly_(emptyPart<RecordShards>()) {}

RecordSet::RecordSet(Records all)
    : rows_(share(RecordShards(std::move(all)))), closedOnly_(emptyPart<RecordShards>()) {}

// The overloads pass along a chain that turns plain maps into shards, first the closed part and
// then the rows. Null pointers travel through to the last constructor, which puts the shared empty
// part in their place.
RecordSet::RecordSet(std::shared_ptr<const Records> rows, std::shared_ptr<const Records> closedOnly)
    : RecordSet(std::move(rows), closedOnly ? share(RecordShards(*closedOnly)) : nullptr) {}

RecordSet::RecordSet(std::shared_ptr<const Records> rows, std::shared_ptr<const RecordShards> closedOnly)
    : RecordSet(rows ? share(RecordShards(*rows)) : nullptr, std::move(closedOnly)) {}

RecordSet::RecordSet(std::shared_ptr<const RecordShards> rows, std::shared_ptr<const RecordShards> closedOnly)
    : rows_(rows ? std::move(rows) : emptyPart<RecordShards>()),
      closedOnly_(closedOnly ? std::move(closedOnly) : emptyPart<RecordShards>()) {
    // The rows' records win: a closed record under a row's id is left out.
    std::vector<RecordShards::Change> overlap;
    // Walking the rows yields the overlap in ascending id order, as with() requires. Without
    // overlap the closed part keeps its pointer, so comparisons can still match on it.
    for (const auto& entry : *rows_)
        if (closedOnly_->count(entry.first)) overlap.emplace_back(entry.first, std::nullopt);
    if (!overlap.empty()) closedOnly_ = share(closedOnly_->with(std::move(overlap)));
}

// Skips the overlap check of the constructors, so the caller must pass parts that have no id in
// common; operator== depends on that. A null pointer leaves the empty part in place.
RecordSet RecordSet::apart(std::shared_ptr<const RecordShards> rows, std::shared_ptr<const RecordShards> closedOnly) {
    RecordSet set;
    if (rows) set.rows_ = std::move(rows);
    if (closedOnly) set.closedOnly_ = std::move(closedOnly);
    return set;
}

RecordSet::const_iterator RecordSet::begin() const {
    return {rows_->begin(), rows_->end(), closedOnly_->begin(), closedOnly_->end()};
}

RecordSet::const_iterator RecordSet::end() const {
    return {rows_->end(), rows_->end(), closedOnly_->end(), closedOnly_->end()};
}

// The iterator carries a position in both parts, so the part without the id is set to its next
// larger one and stepping on continues in id order. With rows a, d and closed b, finding b pairs
// it with d.
RecordSet::const_iterator RecordSet::find(const std::string& id) const {
    if (auto row = rows_->find(id); row != rows_->end())
        return {row, rows_->end(), closedOnly_->lower_bound(id), closedOnly_->end()};
    if (auto closed = closedOnly_->find(id); closed != closedOnly_->end())
        return {rows_->lower_bound(id), rows_->end(), closed, closedOnly_->end()};
    return end();
}

const SessionRecord& RecordSet::at(const std::string& id) const {
    auto it = find(id);
    if (it == end()) throw std::out_of_range("no record " + id);
    return it->second;
}

// Copies the records of both parts into one plain map, which loses the split between them.
RecordSet::Records RecordSet::merged() const {
    Records all(rows_->begin(), rows_->end());
    all.insert(closedOnly_->begin(), closedOnly_->end());
    return all;
}

bool RecordSet::operator==(const RecordSet& o) const {
    // With one part shared, the sets are equal exactly when the other parts are: no id is in both
    // parts of a set.
    if (closedOnly_ == o.closedOnly_) return samePart(rows_, o.rows_);
    if (rows_ == o.rows_) return *closedOnly_ == *o.closedOnly_;
    if (size() != o.size()) return false;
    // Split alike (the same ids in the rows' part): the parts compare on their own.
    if (rows_->size() == o.rows_->size() &&
        std::equal(rows_->begin(), rows_->end(), o.rows_->begin(),
                   [](const auto& a, const auto& b) { return a.first == b.first; }))
        return *rows_ == *o.rows_ && *closedOnly_ == *o.closedOnly_;
    // Reached when the same number of records is split differently, say a row here that is
    // closed-only there, so the joined sequences decide. The size check above is needed for this
    // call too: std::equal is given no end for `o` and would run past it.
    return std::equal(begin(), end(), o.begin());
}

LedgerParts::LedgerParts()
    : order(emptyPart<Ids>()),
      history(emptyPart<Ids>()),
      projects(emptyPart<Projects>()),
      places(emptyPart<Places>()),
      undo(emptyPart<UndoEntries>()) {}

bool LedgerParts::operator==(const LedgerParts& o) const {
    return records == o.records && samePart(order, o.order) && samePart(history, o.history) &&
           samePart(projects, o.projects) && samePart(places, o.places) && samePart(undo, o.undo);
}

// Looks at the parts' pointers, so false does not mean different: equal parts built separately
// also give false. Use operator== to compare contents.
bool LedgerParts::sharesAll(const LedgerParts& o) const noexcept {
    return records.sharesAll(o.records) && order == o.order && history == o.history && projects == o.projects &&
           places == o.places && undo == o.undo;
}

Ledger::Ledger(std::vector<SessionRecord> records, Ids order, Ids history, Projects projects, Places places,
               UndoEntries undo) {
    parts_.records = RecordSet(keyed(std::move(records)));
    parts_.order = share(std::move(order));
    parts_.history = share(std::move(history));
    parts_.projects = share(std::move(projects));
    parts_.places = share(std::move(places));
    parts_.undo = share(std::move(undo));
}

// Delegates with no records and an empty history, then puts the shared parts in, so a closed
// collection or history held elsewhere is reused without copying. A null history stays empty.
Ledger::Ledger(std::vector<SessionRecord> rows, std::shared_ptr<const RecordShards> closedOnly, Ids order,
               std::shared_ptr<const Ids> history, Projects projects, Places places, UndoEntries undo)
    : Ledger({}, std::move(order), {}, std::move(projects), std::move(places), std::move(undo)) {
    parts_.records = RecordSet(share(keyed(std::move(rows))), std::move(closedOnly));
    if (history) parts_.history = std::move(history);
}

// Makes all the records rows and leaves the closed part empty. As with the other setters, ledgers
// that shared the old part keep it, because a part is replaced and not edited.
void Ledger::setRecords(Records records) {
    parts_.records = RecordSet(std::move(records));
}
void Ledger::setRecords(RecordSet records) {
    parts_.records = std::move(records);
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

// Shares the other ledger's parts without copying their contents; a later setter on either one
// does not show in the other.
void Ledger::adopt(const Ledger& other) {
    if (&other == this) return;
    parts_ = other.parts_;
}

Json Ledger::toJson() const {
    return ObjectWriter()
        .put("records", records().merged())
        .put("order", order())
        .put("history", history())
        .put("projects", projects())
        .put("places", places())
        .put("undo", undo())
        .done();
}

// The JSON does not tell rows from closed-only records, so they all come back as rows. The result
// can still equal the ledger that was written, since RecordSet compares across different splits.
Result<Ledger> Ledger::fromJson(const Json& j) {
    ObjectReader r(j, "Ledger");
    auto records = r.req<Records>("records");
    auto order = r.req<Ids>("order");
    auto history = r.req<Ids>("history");
    auto projects = r.req<Projects>("projects");
    auto places = r.req<Places>("places");
    auto undo = r.req<UndoEntries>("undo");
    // Checked before the records are walked, so the key check and the setters work only on parts
    // that were read in full.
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
