/*
 * Answers questions about a place by asking its behaviours in order. Step questions join every
 * behaviour's list, while clearsInto and bar take the first answer given. The four concrete places
 * at the end differ mainly in the behaviours they are built with, so the order in those lists is
 * also the order of the resulting steps.
 */
#include "PlacesFeature/Place.h"

#include "PlacesFeature/PlaceIDs.h"
#include "PlacesFeature/PlacesState.h"

namespace brindlecove {

namespace {

template <class... B>
Behaviors made(B... b) {
    // Braced initialisation evaluates left to right, so the behaviours keep the order of the
    // arguments.
    return Behaviors{std::make_shared<const B>(std::move(b))...};
}

}  // namespace

Place::Place(PlaceID id, std::string title, std::string emptyHint, Behaviors behaviors)
    : id(std::move(id)),
      title(std::move(title)),
      emptyHint(std::move(emptyHint)),
      behaviors(std::move(behaviors)) {}

bool Place::keepsList() const {
    return true;
}

bool Place::holds(const std::string& session, const PlacesState& state) const {
    return state.members(id).count(session) > 0;
}

bool Place::keepsTranscripts() const {
    for (const auto& b : behaviors)
        if (b->keepsTranscripts()) return true;
    return false;
}

template <class Ask>
StepList Place::joined(Ask ask) const {
    StepList out;
    for (const auto& b : behaviors) {
        StepList part = ask(*b);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

StepList Place::arriving(const std::string& session) const {
    return joined([&](const PlaceBehavior& b) { return b.arriving(session); });
}

StepList Place::leaving(const std::string& session, const Place& to) const {
    return joined([&](const PlaceBehavior& b) { return b.leaving(session, to); });
}

StepList Place::reopening(const std::string& session) const {
    return joined([&](const PlaceBehavior& b) { return b.reopening(session); });
}

StepList Place::tending(const RecordList& records) const {
    return joined([&](const PlaceBehavior& b) { return b.tending(records); });
}

std::optional<PlaceID> Place::clearsInto() const {
    for (const auto& b : behaviors)
        if (auto into = b->clearsInto()) return into;
    return std::nullopt;
}

std::optional<BarInfo> Place::bar(const RecordList& records) const {
    for (const auto& b : behaviors)
        if (auto shown = b->bar(records)) return shown;
    return std::nullopt;
}

StepList Place::barAction(const RecordList& records) const {
    // Asks bar again to find the behaviour whose bar is shown, so the action matches that bar; a
    // later behaviour with a bar of its own is not reached.
    for (const auto& b : behaviors)
        if (b->bar(records)) return b->barAction(records);
    return {};
}

Desk::Desk() : Place(PlaceIDs::desk, "Desk", "No sessions", made(ReopensAfterRestart{})) {}

Drawer::Drawer()
    : Place(PlaceIDs::drawer, "Drawer",
            "The drawer is empty. Right-click any session \u2192 Move to \u25B8 Drawer.",
            made(ClosesOnArrival{}, Clears{PlaceIDs::bin})) {}

// Arriving here yields KeepTranscript first and CloseSession second.
FilingCabinet::FilingCabinet()
    : Place(PlaceIDs::cabinet, "Cabinet",
            "The Cabinet is empty. Right-click any session \u2192 Move to \u25B8 Cabinet.",
            made(KeepsTranscripts{true}, ClosesOnArrival{})) {}

// With false, arriving makes no new transcript copy, yet the place still counts as keeping
// transcripts. A session moved from the cabinet to the bin therefore gets no ReleaseTranscript
// step, while one moved to the drawer does.
Bin::Bin()
    : Place(PlaceIDs::bin, "Bin", "The bin is empty. Right-click any session \u2192 Eject \u23CF.",
            made(ClosesOnArrival{}, KeepsTranscripts{false}, KeepsForever{}, Empties{"Empty Bin"})) {}

}  // namespace brindlecove
