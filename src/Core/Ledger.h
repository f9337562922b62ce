#pragma once

// The engine's picture of everything the HUD shows. It is not the source of
// truth: the app shell projects the session features into a fresh ledger and
// the one shared ledger takes it over with `adopt`.
//
// Each of the six parts is held as an immutable shared collection. Replacing a
// part swaps the pointer, never edits in place, so a `Snapshot` taken earlier
// shares the old collections and never changes; comparing two snapshots
// checks pointers before values.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/SessionRecord.h"
#include "Core/Undo.h"
#include "Kernel/Json.h"
#include "Kernel/PlaceID.h"

namespace brindlecove {

// One group of sessions.
struct ProjectRecord {
    std::string name;
    std::vector<std::string> sessions;  // members, in the project's order
    std::optional<std::string> folder;  // where new sessions of the project start
    std::vector<PlaceID> places;        // the places the project is pinned to

    bool operator==(const ProjectRecord&) const = default;
    Json toJson() const;
    static Result<ProjectRecord> fromJson(const Json& j);
};

// A place's action bar.
struct BarInfo {
    // Shown after the first press of the bar's button; only its own button acts.
    struct Confirm {
        std::string button;
        std::string note;
        bool operator==(const Confirm&) const = default;
        Json toJson() const;
        static Result<Confirm> fromJson(const Json& j);
    };

    std::string note;
    std::optional<std::string> button;  // none when the bar only informs
    std::optional<Confirm> confirm;

    bool operator==(const BarInfo&) const = default;
    Json toJson() const;
    static Result<BarInfo> fromJson(const Json& j);
};

// One place as the HUD shows it.
struct PlaceInfo {
    PlaceID id;
    std::string title;
    std::string emptyHint;
    std::optional<BarInfo> bar;         // for the records the place holds now
    std::optional<PlaceID> clearsInto;  // none when the place cannot be cleared

    bool operator==(const PlaceInfo&) const = default;
    Json toJson() const;
    static Result<PlaceInfo> fromJson(const Json& j);
};

// The six parts of a ledger, each an immutable shared collection.
struct LedgerParts {
    using Records = std::map<std::string, SessionRecord>;
    using Ids = std::vector<std::string>;
    using Projects = std::vector<ProjectRecord>;
    using Places = std::vector<PlaceInfo>;
    using UndoEntries = std::vector<UndoEntry>;

    std::shared_ptr<const Records> records;
    std::shared_ptr<const Ids> order;
    std::shared_ptr<const Ids> history;
    std::shared_ptr<const Projects> projects;
    std::shared_ptr<const Places> places;
    std::shared_ptr<const UndoEntries> undo;

    // Every part present and empty.
    LedgerParts();

    // Part by part: the same collection, or equal values.
    bool operator==(const LedgerParts& other) const;
    // True when every part is the very same collection.
    bool sharesAll(const LedgerParts& other) const noexcept;
};

// Read access to the six parts, shared by the ledger and its snapshots.
class LedgerView {
public:
    using Records = LedgerParts::Records;
    using Ids = LedgerParts::Ids;
    using Projects = LedgerParts::Projects;
    using Places = LedgerParts::Places;
    using UndoEntries = LedgerParts::UndoEntries;

    const Records& records() const noexcept { return *parts_.records; }
    const Ids& order() const noexcept { return *parts_.order; }
    const Ids& history() const noexcept { return *parts_.history; }
    const Projects& projects() const noexcept { return *parts_.projects; }
    const Places& places() const noexcept { return *parts_.places; }
    const UndoEntries& undo() const noexcept { return *parts_.undo; }

    const LedgerParts& parts() const noexcept { return parts_; }

protected:
    LedgerView() = default;
    explicit LedgerView(LedgerParts parts) : parts_(std::move(parts)) {}

    LedgerParts parts_;
};

class Ledger : public LedgerView {
public:
    // Every list empty.
    Ledger() = default;
    // Keys each record by its id; of two records with one id the later wins.
    Ledger(std::vector<SessionRecord> records, Ids order, Ids history, Projects projects, Places places,
           UndoEntries undo);

    void setRecords(Records records);
    void setOrder(Ids order);
    void setHistory(Ids history);
    void setProjects(Projects projects);
    void setPlaces(Places places);
    void setUndo(UndoEntries undo);

    // Takes over all six parts of the other ledger; this ledger keeps its identity
    // and the other is left as it is.
    void adopt(const Ledger& other);

    bool operator==(const Ledger& other) const { return parts_ == other.parts_; }

    Json toJson() const;
    static Result<Ledger> fromJson(const Json& j);
};

}  // namespace brindlecove
