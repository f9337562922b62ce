/*
 * Creates the ledger file from the older state files, on condition that the data folder is backed
 * up first. An existing ledger ends the run at once, and a failed backup ends it before the ledger
 * is written.
 */
#include "StorageSubsystem/LedgerMerge.h"

#include <cstdio>
#include <string>

#include "FileAdapter/FileOps.h"
#include "FileAdapter/JsonFile.h"
#include "StorageSubsystem/Backup.h"
#include "StorageSubsystem/StateStores.h"

namespace brindlecove {

namespace LedgerMerge {

bool runIfNeeded(const Paths& paths, double now) {
    if (files::entryExists(paths.ledger())) return true;
    if (!backup(paths, now)) return false;
    JSONFile<LedgerState>{paths.ledger(), files::Durability::now}.save(merged(paths));
    return true;
}

bool backup(const Paths& paths, double now) {
    BackupOutcome outcome = backUpDataFolder(paths.root(), now);
    // A backup that is not whole counts as none.
    if (outcome.whole) return true;
    std::string line = "brindlecove: the data folder was not merged into state/ledger.json, since it could "
                       "not be backed up first (" + outcome.why + "); the next start tries again\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return false;
}

// Only loads, and so also serves `LedgerFile::open`, which calls it to fill the ledger in memory
// while the merge is pending.
LedgerState merged(const Paths& paths) {
    LedgerState s;
    s.sessions = SessionsStateFile(paths.sessionsState()).load();
    s.closed = ClosedStateFile(paths.closedState()).load();
    s.places = PlacesFile(paths.placesState()).load();
    s.projects = ProjectsFile(paths.projects()).load();
    return s;
}

}  // namespace LedgerMerge

}  // namespace brindlecove
