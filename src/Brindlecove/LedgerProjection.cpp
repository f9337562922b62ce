#include "Brindlecove/LedgerProjection.h"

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

Ledger LedgerProjection::build(const FeatureModels& app) {
    // 1. The closed entries by id (the first of a repeated id wins), and the visible ids.
    std::unordered_map<std::string, const Ended*> closedById;
    closedById.reserve(app.closed.ended().size());
    for (const Ended& e : app.closed.ended()) closedById.emplace(e.session_id, &e);
    std::unordered_set<std::string> shown;
    shown.reserve(app.closed.visible().size());
    for (const Ended& e : app.closed.visible()) shown.insert(e.session_id);

    // 2. The rows, each with the place that holds it.
    const auto& rows = app.sessions.rows();
    std::vector<SessionRecord> records;
    records.reserve(rows.size() + app.closed.ended().size());
    std::unordered_set<std::string> rowIds;
    rowIds.reserve(rows.size());
    LedgerParts::Ids order;
    order.reserve(rows.size());
    for (const Row& row : rows) {
        SessionRecord r = row.session() ? fromLive(*row.session()) : fromDormant(*row.dormant());
        r.place = app.places.placeOf(r.id).id;
        rowIds.insert(r.id);
        order.push_back(r.id);
        records.push_back(std::move(r));
    }

    // 3. The closed entries that are no row, after the rows, without a place.
    for (const Ended& e : app.closed.ended()) {
        if (!rowIds.count(e.session_id)) records.push_back(fromEnded(e));
    }

    // 4. What the other features know of each record.
    for (SessionRecord& r : records) {
        r.project = app.projects.projectOf(r.id);
        if (auto it = closedById.find(r.id); it != closedById.end())
            r.closed = ClosedMark{it->second->saved, shown.count(r.id) > 0};
        r.archived = app.vault.has(r.id);
        r.keptForever = app.forever.has(r.id);
        r.name = app.names.name(r.id);
    }

    // 5. The annotated records by id, the first of a repeated id winning, for the bars.
    std::unordered_map<std::string, const SessionRecord*> byId;
    byId.reserve(records.size());
    for (const SessionRecord& r : records) byId.emplace(r.id, &r);

    // 6. Each place with the bar its behaviours offer for the records filed there, in list order.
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

    // 7. History, projects and undo entries as the features list them.
    LedgerParts::Ids history;
    history.reserve(app.closed.ended().size());
    for (const Ended& e : app.closed.ended()) history.push_back(e.session_id);
    LedgerParts::Projects projects;
    for (const Project& p : app.projects.projects()) projects.push_back(projectRecord(p));

    // 8.
    return Ledger(std::move(records), std::move(order), std::move(history), std::move(projects),
                  std::move(places), app.undo.entries());
}

}  // namespace brindlecove
