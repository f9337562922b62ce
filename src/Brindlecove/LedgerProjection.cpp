#include "Brindlecove/LedgerProjection.h"

#include "Core/CanonicalText.h"
#include "Kernel/SortedDifferences.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace brindlecove {

namespace {

Live liveOf(const Session& s) {
    Live live;
    live.state = s.state;
    live.detail = s.detail;
    live.since = s.since;
    live.turnStarted = s.turn_started;
    live.unread = s.unread;
    live.outsideTerminal = s.outsideTerminal();
    live.closable = s.pid.has_value() && *s.pid > 0;
    live.ambient = s.ambient();
    return live;
}

SessionRecord fromLive(const Session& s) {
    SessionRecord r;
    r.id = s.session_id;
    r.agent = s.agent();
    r.cwd = s.cwd;
    r.title = s.title;
    r.life = Life::live(liveOf(s));
    r.flagged = s.flagged;
    return r;
}

SessionRecord fromDormant(const Dormant& d) {
    SessionRecord r;
    r.id = d.id;
    r.agent = d.agent;
    r.cwd = d.cwd;
    r.title = d.title;
    r.life = Life::ended(d.ended, d.byRestart, d.reopening);
    return r;
}

SessionRecord fromEnded(const Ended& e) {
    SessionRecord r;
    r.id = e.session_id;
    r.agent = e.agent();
    r.cwd = e.cwd;
    r.title = e.title;
    r.life = Life::ended(e.ended.value_or(0));
    return r;
}

ProjectRecord projectRecord(const Project& p) {
    return {p.name, p.sessions, p.folder, p.places};
}

// A closed entry that is no row, as the ledger holds it.
SessionRecord closedOnlyRecord(const FeatureModels& app, const Ended& e, const ClosedMark& mark) {
    SessionRecord r = fromEnded(e);
    r.project = app.projects.projectOf(r.id);
    r.closed = mark;
    r.archived = app.vault.has(r.id);
    r.keptForever = app.forever.has(r.id);
    r.name = app.names.name(r.id);
    return r;
}

// A row's record, with the place that holds it and what the other features know of it.
SessionRecord rowRecord(const FeatureModels& app, const Row& row, const ClosedMark* mark) {
    SessionRecord r = row.session() ? fromLive(*row.session()) : fromDormant(*row.dormant());
    r.place = app.places.placeOf(r.id).id;
    r.project = app.projects.projectOf(r.id);
    if (mark) r.closed = *mark;
    r.archived = app.vault.has(r.id);
    r.keptForever = app.forever.has(r.id);
    r.name = app.names.name(r.id);
    return r;
}

// Whether a row's record still holds what the other features know of it (the row's own part is
// compared by its entry): the place that holds it, and what the features the closed parts follow
// give it.
bool samePlace(const SessionRecord& r, const FeatureModels& app) {
    return r.place && *r.place == app.places.placeOf(r.id).id;
}
bool sameOthers(const SessionRecord& r, const FeatureModels& app, const ClosedMark* mark) {
    if (mark ? r.closed != *mark : r.closed.has_value()) return false;
    return r.archived == app.vault.has(r.id) && r.keptForever == app.forever.has(r.id) &&
           r.project == app.projects.projectOf(r.id) && r.name == app.names.name(r.id);
}

bool sameProjects(const LedgerParts::Projects& kept, const std::vector<Project>& projects) {
    return kept.size() == projects.size() &&
           std::equal(kept.begin(), kept.end(), projects.begin(), [](const ProjectRecord& k, const Project& p) {
               return k.name == p.name && k.sessions == p.sessions && k.folder == p.folder && k.places == p.places;
           });
}

// Whether the record still shows what the entry and its mark give (the other features' parts of it
// are compared where those features are).
bool showsEntry(const SessionRecord& r, const Ended& e, const ClosedMark& mark) {
    return r.closed == mark && r.cwd == e.cwd && r.title == e.title && r.life == Life::ended(e.ended.value_or(0)) &&
           r.agent == e.agent();
}

// The records with the changes made, and each entry of `entries` whose record is in a run made
// anew pointed at it there (the runs shared keep their records where they were).
template <class Entries>
std::shared_ptr<const RecordShards> changed(const RecordShards& records, std::vector<RecordShards::Change> changes,
                                            Entries& entries) {
    auto next = std::make_shared<const RecordShards>(records.with(std::move(changes)));
    std::unordered_set<const RecordShards::Records*> kept;
    for (const auto& run : records.runs()) kept.insert(run.get());
    for (const auto& run : next->runs()) {
        if (kept.count(run.get())) continue;
        for (const auto& [id, record] : *run)
            if (auto it = entries.find(id); it != entries.end()) it->second.record = &record;
    }
    return next;
}

template <class Map>
std::vector<std::string> keysOf(const Map& map) {
    std::vector<std::string> keys;
    keys.reserve(map.size());
    for (const auto& entry : map) keys.push_back(entry.first);
    return keys;
}

}  // namespace

