#pragma once

// The engine's picture of everything the HUD shows. It is not the source of
// truth: the app shell projects the session features into a fresh ledger and
// the one shared ledger takes it over with `adopt`.
//
// Each of the six parts is held as an immutable shared collection (the records as two). Replacing a
// part swaps the pointer, never edits in place, so a `Snapshot` taken earlier
// shares the old collections and never changes; comparing two snapshots
// checks pointers before values.

#include <cstddef>
#include <iterator>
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

// Records in id order, held as runs of neighbouring ids, each run an immutable shared map: a change
// of a few records makes new runs for the runs those records fall in and shares every other run.
class RecordShards {
public:
    using Records = std::map<std::string, SessionRecord>;
    using Run = std::shared_ptr<const Records>;
    // The record an id is to have, or none to take the id out.
    using Change = std::pair<std::string, std::optional<SessionRecord>>;

    // How many records a run is cut to; a run grows to twice that before it is cut again.
    static constexpr std::size_t kRun = 128;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Records::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        const_iterator() = default;
        reference operator*() const { return *at_; }
        pointer operator->() const { return &*at_; }
        const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const const_iterator& o) const {
            return runs_ == o.runs_ && run_ == o.run_ && (atEnd() || at_ == o.at_);
        }

    private:
        friend class RecordShards;
        const_iterator(const std::vector<Run>* runs, std::size_t run, Records::const_iterator at)
            : runs_(runs), run_(run), at_(at) {}
        bool atEnd() const { return !runs_ || run_ == runs_->size(); }
        // At the first record of its run.
        bool atRunStart() const { return !atEnd() && at_ == (*runs_)[run_]->begin(); }

        const std::vector<Run>* runs_ = nullptr;
        std::size_t run_ = 0;
        Records::const_iterator at_;
    };
    using iterator = const_iterator;

    RecordShards() = default;
    explicit RecordShards(Records all);

    // These records with the changes made (ids in order, each once), sharing every run no change
    // falls in.
    RecordShards with(std::vector<Change> changes) const;

    const_iterator begin() const;
    const_iterator end() const { return {&runs_, runs_.size(), {}}; }
    const_iterator find(const std::string& id) const;
    // The first record whose id is not before `id`.
    const_iterator lower_bound(const std::string& id) const;
    std::size_t count(const std::string& id) const { return find(id) == end() ? 0 : 1; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const std::vector<Run>& runs() const noexcept { return runs_; }

    // The same records; runs shared with the other set are not compared.
    bool operator==(const RecordShards& other) const;

private:
    // The run an id is in or would go in.
    std::size_t runOf(const std::string& id) const;

    std::vector<Run> runs_;  // none empty, in id order
    std::size_t size_ = 0;
};

// The records of a ledger by id, read as one map in id order and held in two immutable shared
// parts, each cut into shared runs: the rows' records, and the records of closed entries that
// are no row (which change far less often). A projection may hand either part on from build to
// build, or the same part with a few records changed, the other runs shared. No id is in both;
// where one would be, the row's record is the one kept.
class RecordSet {
public:
    using Records = std::map<std::string, SessionRecord>;
    using value_type = Records::value_type;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Records::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        const_iterator() = default;
        reference operator*() const { return fromRows() ? *rows_ : *closed_; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++() {
            if (fromRows()) {
                ++rows_;
            } else {
                ++closed_;
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const const_iterator& o) const { return rows_ == o.rows_ && closed_ == o.closed_; }

    private:
        friend class RecordSet;
        const_iterator(RecordShards::const_iterator rows, RecordShards::const_iterator rowsEnd,
                       RecordShards::const_iterator closed, RecordShards::const_iterator closedEnd)
            : rows_(rows), rowsEnd_(rowsEnd), closed_(closed), closedEnd_(closedEnd) {}
        bool fromRows() const { return closed_ == closedEnd_ || (rows_ != rowsEnd_ && rows_->first < closed_->first); }

        RecordShards::const_iterator rows_, rowsEnd_;
        RecordShards::const_iterator closed_, closedEnd_;
    };
    using iterator = const_iterator;

    // Both parts empty.
    RecordSet();
    // Every record in the rows' part.
    explicit RecordSet(Records all);
    RecordSet(std::shared_ptr<const Records> rows, std::shared_ptr<const Records> closedOnly);
    RecordSet(std::shared_ptr<const Records> rows, std::shared_ptr<const RecordShards> closedOnly);
    RecordSet(std::shared_ptr<const RecordShards> rows, std::shared_ptr<const RecordShards> closedOnly);
    // Parts the caller knows to share no id, taken as they are (not searched for one).
    static RecordSet apart(std::shared_ptr<const RecordShards> rows, std::shared_ptr<const RecordShards> closedOnly);

    const_iterator begin() const;
    const_iterator end() const;
    const_iterator find(const std::string& id) const;
    std::size_t count(const std::string& id) const { return find(id) == end() ? 0 : 1; }
    // The record with that id; throws std::out_of_range without one.
    const SessionRecord& at(const std::string& id) const;
    std::size_t size() const noexcept { return rows_->size() + closedOnly_->size(); }
    bool empty() const noexcept { return size() == 0; }
    // Every record in one map of its own.
    Records merged() const;

    const std::shared_ptr<const RecordShards>& rows() const noexcept { return rows_; }
    const std::shared_ptr<const RecordShards>& closedOnly() const noexcept { return closedOnly_; }

    // The same records: a part shared with the other set is not compared.
    bool operator==(const RecordSet& other) const;
    bool sharesAll(const RecordSet& other) const noexcept {
        return rows_ == other.rows_ && closedOnly_ == other.closedOnly_;
    }

private:
    std::shared_ptr<const RecordShards> rows_;
    std::shared_ptr<const RecordShards> closedOnly_;
};

// The six parts of a ledger, each an immutable shared collection (the records in two).
struct LedgerParts {
    using Records = RecordSet::Records;
    using Ids = std::vector<std::string>;
    using Projects = std::vector<ProjectRecord>;
    using Places = std::vector<PlaceInfo>;
    using UndoEntries = std::vector<UndoEntry>;

    RecordSet records;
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

    const RecordSet& records() const noexcept { return parts_.records; }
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
    // The same with the records of closed entries that are no row and the history as parts
    // given whole (shared with whoever else holds them).
    Ledger(std::vector<SessionRecord> rows, std::shared_ptr<const RecordShards> closedOnly, Ids order,
           std::shared_ptr<const Ids> history, Projects projects, Places places, UndoEntries undo);
    // The parts given whole (shared with whoever else holds them); none may be null.
    explicit Ledger(LedgerParts parts) : LedgerView(std::move(parts)) {}

    // Keys each record by its id; of two records with one id the later wins.
    static Records keyed(std::vector<SessionRecord> records);

    void setRecords(Records records);
    void setRecords(RecordSet records);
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
