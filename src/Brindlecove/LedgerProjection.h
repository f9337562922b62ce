#pragma once

// The one place where the session features become the engine's ledger: a pure read of the
// models that answers a fresh `Ledger`. It writes nothing; the caller decides what to do with
// the result (the today bridge adopts it or compares it, the coalesced rebuild hands it to
// the dispatcher). Main thread only.

#include "Brindlecove/FeatureModels.h"
#include "Core/Ledger.h"

namespace brindlecove {

namespace LedgerProjection {

// One record per row of the session list (live and dormant), then one per closed entry
// that is no row; the order of the rows, the history newest first, the projects, the
// places with their bars, and the undo entries. Cannot fail.
Ledger build(const FeatureModels& app);

}  // namespace LedgerProjection

}  // namespace brindlecove