const ClosedMark* LedgerProjection::Kept::markOf(const std::string& id) const {
    auto it = entries_.find(id);
    return it == entries_.end() || it->second.seen != update_ ? nullptr : &it->second.mark;
}

void LedgerProjection::Kept::update(const FeatureModels& app, const std::vector<std::string>& rowIds) {
    const std::uint64_t now = ++update_;
    if (!closedOnly_) closedOnly_ = std::make_shared<const RecordShards>();
    auto isRow = [&](const std::string& id) { return std::binary_search(rowIds.begin(), rowIds.end(), id); };
    // The ids whose closed-only record may have to change.
    std::vector<std::string> touched;

    // 1. The closed list against what the last update found: each entry's mark (of a repeated id
    //    the first one's `saved`), record (of a repeated id the later entry) and place in the history.
    // Each list is walked beside the entries as the last update found them in it, so an entry
    // still in its place is found without a lookup; one that moved up, is new or follows a removal
    // of more than one is looked up.
    bool steady = true;
    auto entryOf = [&](const std::string& id, const std::vector<Entry*>& was, std::size_t& at,
                       std::uint64_t Entry::*stamp) -> Entry& {
        while (at < was.size() && was[at]->*stamp == now) {
            ++at;  // found further up already
            steady = false;
        }
        if (at < was.size() && *was[at]->id == id) return *was[at++];
        steady = false;
        if (at + 1 < was.size() && *was[at + 1]->id == id) {
            at += 2;
            return *was[at - 1];
        }
        auto [it, added] = entries_.try_emplace(id);
        if (added) it->second.id = &it->first;
        return it->second;
    };
    std::vector<Entry*> shown, listed;
    shown.reserve(app.closed.visible().size());
    std::size_t at = 0;
    for (const Ended& e : Closed::records(app.closed.visible())) {
        Entry& entry = entryOf(e.session_id, shown_, at, &Entry::shown);
        entry.shown = now;
        shown.push_back(&entry);
    }
    const auto& ended = app.closed.ended();
    listed.reserve(ended.size());
    steady = true;
    at = 0;
    std::size_t found = 0;
    for (const Ended& e : Closed::records(ended)) {
        Entry& entry = entryOf(e.session_id, listed_, at, &Entry::seen);
        listed.push_back(&entry);
        if (entry.seen == 0 && !isOwnCanonicalKey(e.session_id)) oddIds_.insert(e.session_id);
        entry.at = &e;
        if (entry.seen == now) {
            touched.push_back(e.session_id);
            continue;
        }
        entry.seen = now;
        ++found;
        entry.mark = ClosedMark{e.saved, entry.shown == now};
        const bool same = isRow(e.session_id) ? !entry.record : entry.record && showsEntry(*entry.record, e, entry.mark);
        if (!same) touched.push_back(e.session_id);
    }
    const bool sameHistory = steady && at == listed_.size() && history_ && history_->size() == ended.size();
    // The entries gone from the closed list.
    auto forget = [&](const std::string& id) {
        auto it = entries_.find(id);
        if (it == entries_.end() || it->second.seen == now) return;
        if (it->second.record) touched.push_back(id);
        oddIds_.erase(id);
        entries_.erase(it);
    };
    std::erase_if(shown, [&](const Entry* entry) { return entry->seen != now; });  // shown, not listed
    if (entries_.size() > found) {
        std::vector<std::string> gone;
        for (const Entry* entry : listed_)
            if (entry->seen != now) gone.push_back(*entry->id);
        for (const std::string& id : gone) forget(id);
    }
    if (entries_.size() > found) {
        // Also shown without being listed: gone as well.
        std::vector<std::string> gone;
        for (const auto& [id, entry] : entries_)
            if (entry.seen != now) gone.push_back(id);
        for (const std::string& id : gone) forget(id);
    }
    listed_ = std::move(listed);
    shown_ = std::move(shown);
    if (!sameHistory) {
        LedgerParts::Ids history;
        history.reserve(ended.size());
        for (const Ended& e : Closed::records(ended)) history.push_back(e.session_id);
        history_ = std::make_shared<const LedgerParts::Ids>(std::move(history));
    }

    // 2. The other features, each against the copy kept of it: the ids whose part changed.
    std::vector<std::string> others;
    const auto& names = app.names.all();
    if (names != names_) {
        addDifferences(names_, names, [](const auto& n) -> const std::string& { return n.first; },
                       [](const auto& n) -> const std::string& { return n.first; },
                       [](const auto& a, const auto& b) { return a.second == b.second; }, others);
        names_ = names;
    }
    auto sameKeys = [](const std::vector<std::string>& keys, const auto& map) {
        return keys.size() == map.size() &&
               std::equal(keys.begin(), keys.end(), map.begin(), [](const auto& k, const auto& e) { return k == e.first; });
    };
    auto key = [](const std::string& k) -> const std::string& { return k; };
    auto first = [](const auto& e) -> const std::string& { return e.first; };
    auto always = [](const auto&, const auto&) { return true; };
    if (const auto& kept = app.vault.state().kept; !sameKeys(archived_, kept)) {
        addDifferences(archived_, kept, key, first, always, others);
        archived_ = keysOf(kept);
    }
    if (const auto& entries = app.forever.entries(); !sameKeys(forever_, entries)) {
        addDifferences(forever_, entries, key, first, always, others);
        forever_ = keysOf(entries);
    }
    // A member's project is the first project holding its canonical key.
    std::map<std::string, std::string> membership;
    for (const Project& p : app.projects.projects())
        for (const std::string& id : p.sessions) membership.emplace(canonicalKey(id), p.name);
    if (membership != membership_) {
        std::vector<std::string> keys;
        addDifferences(membership_, membership, first, first,
                       [](const auto& a, const auto& b) { return a.second == b.second; }, keys);
        others.insert(others.end(), keys.begin(), keys.end());
        if (!oddIds_.empty()) {
            std::sort(keys.begin(), keys.end());
            for (const std::string& id : oddIds_)
                if (std::binary_search(keys.begin(), keys.end(), canonicalKey(id))) others.push_back(id);
        }
        membership_ = std::move(membership);
    }
    for (std::string& id : others) {
        auto it = entries_.find(id);
        if (it != entries_.end() && !isRow(id)) touched.push_back(std::move(id));
    }

    // 3. The records of the touched ids made again; those that come out as they were stay.
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    std::vector<RecordShards::Change> changes;
    for (const std::string& id : touched) {
        auto it = entries_.find(id);
        if (it == entries_.end() || isRow(id)) {
            if (closedOnly_->count(id)) changes.emplace_back(id, std::nullopt);
            continue;
        }
        SessionRecord r = closedOnlyRecord(app, *it->second.at, it->second.mark);
        if (it->second.record && *it->second.record == r) continue;
        changes.emplace_back(id, std::move(r));
    }
    for (auto& [id, entry] : entries_) entry.at = nullptr;
    if (changes.empty()) return;
    for (const auto& [id, record] : changes) {
        if (record) continue;
        if (auto it = entries_.find(id); it != entries_.end()) it->second.record = nullptr;
    }
    closedOnly_ = changed(*closedOnly_, std::move(changes), entries_);
}

