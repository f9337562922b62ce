#include "StorageSubsystem/LedgerMerge.h"

#include "FileAdapter/FileOps.h"
#include "FileAdapter/JsonFile.h"
#include "FileAdapter/StateStores.h"
#include "StorageSubsystem/Backup.h"

namespace brindlecove {

namespace LedgerMerge {

void runIfNeeded(const Paths& paths, double now) {
    if (files::entryExists(paths.ledger())) return;
    backup(paths, now);
    JSONFile<LedgerState>{paths.ledger()}.save(merged(paths));
}

void backup(const Paths& paths, double now) {
    backUpDataFolder(paths.root(), now);
}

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
