#pragma once

// An immutable copy of the ledger's six parts, as flows, reversals and the HUD
// read it. Taking one copies six pointers; later changes to the ledger replace
// its collections and never reach a snapshot already taken. A snapshot may be
// handed to any thread.

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <string>
#include <vector>

#include "Core/Ledger.h"

namespace brindlecove {

class Snapshot : public LedgerView {
public:
    // Every list empty.
    Snapshot() : index_(std::make_shared<Index>()) {}
    // The ledger's parts as they are now.
    explicit Snapshot(const Ledger& ledger) : LedgerView(ledger.parts()), index_(std::make_shared<Index>()) {}

    // True when both snapshots hold the very same six collections (no value is compared).
    bool sharesAll(const Snapshot& other) const noexcept { return parts_.sharesAll(other.parts_); }

    // Part by part: the same collection, or equal values.
    bool operator==(const Snapshot& other) const { return parts_ == other.parts_; }

    // Queries (SnapshotQueries.cpp). Rows are the records of `order` in its order,
    // skipping ids without a record; returned pointers live as long as the snapshot.

    // The live and ended members of a project.
    struct Members {
        std::vector<SessionRecord> live;   // from `order`, live ones only
        std::vector<SessionRecord> ended;  // from `history`, whatever their life
    };

    // The record with that id, or none.
    const SessionRecord* operator[](const std::string& id) const;
    // That record's place; none without record or place.
    std::optional<PlaceID> placeOf(const std::string& id) const;
    // The first place with that id, or none.
    const PlaceInfo* place(const PlaceID& id) const;
    // The rows filed in that place.
    std::vector<SessionRecord> rows(const PlaceID& in) const;
    // The same rows, not copied: each points into this snapshot's records.
    std::vector<const SessionRecord*> rowRecords(const PlaceID& in) const;
    // How many: rows(in).size(), without copying them.
    std::size_t rowCount(const PlaceID& in) const;
    // The place's rows in that project (none: rows without a project), live ambient rows left out.
    std::vector<SessionRecord> rows(const PlaceID& in, const std::optional<std::string>& group) const;
    // The first project whose name matches ignoring case, canonically equivalent texts alike.
    const ProjectRecord* projectNamed(const std::string& name) const;
    // That record's project; none without record or project.
    std::optional<std::string> projectOf(const std::string& id) const;
    // The members of the project named exactly so; both lists empty when there is none.
    Members members(const std::string& project) const;
    // The project's folder, else the first member's working folder (live, then ended).
    std::optional<std::string> folderOf(const std::string& project) const;
    // "id@since" for each session of the place that needs the user.
    std::set<std::string> needKeys(const PlaceID& in) const;

private:
    // Where each id stands in `order` and in `history`, how many rows each place has and
    // the need keys of each place;
    // each built at the first question that needs it, once for the snapshot and its copies
    // (which hold the same parts).
    struct Index {
        // (id, position) pairs sorted by id, then position: an id's positions are one run.
        using Positions = std::vector<std::pair<std::string_view, std::size_t>>;
        std::once_flag built;
        Positions order;
        Positions history;
        std::once_flag counted;
        std::vector<std::pair<PlaceID, std::size_t>> rowCounts;
        std::once_flag needed;
        std::vector<std::pair<PlaceID, std::set<std::string>>> needKeys;
    };
    const Index& index() const;
    const Index& counted() const;
    const Index& needed() const;

    std::shared_ptr<Index> index_;
};

}  // namespace brindlecove
