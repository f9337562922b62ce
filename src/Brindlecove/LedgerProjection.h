#pragma once

// The one place where the session features become the engine's ledger: a pure read of the
// models that answers a fresh `Ledger`. It writes nothing; the caller decides what to do with
// the result (the today bridge adopts it or compares it, the coalesced rebuild hands it to
// the dispatcher). Main thread only.

#include "Brindlecove/FeatureModels.h"
#include "Core/Ledger.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace brindlecove {

namespace LedgerProjection {

// What one build hands the next: the records of the closed entries that are no row, the
// history and each closed entry's mark. They are made from the closed list, the projects,
// the names, the vault and the kept-forever set alone (and which sessions are rows), so the
// next build takes them over, the very same parts, until one of those models announces a
// change (`stale`) or the rows are other sessions; then it works by difference: the closed
// entries are compared with what they were, the names, the project members, the vault and the
// kept-forever set with the copies kept of them, and only the records of the ids whose inputs
// changed are made again (the rest of the records part is shared). Whoever follows the models'
// announcements calls `stale`.
class Kept {
public:
    Kept() = default;
    // Its entries point at their own keys and at each other: a copy would point into the original.
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;
    Kept(Kept&&) = default;
    Kept& operator=(Kept&&) = default;

    void stale() noexcept { valid_ = false; }
    bool valid() const noexcept { return valid_; }

private:
    friend Ledger build(const FeatureModels& app, Kept* kept);

    // Brings the parts up to date with the models, by difference from what the last update left.
    void update(const FeatureModels& app, const std::vector<std::string>& rowIds);
    // The mark of a closed entry's id; none for an id the closed list does not have.
    const ClosedMark* markOf(const std::string& id) const;
    // Brings the rows' records and the order up to date with the session list: a row whose
    // entry is the very one the last build made its record of, and whose place, project, mark,
    // name, vault copy and kept-forever entry are unchanged, keeps its record (the run it is in
    // shared); only the others are made again. `sameOrder`: the rows' ids are the kept order's,
    // which is then kept. `othersSame`: none of the models the closed parts
    // follow has announced a change since the last build, and the rows are the same sessions, so
    // only each row's entry and place are compared. Answers each row's record, in list order.
    std::vector<const SessionRecord*> updateRows(const FeatureModels& app, const std::vector<Row>& rows,
                                                 bool sameOrder, bool othersSame);

    // What is known of one id of the closed list.
    struct Entry {
        const std::string* id = nullptr;  // its key
        ClosedMark mark;
        std::uint64_t seen = 0;   // the update that last found it in `ended`
        std::uint64_t shown = 0;  // the update that last found it in `visible`
        const Ended* at = nullptr;                 // its entry, during an update
        const SessionRecord* record = nullptr;     // its record in `closedOnly_`, when it has one
    };

    bool valid_ = false;
    std::uint64_t update_ = 0;
    std::vector<std::string> rowIds_;  // sorted
    std::shared_ptr<const RecordShards> closedOnly_;
    std::shared_ptr<const LedgerParts::Ids> history_;
    std::unordered_map<std::string, Entry> entries_;
    // The entries in the order of `ended` and of `visible` as the last update found them.
    std::vector<Entry*> listed_, shown_;
    // Ids of the closed list that are not their own canonical key (a project member matches them
    // by key).
    std::set<std::string> oddIds_;
    // The copies the next update compares with.
    std::map<std::string, std::string> names_;
    std::map<std::string, std::string> membership_;  // a member's canonical key -> its project
    std::vector<std::string> archived_, forever_;     // sorted

    // What the rows' part was made of, by id: the row's entry (held, so that its address names
    // it) and its record in `rows_`.
    struct RowEntry {
        const std::string* id = nullptr;  // its key
        Row row;
        const SessionRecord* record = nullptr;
        std::uint64_t seen = 0;  // the rows update that last found it
    };
    std::uint64_t rowsUpdate_ = 0;
    std::unordered_map<std::string, RowEntry> rowEntries_;
    std::vector<RowEntry*> rowsInOrder_;  // as the last update found them
    std::shared_ptr<const RecordShards> rows_;
    std::shared_ptr<const LedgerParts::Ids> order_;
    std::shared_ptr<const LedgerParts::Projects> projects_;
};

// One record per row of the session list (live and dormant), then one per closed entry
// that is no row; the order of the rows, the history newest first, the projects, the
// places with their bars, and the undo entries. Cannot fail. With `kept`, takes over what
// the last build with it left while it is valid, and leaves this build's there.
Ledger build(const FeatureModels& app, Kept* kept = nullptr);

}  // namespace LedgerProjection

}  // namespace brindlecove
