/*
 * Small builders fill in places, live states, session records and project groups with defaults, so
 * a test names only what it cares about. screensSnapshot then joins their results into a ledger
 * and wraps it in a snapshot. A session's own project and a group's session list are filled in
 * separately, and no helper here matches them up, so a test that needs both passes both.
 */
#pragma once

// A small snapshot for the view tests: the four places with their texts and
// a few live and ended sessions built from the ledger's own records.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Ledger.h"
#include "Core/Snapshot.h"

namespace brindlecove::testing {

inline PlaceInfo placeInfo(std::string id, std::string title, std::string hint = "Nothing here") {
    PlaceInfo p;
    p.id = PlaceID{std::move(id)};
    p.title = std::move(title);
    p.emptyHint = std::move(hint);
    return p;
}

// Only the Drawer and the Cabinet are given a place to clear into; the Desk and the Bin are left
// without one here.
inline std::vector<PlaceInfo> fourPlaces() {
    auto desk = placeInfo("desk", "Desk", "No sessions yet");
    auto drawer = placeInfo("drawer", "Drawer", "Drag sessions here to keep them out of the way");
    drawer.clearsInto = PlaceID::desk;
    auto cabinet = placeInfo("cabinet", "Cabinet", "Filed sessions appear here");
    cabinet.clearsInto = PlaceID::desk;
    auto bin = placeInfo("bin", "Bin", "The Bin is empty");
    return {desk, drawer, cabinet, bin};
}

inline Live liveState(std::string state, double since = 1000, std::optional<std::string> detail = std::nullopt) {
    Live l;
    l.state = std::move(state);
    l.since = since;
    l.detail = std::move(detail);
    return l;
}

// A working session shown as ambient.
inline Live ambientLive() {
    auto l = liveState("working");
    l.ambient = true;
    return l;
}

// The id is copied rather than moved because the title is built from it as well: "s1" gives
// "Session s1". Pass std::nullopt as cwd for a session without a folder, since leaving it out
// gives the sample path.
inline SessionRecord liveRecord(std::string id, Live live, PlaceID place = PlaceID::desk,
                                std::optional<std::string> project = std::nullopt,
                                std::optional<std::string> cwd = std::string("/Users/ann/src/brook")) {
    SessionRecord r;
    r.id = id;
    r.title = "Session " + id;
    r.cwd = std::move(cwd);
    r.place = std::move(place);
    r.project = std::move(project);
    r.life = Life::live(std::move(live));
    return r;
}

// Takes no project, so a test that wants an ended session in one sets it on the result. The place
// defaults to the Desk, as for live records.
inline SessionRecord endedRecord(std::string id, double at, bool byRestart = false, bool reopening = false,
                                 PlaceID place = PlaceID::desk) {
    SessionRecord r;
    r.id = id;
    r.title = "Session " + id;
    r.cwd = "/Users/ann/src/brook";
    r.place = std::move(place);
    r.life = Life::ended(at, byRestart, reopening);
    return r;
}

// The project's folder is not set here.
inline ProjectRecord project(std::string name, std::vector<std::string> sessions,
                             std::vector<PlaceID> places = {}) {
    ProjectRecord p;
    p.name = std::move(name);
    p.sessions = std::move(sessions);
    p.places = std::move(places);
    return p;
}

// The records in list order, the four places, and the given groups.
inline Snapshot screensSnapshot(std::vector<SessionRecord> records, std::vector<ProjectRecord> projects = {},
                                std::vector<PlaceInfo> places = fourPlaces()) {
    // The ids must be collected before the records are moved into the ledger. Ended sessions are
    // listed in this order too, right where the test put them.
    std::vector<std::string> order;
    for (const auto& r : records) order.push_back(r.id);
    return Snapshot(Ledger(std::move(records), std::move(order), {}, std::move(projects), std::move(places), {}));
}

}  // namespace brindlecove::testing