std::vector<const SessionRecord*> LedgerProjection::Kept::updateRows(const FeatureModels& app,
                                                                    const std::vector<Row>& rows,
                                                                    bool sameOrder, bool othersSame) {
    const std::uint64_t now = ++rowsUpdate_;
    if (!rows_) rows_ = std::make_shared<const RecordShards>();
    std::vector<RowEntry*> inOrder;
    inOrder.reserve(rows.size());
    std::vector<RecordShards::Change> changes;
    std::size_t distinct = 0;
    for (const Row& row : rows) {
        const std::string& id = row.id();
        // Walked beside the rows as the last update found them: an entry still in its place is
        // found without a lookup.
        const std::size_t at = inOrder.size();
        RowEntry* found = at < rowsInOrder_.size() && *rowsInOrder_[at]->id == id ? rowsInOrder_[at] : nullptr;
        if (!found) {
            auto [it, added] = rowEntries_.try_emplace(id);
            if (added) it->second.id = &it->first;
            found = &it->second;
        }
        RowEntry& entry = *found;
        inOrder.push_back(&entry);
        const bool repeated = entry.seen == now;  // of a repeated id the later row's record is kept
        entry.seen = now;
        if (!repeated) ++distinct;
        if (!repeated && entry.record && entry.row.sameEntry(row) && samePlace(*entry.record, app) &&
            (othersSame || sameOthers(*entry.record, app, markOf(id))))
            continue;
        entry.row = row;
        SessionRecord r = rowRecord(app, row, markOf(id));
        if (!repeated && entry.record && *entry.record == r) continue;
        if (repeated) std::erase_if(changes, [&](const RecordShards::Change& c) { return c.first == id; });
        changes.emplace_back(id, std::move(r));
    }
    if (rowEntries_.size() > distinct) {  // rows gone from the list
        for (auto it = rowEntries_.begin(); it != rowEntries_.end();) {
            if (it->second.seen == now) {
                ++it;
                continue;
            }
            if (it->second.record) changes.emplace_back(it->first, std::nullopt);
            it = rowEntries_.erase(it);
        }
    }
    rowsInOrder_ = inOrder;

    if (!sameOrder) {
        LedgerParts::Ids order;
        order.reserve(rows.size());
        for (const Row& row : rows) order.push_back(row.id());
        order_ = std::make_shared<const LedgerParts::Ids>(std::move(order));
    }

    if (!changes.empty()) {
        std::sort(changes.begin(), changes.end(),
                  [](const RecordShards::Change& a, const RecordShards::Change& b) { return a.first < b.first; });
        rows_ = changed(*rows_, std::move(changes), rowEntries_);
    }
    std::vector<const SessionRecord*> records;
    records.reserve(inOrder.size());
    for (const RowEntry* entry : inOrder) records.push_back(entry->record);
    return records;
}

