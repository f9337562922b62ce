#pragma once

// The observable model of place membership, and the engine's desk manager. It holds which
// place each session is filed in (sparsely: only the places that keep a list record their
// sessions; everything else is on the Desk), saves changes through its store, and answers
// the flows' questions about places with the places' steps. Main thread only; no locks.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Core/Desk/DeskManager.h"
#include "Kernel/Signal.h"
#include "PlacesFeature/Place.h"
#include "PlacesFeature/PlacesPorts.h"
#include "PlacesFeature/PlacesRules.h"
#include "PlacesFeature/PlacesState.h"
#include "SessionsFeature/Sessions.h"

namespace brindlecove {

class Places final : public DeskManager {
public:
    // Loads the state once. `all` is the desk followed by `places`; lookups go through
    // `places` in order, then the desk.
    Places(PlacesStateStore& store, Sessions& sessions, std::shared_ptr<const Place> desk, PlaceList places);

    // The program's places: a Desk, then the Drawer, Cabinet and Bin.
    static std::shared_ptr<const Place> standardDesk();
    static PlaceList standardPlaces();

    Places(const Places&) = delete;
    Places& operator=(const Places&) = delete;

    // Published.
    const PlacesState& state() const noexcept { return state_; }
    // The places in display order.
    const PlaceList& all() const noexcept { return all_; }
    // The places in lookup order: the Desk last.
    const PlaceList& chain() const noexcept { return chain_; }

    const Place& desk() const { return *all_.front(); }
    // The place with that id, or none.
    const Place* place(const PlaceID& id) const;
    // Where the session is filed; always a place.
    const Place& placeOf(const std::string& session) const;

    // Files the session in that place; an id that names no place changes nothing.
    void put(const std::string& session, const PlaceID& place);
    // Seeds `into` once from the saved ids, then drops every id without a row whose file is
    // gone too.
    void reconcile(const std::set<std::string>& saved, const PlaceID& into);

    // The desk manager. An id that names none of the places gives no steps.
    std::vector<AnyStep> arriving(const std::string& session, const PlaceID& at) const noexcept override;
    std::vector<AnyStep> leaving(const std::string& session, const PlaceID& from,
                                 const PlaceID& to) const noexcept override;
    std::vector<AnyStep> reopening(const std::string& session, const PlaceID& in) const noexcept override;
    std::vector<AnyStep> tending(const Snapshot& snapshot) const noexcept override;
    std::vector<AnyStep> barAction(const PlaceID& place, const Snapshot& snapshot) const noexcept override;

    // Announced before `state` changes.
    WillChange willChange;

private:
    void save(PlacesState next);

    PlacesStateStore& store_;
    Sessions& sessions_;
    PlaceList all_;
    PlaceList chain_;
    PlacesState state_;
};

}  // namespace brindlecove
