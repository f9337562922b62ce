/*
 * Opens the shared ledger according to how far the data folder has been migrated. A merge that did
 * not happen, or a missing ledger file on a read-only start, counts as pending; `open` then puts a
 * state merged in memory in place of what it read and holds back the writes.
 */
#include "StorageSubsystem/LedgerFile.h"

#include "FileAdapter/FileOps.h"

#include "StorageSubsystem/LedgerMerge.h"

namespace brindlecove {

MigratedFolder MigratedFolder::migrate(const Paths& paths, const std::vector<std::string>& domains,
                                       const Migration::DomainReader& read, double now) {
    Migration::runIfNeeded(paths, domains, read);
    bool merged = LedgerMerge::runIfNeeded(paths, now);
    return MigratedFolder(paths, !merged);
}

MigratedFolder MigratedFolder::asItIs(const Paths& paths) {
    return MigratedFolder(paths, !files::entryExists(paths.ledger()));
}

std::shared_ptr<LedgerFile> LedgerFile::open(const MigratedFolder& folder) {
    // The constructor is private, out of reach of `std::make_shared`.
    std::shared_ptr<LedgerFile> file(new LedgerFile(folder.paths().ledger()));
    if (folder.mergePending())
        file->held_.holdBack(LedgerMerge::merged(folder.paths()),
                             "the older state files wait to be merged until the data folder can be backed up");
    return file;
}

}  // namespace brindlecove