Ledger LedgerProjection::build(const FeatureModels& app, Kept* kept) {
    Kept fresh;
    Kept& closed = kept ? *kept : fresh;
    const auto& rows = app.sessions.rows();
    // The same sessions in the same order as the last build: the same ids.
    bool sameRows = closed.order_ && closed.order_->size() == rows.size();
    for (std::size_t i = 0; sameRows && i < rows.size(); ++i) sameRows = (*closed.order_)[i] == rows[i].id();

    // 1. What the closed entries give: each one's mark by id, the history and the records of those
    //    that are no row (after the rows, without a place). Taken over when nothing they come from
    //    has changed, brought up to date by difference otherwise.
    bool othersSame = closed.valid_ && sameRows;
    if (!othersSame) {
        std::vector<std::string> rowIds;
        rowIds.reserve(rows.size());
        for (const Row& row : rows) rowIds.push_back(row.id());
        std::sort(rowIds.begin(), rowIds.end());
        rowIds.erase(std::unique(rowIds.begin(), rowIds.end()), rowIds.end());
        othersSame = closed.valid_ && closed.rowIds_ == rowIds;
        if (!othersSame) {
            closed.update(app, rowIds);
            closed.rowIds_ = std::move(rowIds);
            closed.valid_ = true;
        }
    }

    // 2. The rows, each with the place that holds it and what the other features know of it, and
    //    their order; by difference from the last build.
    const std::vector<const SessionRecord*> records = closed.updateRows(app, rows, sameRows, othersSame);

    // 3. Each place with the bar its behaviours offer for the records filed there, in list order.
    LedgerParts::Places places;
    const auto& all = app.places.all();
    std::vector<RecordList> filed(all.size());
    for (const SessionRecord* r : records) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (r->place == all[i]->id) {
                filed[i].push_back(*r);
                break;
            }
        }
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& place = all[i];
        places.push_back(
            PlaceInfo{place->id, place->title, place->emptyHint, place->bar(filed[i]), place->clearsInto()});
    }

    // 4. Projects and undo entries as the features list them.
    const auto& projects = app.projects.projects();
    if (!closed.projects_ || !sameProjects(*closed.projects_, projects)) {
        LedgerParts::Projects part;
        part.reserve(projects.size());
        for (const Project& p : projects) part.push_back(projectRecord(p));
        closed.projects_ = std::make_shared<const LedgerParts::Projects>(std::move(part));
    }

    LedgerParts parts;
    // The closed-only part never holds a row's id.
    parts.records = RecordSet::apart(closed.rows_, closed.closedOnly_);
    parts.order = closed.order_;
    parts.history = closed.history_;
    parts.projects = closed.projects_;
    parts.places = std::make_shared<const LedgerParts::Places>(std::move(places));
    parts.undo = std::make_shared<const LedgerParts::UndoEntries>(app.undo.entries());
    return Ledger(std::move(parts));
}

}  // namespace brindlecove
