#pragma once

#include <string>
#include <vector>

#include "Core/Ledger.h"
#include "Core/SessionRecord.h"
#include "Core/Snapshot.h"
#include "Core/Step.h"
#include "PlacesFeature/PlaceIDs.h"

namespace brindlecove::testing {

// "Name {json}" per step, so failures show the whole list.
inline std::vector<std::string> describe(const std::vector<AnyStep>& steps) {
    std::vector<std::string> out;
    for (const auto& s : steps) out.push_back(std::string(s.traceName()) + " " + dumpJson(s.toJson()));
    return out;
}

inline Life live(std::string state = "working") {
    Live l;
    l.state = std::move(state);
    return Life::live(std::move(l));
}

// A record filed in `place`; live unless `life` says otherwise.
inline SessionRecord filed(std::string id, PlaceID place, Life life = live(), bool archived = false,
                           bool keptForever = false) {
    SessionRecord r;
    r.id = std::move(id);
    r.title = r.id;
    r.place = std::move(place);
    r.life = std::move(life);
    r.archived = archived;
    r.keptForever = keptForever;
    return r;
}

inline Life ended() {
    return Life::ended(1000);
}
inline Life byRestart(bool reopening = false) {
    return Life::ended(1000, true, reopening);
}

// A snapshot whose order lists the records as given.
inline Snapshot snapshotOf(const std::vector<SessionRecord>& records) {
    std::vector<std::string> order;
    for (const auto& r : records) order.push_back(r.id);
    return Snapshot(Ledger(records, order, {}, {}, {}, {}));
}

}  // namespace brindlecove::testing
