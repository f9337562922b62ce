#pragma once

// The one place where the session features become the engine's ledger: a pure read of the
// models that answers a fresh `Ledger`. It writes nothing; the caller decides what to do with
// the result (the today bridge adopts it or compares it, the coalesced rebuild hands it to
// the dispatcher). Main thread only.

#include "Brindlecove/FeatureModels.h"
#include "Core/Ledger.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace brindlecove {

namespace LedgerProjection {

// What one build hands the next: the records of the closed entries that are no row, the
// history and each closed entry's mark. They are made from the closed list, the projects,
// the names, the vault and the kept-forever set alone (and which sessions are rows), so the
// next build takes them over, the very same parts, until one of those models announces a
// change (`stale`) or the rows are other sessions. Whoever follows the models' announcements
// calls `stale`.
class Kept {
public:
    void stale() noexcept { valid_ = false; }
    bool valid() const noexcept { return valid_; }

private:
    friend Ledger build(const FeatureModels& app, Kept* kept);

    bool valid_ = false;
    std::vector<std::string> rowIds_;  // sorted
    std::shared_ptr<const LedgerParts::Records> closedOnly_;
    std::shared_ptr<const LedgerParts::Ids> history_;
    std::unordered_map<std::string, ClosedMark> marks_;
};

// One record per row of the session list (live and dormant), then one per closed entry
// that is no row; the order of the rows, the history newest first, the projects, the
// places with their bars, and the undo entries. Cannot fail. With `kept`, takes over what
// the last build with it left while it is valid, and leaves this build's there.
Ledger build(const FeatureModels& app, Kept* kept = nullptr);

}  // namespace LedgerProjection

}  // namespace brindlecove
