#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ClosedFeature/ClosedState.h"
#include "ClosedFeature/Ended.h"
#include "Kernel/Resumable.h"

namespace brindlecove {

// One listing of the history folder.
struct HistoryListing {
    // False when the folder is there but could not be listed: nothing can be said about any
    // ended session then. A missing folder is complete and empty.
    bool complete = true;
    std::vector<Ended> records;
};

// What the history folder holds now, told against what an earlier call saw.
struct HistoryChanges {
    // False when the folder could not be listed: nothing is told, and nothing is taken as seen.
    bool complete = true;
    // True when `records` is every readable record (the first call, or one from scratch);
    // otherwise `records` holds only the records that are new or changed since the last call.
    bool whole = true;
    // Each the caller's own to keep (no one else holds it).
    std::vector<std::shared_ptr<Ended>> records;
    // Not whole: the ids whose record was readable at the last call and is not now.
    std::vector<std::string> gone;
};

// The history folder (the storage implements it over the hook's session files).
class HistorySource {
public:
    virtual ~HistorySource() = default;
    // The records of every readable history file; unreadable files are left out.
    virtual std::vector<Ended> list() noexcept = 0;
    // The same, and whether the folder could be listed at all.
    virtual HistoryListing listing() noexcept { return HistoryListing{true, list()}; }
    // The records by difference from the last call. `afresh` forgets what earlier calls saw and
    // reads every file again (the answer is whole). By default every call is a whole listing.
    virtual HistoryChanges changes(bool afresh) noexcept {
        (void)afresh;
        HistoryListing listed = listing();
        HistoryChanges out;
        out.complete = listed.complete;
        out.records.reserve(listed.records.size());
        for (Ended& e : listed.records) out.records.push_back(std::make_shared<Ended>(std::move(e)));
        return out;
    }
    // Removes the session's history file; a failure is ignored.
    virtual void remove(const std::string& id) noexcept = 0;
    // The ".json" names the last listing found, sorted by bytes, less the files this source
    // removed or moved since (the source's own, valid until its next call); none before a listing,
    // or where the source does not keep them.
    virtual const std::vector<std::string>* listedNames() const noexcept { return nullptr; }
};

// Where the closed marks are kept (the ledger file's "closed" member).
class ClosedStateStore {
public:
    virtual ~ClosedStateStore() = default;
    // The stored marks; the empty state when there are none.
    virtual ClosedState load() noexcept = 0;
    virtual void save(const ClosedState& state) noexcept = 0;
};

// Reopens ended sessions in terminals. Returns at once; the terminals open them on their own queue.
class Reopener {
public:
    virtual ~Reopener() = default;
    virtual void resume(const std::vector<Resumable>& sessions) noexcept = 0;
};

}  // namespace brindlecove
