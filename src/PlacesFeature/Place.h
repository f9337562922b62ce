#pragma once

// A place sessions are filed in, shown as one tab of the HUD: its id, its texts and the
// ordered behaviours whose answers it joins. Places are made once and never change.

#include <optional>
#include <string>

#include "Kernel/PlaceID.h"
#include "PlacesFeature/PlaceBehavior.h"

namespace brindlecove {

struct PlacesState;

class Place {
public:
    Place(PlaceID id, std::string title, std::string emptyHint, Behaviors behaviors);
    virtual ~Place() = default;

    const PlaceID id;
    const std::string title;
    const std::string emptyHint;
    const Behaviors behaviors;

    // Whether the place keeps its own member list in the places state.
    virtual bool keepsList() const;
    // Whether the session belongs here: the state's set for this place holds it.
    virtual bool holds(const std::string& session, const PlacesState& state) const;

    // Any behaviour keeps transcripts.
    bool keepsTranscripts() const;
    // The behaviours' answers, joined in behaviour order.
    StepList arriving(const std::string& session) const;
    StepList leaving(const std::string& session, const Place& to) const;
    StepList reopening(const std::string& session) const;
    StepList tending(const RecordList& records) const;
    // The first answer a behaviour gives, in behaviour order.
    std::optional<PlaceID> clearsInto() const;
    std::optional<BarInfo> bar(const RecordList& records) const;
    // The action of the behaviour whose bar is shown for these records; none without a bar.
    StepList barAction(const RecordList& records) const;

    // Places are one by their ids.
    bool operator==(const Place& other) const { return id == other.id; }

private:
    template <class Ask>
    StepList joined(Ask ask) const;
};

// Where sessions live by default: it holds whatever no other place holds, and keeps no list.
class Desk final : public Place {
public:
    Desk();
    bool keepsList() const override { return false; }
    bool holds(const std::string&, const PlacesState&) const override { return true; }
};

// Sessions put away: their terminals are closed.
class Drawer final : public Place {
public:
    Drawer();
};

// Sessions whose transcripts are kept.
class FilingCabinet final : public Place {
public:
    FilingCabinet();
};

// Where ended sessions are deleted for good.
class Bin final : public Place {
public:
    Bin();
};

}  // namespace brindlecove
