#include "Brindlecove/LedgerProjection.h"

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

}  // namespace

Ledger LedgerProjection::build(const FeatureModels& app, Kept* kept) {
    const auto& rows = app.sessions.rows();
    std::vector<std::string> rowIds;
    rowIds.reserve(rows.size());
    for (const Row& row : rows) rowIds.push_back(row.session() ? row.session()->session_id : row.dormant()->id);
    std::sort(rowIds.begin(), rowIds.end());
    rowIds.erase(std::unique(rowIds.begin(), rowIds.end()), rowIds.end());

    // 1. What the closed entries give: each one's mark by id (the first of a repeated id wins),
    //    the history and the records of those that are no row (after the rows, without a place;
    //    of a repeated id the later wins). Taken over when nothing they come from has changed.
    Kept fresh;
    Kept& closed = kept && kept->valid_ && kept->rowIds_ == rowIds ? *kept : fresh;
    if (&closed == &fresh) {
        std::unordered_set<std::string> shown;
        shown.reserve(app.closed.visible().size());
        for (const Ended& e : app.closed.visible()) shown.insert(e.session_id);
        fresh.marks_.reserve(app.closed.ended().size());
        for (const Ended& e : app.closed.ended())
            fresh.marks_.try_emplace(e.session_id, ClosedMark{e.saved, shown.count(e.session_id) > 0});
        LedgerParts::Ids history;
        history.reserve(app.closed.ended().size());
        std::vector<SessionRecord> closedOnly;
        for (const Ended& e : app.closed.ended()) {
            history.push_back(e.session_id);
            if (std::binary_search(rowIds.begin(), rowIds.end(), e.session_id)) continue;
            SessionRecord r = fromEnded(e);
            r.project = app.projects.projectOf(r.id);
            r.closed = fresh.marks_.at(r.id);
            r.archived = app.vault.has(r.id);
            r.keptForever = app.forever.has(r.id);
            r.name = app.names.name(r.id);
            closedOnly.push_back(std::move(r));
        }
        fresh.history_ = std::make_shared<const LedgerParts::Ids>(std::move(history));
        fresh.closedOnly_ = std::make_shared<const LedgerParts::Records>(Ledger::keyed(std::move(closedOnly)));
        fresh.rowIds_ = rowIds;
        fresh.valid_ = true;
        if (kept) *kept = fresh;
    }

    // 2. The rows, each with the place that holds it and what the other features know of it.
    std::vector<SessionRecord> records;
    records.reserve(rows.size());
    LedgerParts::Ids order;
    order.reserve(rows.size());
    for (const Row& row : rows) {
        SessionRecord r = row.session() ? fromLive(*row.session()) : fromDormant(*row.dormant());
        r.place = app.places.placeOf(r.id).id;
        r.project = app.projects.projectOf(r.id);
        if (auto it = closed.marks_.find(r.id); it != closed.marks_.end()) r.closed = it->second;
        r.archived = app.vault.has(r.id);
        r.keptForever = app.forever.has(r.id);
        r.name = app.names.name(r.id);
        order.push_back(r.id);
        records.push_back(std::move(r));
    }

    // 3. The annotated rows by id, the first of a repeated id winning, for the bars.
    std::unordered_map<std::string, const SessionRecord*> byId;
    byId.reserve(records.size());
    for (const SessionRecord& r : records) byId.emplace(r.id, &r);

    // 4. Each place with the bar its behaviours offer for the records filed there, in list order.
    LedgerParts::Places places;
    for (const auto& place : app.places.all()) {
        RecordList filed;
        for (const std::string& id : order) {
            auto it = byId.find(id);
            if (it != byId.end() && it->second->place == place->id) filed.push_back(*it->second);
        }
        places.push_back(
            PlaceInfo{place->id, place->title, place->emptyHint, place->bar(filed), place->clearsInto()});
    }

    // 5. Projects and undo entries as the features list them.
    LedgerParts::Projects projects;
    for (const Project& p : app.projects.projects()) projects.push_back(projectRecord(p));

    return Ledger(std::move(records), closed.closedOnly_, std::move(order), closed.history_, std::move(projects),
                  std::move(places), app.undo.entries());
}

}  // namespace brindlecove
