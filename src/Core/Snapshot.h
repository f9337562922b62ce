#pragma once

// An immutable copy of the ledger's six parts, as flows, reversals and the HUD
// read it. Taking one copies six pointers; later changes to the ledger replace
// its collections and never reach a snapshot already taken. A snapshot may be
// handed to any thread.

#include "Core/Ledger.h"

namespace brindlecove {

class Snapshot : public LedgerView {
public:
    // Every list empty.
    Snapshot() = default;
    // The ledger's parts as they are now.
    explicit Snapshot(const Ledger& ledger) : LedgerView(ledger.parts()) {}

    // True when both snapshots hold the very same six collections (no value is compared).
    bool sharesAll(const Snapshot& other) const noexcept { return parts_.sharesAll(other.parts_); }

    // Part by part: the same collection, or equal values.
    bool operator==(const Snapshot& other) const { return parts_ == other.parts_; }
};

}  // namespace brindlecove
