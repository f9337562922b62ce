#pragma once

// How a place's list is split into sections, apart from any toolkit: the
// place bar, one section per group that shows here, the "No group" section,
// the ungrouped rows and the ambient rows; and, while a row is dragged, where
// it is drawn. Also the place bar's two-click confirmation.

#include <optional>
#include <string>
#include <vector>

#include "Core/Snapshot.h"

namespace brindlecove {

// One row of a section and how it is drawn there. The record is the snapshot's own,
// not a copy: it lives as long as the `PlaceSections` that holds the placement.
struct RowPlacement {
    enum class Look {
        dormant,   // an ended session: the dormant row
        live,      // a live session in its own group's section
        visiting,  // the dragged row drawn in the section it would land in
    };
    const SessionRecord* record = nullptr;
    Look look = Look::live;
    std::string group;    // the section's group name; empty: no group
    bool slot = false;    // drawn with the drop-slot look
    bool lifted = false;  // collapsed: dragged away to another section
};

struct PlaceSections {
    struct Group {
        ProjectRecord project;
        std::vector<RowPlacement> rows;
    };
    enum class NoGroup {
        absent,      // no row with a folder: neither header nor divider
        header,      // the normal "No group" header with its "+"
        dropHeader,  // a grouped row is dragged: the drop header alone
    };

    // The snapshot the placements' records belong to, held while they are read.
    Snapshot source;
    std::optional<BarInfo> bar;
    std::vector<Group> groups;
    NoGroup noGroup = NoGroup::absent;
    bool divider = false;                // before the normal header, when groups show above it
    std::optional<std::string> baseRow;  // the row whose folder the header's "+" uses
    std::vector<RowPlacement> ungrouped;
    std::vector<SessionRecord> ambient;

    static PlaceSections of(const Snapshot& snapshot, const PlaceInfo& place,
                            const std::optional<std::string>& dragSession,
                            const std::optional<std::string>& dragTarget);

    // Whether the dragged row `id` lands in `group` now (the empty name: no group).
    static bool landing(const Snapshot& snapshot, const std::string& group, const std::string& id,
                        const std::optional<std::string>& dragSession,
                        const std::optional<std::string>& dragTarget);
};

// "Ambient · 2".
std::string ambientHeader(std::size_t count);
inline constexpr const char* noGroupTitle = "No group";
inline constexpr const char* noGroupPlusTip = "New session, no group";

// The place bar's texts and its confirming second click.
class PlaceBarState {
public:
    explicit PlaceBarState(BarInfo bar) : bar_(std::move(bar)) {}

    bool asking() const noexcept { return asking_; }
    const std::string& note() const;
    std::optional<std::string> button() const;
    // Red while the confirmation is awaited.
    bool red() const noexcept { return asking_; }
    // A click on the button: true when `RunPlaceBar` must be delivered now.
    bool click();
    // The confirmation's time ran out.
    void timedOut() noexcept { asking_ = false; }
    void update(BarInfo bar) { bar_ = std::move(bar); }

private:
    BarInfo bar_;
    bool asking_ = false;
};

}  // namespace brindlecove
