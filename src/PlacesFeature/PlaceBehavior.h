#pragma once

// What a place does to its sessions, composed from small behaviours. A behaviour never acts:
// it names the engine's steps for a session arriving, leaving or being reopened, for the
// periodic upkeep of its place, and for its place's action bar. Every requirement has a
// default (no steps, no bar, keeps nothing); a behaviour replaces only what it is about.
// Behaviours are immutable values and may be shared.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Ledger.h"
#include "Core/SessionRecord.h"
#include "Core/Step.h"
#include "Kernel/PlaceID.h"

namespace brindlecove {

class Place;

using StepList = std::vector<AnyStep>;
using RecordList = std::vector<SessionRecord>;

class PlaceBehavior {
public:
    virtual ~PlaceBehavior() = default;

    virtual StepList arriving(const std::string& session) const;
    // `to` is the place the session is leaving for.
    virtual StepList leaving(const std::string& session, const Place& to) const;
    virtual StepList reopening(const std::string& session) const;
    // `records` are those filed in the place, in list order.
    virtual StepList tending(const RecordList& records) const;
    virtual bool keepsTranscripts() const;
    virtual std::optional<BarInfo> bar(const RecordList& records) const;
    virtual StepList barAction(const RecordList& records) const;
    virtual std::optional<PlaceID> clearsInto() const;
};

using Behaviors = std::vector<std::shared_ptr<const PlaceBehavior>>;

// The place can be cleared into another one.
struct Clears final : PlaceBehavior {
    explicit Clears(PlaceID into) : into(std::move(into)) {}
    std::optional<PlaceID> into;
    std::optional<PlaceID> clearsInto() const override { return into; }
};

// A session put here has its terminal closed.
struct ClosesOnArrival final : PlaceBehavior {
    StepList arriving(const std::string& session) const override;
};

// A bar that deletes the ended sessions for good; its button text is the place's own.
struct Empties final : PlaceBehavior {
    explicit Empties(std::string button) : button(std::move(button)) {}
    std::string button;
    std::optional<BarInfo> bar(const RecordList& records) const override;
    StepList barAction(const RecordList& records) const override;
};

// Every session here goes onto the kept-forever shelf.
struct KeepsForever final : PlaceBehavior {
    StepList arriving(const std::string& session) const override;
    StepList tending(const RecordList& records) const override;
};

// The place keeps copies of its sessions' transcripts; when `starts`, it also makes them.
struct KeepsTranscripts final : PlaceBehavior {
    explicit KeepsTranscripts(bool starts) : starts(starts) {}
    bool starts;
    bool keepsTranscripts() const override { return true; }
    StepList arriving(const std::string& session) const override;
    StepList leaving(const std::string& session, const Place& to) const override;
    StepList reopening(const std::string& session) const override;
    StepList tending(const RecordList& records) const override;
};

// A bar that resumes the sessions a restart of the machine stopped.
struct ReopensAfterRestart final : PlaceBehavior {
    std::optional<BarInfo> bar(const RecordList& records) const override;
    StepList barAction(const RecordList& records) const override;
};

}  // namespace brindlecove
