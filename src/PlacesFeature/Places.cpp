/*
 * Holds the filing state, which says which session is in which place, and answers the engine's
 * questions by looking up a place and passing the question on. Changes go through put or
 * reconcile, which compute a new state and hand it to save, the one method that announces and
 * stores it. The answering methods are const and noexcept: they only name steps and leave the
 * filing as it is.
 */
#include "PlacesFeature/Places.h"

#include <utility>

#include "Core/Snapshot.h"
#include "Kernel/Escaped.h"
namespace brindlecove {

namespace {

// Answering never throws across the port: should building the list fail, there are no steps.
template <class Answer>
std::vector<AnyStep> guarded(Answer answer) noexcept {
    // The list is built inside the call, so a failure halfway drops all of it; the caller gets a
    // complete list or an empty one.
    try {
        return answer();
    } catch (...) {
        BC_ESCAPED();
        return {};
    }
}

}  // namespace

Places::Places(PlacesStateStore& store, Sessions& sessions, std::shared_ptr<const Place> desk,
               PlaceList places)
    : store_(store), sessions_(sessions) {
    // Both lists hold the same places in different orders. With the standard ones, all_ is desk,
    // drawer, cabinet, bin, and chain_ is drawer, cabinet, bin, desk. The standard desk claims
    // every session, so it must come after the places that check their own lists. all_ is filled
    // first because places is moved from afterwards.
    all_.push_back(desk);
    all_.insert(all_.end(), places.begin(), places.end());
    chain_ = std::move(places);
    chain_.push_back(std::move(desk));
    state_ = store_.load();
}

std::shared_ptr<const Place> Places::standardDesk() {
    return std::make_shared<const Desk>();
}

PlaceList Places::standardPlaces() {
    return {std::make_shared<const Drawer>(), std::make_shared<const FilingCabinet>(),
            std::make_shared<const Bin>()};
}

const Place* Places::place(const PlaceID& id) const {
    for (const auto& p : all_)
        if (p->id == id) return p.get();
    return nullptr;
}

const Place& Places::placeOf(const std::string& session) const {
    return *PlacesRules::place(session, chain_, state_);
}

void Places::put(const std::string& session, const PlaceID& id) {
    const Place* target = place(id);
    // Checked before adopt, so an unknown id changes neither the sessions nor the filing.
    if (!target) return;
    sessions_.adopt(session);
    save(PlacesRules::moving(session, *target, state_));
}

void Places::reconcile(const std::set<std::string>& saved, const PlaceID& into) {
    PlacesState next = state_;
    // Seeding happens only while the state isn't marked as seeded; after that, saved and into are
    // ignored. It works on a copy, so seeding and tidying together cause at most one announcement
    // and one write.
    if (!next.seeded) {
        for (const auto& id : saved) sessions_.adopt(id);
        next = PlacesRules::seeded(next, saved, into);
    }
    // A session whose file is there without a row (unreadable this time, or being replaced by
    // a newer one) keeps its filing: the replacement carries it over from here.
    std::set<std::string> have = sessions_.presentWithoutRow();
    for (const auto& row : sessions_.rows()) have.insert(row.id());
    save(PlacesRules::tidy(next, have));
}

void Places::save(PlacesState next) {
    // An unchanged state is neither announced nor written, so repeated reconciling costs no save.
    // Listeners to willChange still see the old state, because the swap comes after it.
    if (next == state_) return;
    willChange();
    state_ = std::move(next);
    store_.save(state_);
}

std::vector<AnyStep> Places::arriving(const std::string& session, const PlaceID& at) const noexcept {
    return guarded([&]() -> StepList {
        const Place* p = place(at);
        return p ? p->arriving(session) : StepList{};
    });
}

std::vector<AnyStep> Places::leaving(const std::string& session, const PlaceID& from,
                                     const PlaceID& to) const noexcept {
    return guarded([&]() -> StepList {
        const Place* source = place(from);
        const Place* target = place(to);
        // Both places must be known, as the source's behaviours may look at the target to decide.
        return source && target ? source->leaving(session, *target) : StepList{};
    });
}

std::vector<AnyStep> Places::reopening(const std::string& session, const PlaceID& in) const noexcept {
    return guarded([&]() -> StepList {
        const Place* p = place(in);
        return p ? p->reopening(session) : StepList{};
    });
}

std::vector<AnyStep> Places::tending(const Snapshot& snapshot) const noexcept {
    return guarded([&] {
        StepList steps;
        for (const auto& p : all_) {
            // Skips the desk. The other places are asked even when empty, because a behaviour may
            // have upkeep that doesn't depend on records, such as the cabinet's
            // RefreshTranscripts.
            if (!p->keepsList()) continue;
            // An empty place is handed no list: its rows are not walked for.
            StepList part = p->tending(snapshot.rowCount(p->id) ? snapshot.rows(p->id) : RecordList{});
            steps.insert(steps.end(), part.begin(), part.end());
        }
        return steps;
    });
}

std::vector<AnyStep> Places::barAction(const PlaceID& id, const Snapshot& snapshot) const noexcept {
    return guarded([&]() -> StepList {
        const Place* p = place(id);
        return p ? p->barAction(snapshot.rows(id)) : StepList{};
    });
}

}  // namespace brindlecove
