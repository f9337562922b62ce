#pragma once

// The desk port: how flows ask the places what an event means in steps. A session
// arriving at a place, leaving one place for another, being reopened in its place,
// the periodic tending of every place, and the button of a place's action bar.
//
// The flows know nothing of which place closes a terminal tab, keeps transcripts or
// empties itself: the places answer with steps (of any port), and the flows put those
// steps into their plans unchanged. Not a dispatcher target: the flow table holds the
// one long-lived implementation (the places model) by reference.
//
// Answering changes nothing; the same question asked twice within one planning gets
// the same answer. An id that names no place is answered with no steps.

#include <string>
#include <vector>

#include "Core/Step.h"
#include "Kernel/PlaceID.h"

namespace brindlecove {

class Snapshot;

class DeskManager {
public:
    virtual ~DeskManager() = default;

    // The steps for `session` arriving at `place`.
    virtual std::vector<AnyStep> arriving(const std::string& session,
                                          const PlaceID& place) const noexcept = 0;
    // The steps for `session` leaving `from` on its way to `to`.
    virtual std::vector<AnyStep> leaving(const std::string& session, const PlaceID& from,
                                         const PlaceID& to) const noexcept = 0;
    // The steps for the ended `session` being reopened while it belongs to `place`.
    virtual std::vector<AnyStep> reopening(const std::string& session,
                                           const PlaceID& place) const noexcept = 0;
    // The upkeep steps of all places for the snapshot.
    virtual std::vector<AnyStep> tending(const Snapshot& snapshot) const noexcept = 0;
    // The steps behind the button of `place`'s action bar.
    virtual std::vector<AnyStep> barAction(const PlaceID& place, const Snapshot& snapshot) const noexcept = 0;
};

}  // namespace brindlecove
