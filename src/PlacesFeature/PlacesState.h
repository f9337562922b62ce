#pragma once

// Which sessions the places that keep a list hold, and whether the Drawer has had its one
// seeding from the saved closed sessions. A session in no set is on the Desk.
//
// JSON: one flat object, "seeded" and one key per non-empty set, its ids sorted:
//   {"seeded":true,"drawer":["a","b"],"bin":["c"]}
// Reading is lenient per key: "seeded" must be a flag (missing reads as false), a key whose
// value is not a list of texts is skipped, an empty list is dropped. Keys of places that no
// longer exist are kept and written back.

#include <map>
#include <set>
#include <string>

#include "Kernel/Json.h"
#include "Kernel/PlaceID.h"

namespace brindlecove {

struct PlacesState {
    using Ids = std::set<std::string>;
    using Members = std::map<PlaceID, Ids>;

    PlacesState() = default;
    // Keeps the non-empty sets only.
    PlacesState(Members members, bool seeded);

    // The place's set; empty when it has none.
    const Ids& members(const PlaceID& place) const;
    // Stores the set, or removes the entry when the set is empty.
    void set(const PlaceID& place, Ids ids);

    const Members& members() const noexcept { return members_; }
    bool seeded = false;

    bool operator==(const PlacesState&) const = default;
    Json toJson() const;
    static Result<PlacesState> fromJson(const Json& j);

private:
    Members members_;  // never holds an empty set
};

}  // namespace brindlecove
