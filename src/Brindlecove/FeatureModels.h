#pragma once

// The long-lived models that the ledger projection reads and the today bridge changes,
// as the composition root holds them. A plain bundle of references: whoever makes it
// keeps the models alive for as long as the bundle is used.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ArchiveSubsystem/Forever.h"
#include "ArchiveSubsystem/Vault.h"
#include "ClosedFeature/Closed.h"
#include "Core/Ledger.h"
#include "Kernel/Clock.h"
#include "NamesFeature/Names.h"
#include "PlacesFeature/Places.h"
#include "ProjectsFeature/Projects.h"
#include "SessionsFeature/Sessions.h"
#include "UndoSubsystem/UndoService.h"

namespace brindlecove {

namespace LedgerProjection {
class Kept;
}
class AuditReading;
class Executor;

// What the projection reads.
struct FeatureModels {
    const Sessions& sessions;
    const Closed& closed;
    const Projects& projects;
    const Places& places;
    const Names& names;
    const Vault& vault;
    const Forever& forever;
    const UndoService& undo;
};

// The announcements the composition root follows, counted, and the count at the ledger's
// last build: while they are equal, a rebuild would give the ledger it already holds.
struct ChangeCount {
    std::uint64_t announced = 0;
    std::uint64_t built = ~std::uint64_t{0};  // none built yet

    bool current() const noexcept { return built == announced; }
    void markBuilt() noexcept { built = announced; }
};

// What the today bridge reaches: the features it changes, the engine's live ledger,
// the trace file and what its audit line and its reopening need.
struct BridgeParts {
    Names& names;
    Sessions& sessions;
    Closed& closed;
    Projects& projects;
    Places& places;
    const Vault& vault;
    const Forever& forever;
    const UndoService& undo;
    Ledger& ledger;
    // Appends one line to the month's trace file (the storage adds the line break).
    std::function<void(const std::string& line)> appendTrace;
    const Clock& clock;
    // The working folder for reopening a session that has none: the user's home folder.
    std::string home;
    // Told of every build of the engine's ledger; none: nobody asks.
    ChangeCount* changes = nullptr;
    // What the engine's ledger builds hand on to each other; none: each builds everything.
    LedgerProjection::Kept* kept = nullptr;
    // False where nothing reads the engine's ledger after a reload (the dump prints the features
    // themselves and ends): settles then build none.
    bool buildsLedger = true;
    // Every reload from scratch, not only the audited reload's.
    bool fromScratch = false;
    // Where the audited reload's check reads from scratch, and the main queue its answer comes
    // back on; none: in the step, on the main thread.
    Executor* checks = nullptr;
    Executor* main = nullptr;
    // On the main thread: the reading from scratch to make off it; none where there is none.
    std::function<std::unique_ptr<AuditReading>()> reading = {};
    // Hands the engine's ledger to the HUD where no plan will (a check's answer comes outside one).
    std::function<void()> publish = {};

    FeatureModels features() const {
        return {sessions, closed, projects, places, names, vault, forever, undo};
    }
};

}  // namespace brindlecove
