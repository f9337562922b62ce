#include "StorageSubsystem/LedgerFile.h"

#include "FileAdapter/FileOps.h"

#include <map>
#include <mutex>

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

std::shared_ptr<LedgerFile> LedgerFile::shared(const MigratedFolder& folder) {
    static std::mutex lock;
    static std::map<std::filesystem::path, std::weak_ptr<LedgerFile>> open;
    std::lock_guard<std::mutex> guard(lock);
    std::filesystem::path url = folder.paths().ledger();
    auto& slot = open[url];
    if (auto file = slot.lock()) return file;
    std::shared_ptr<LedgerFile> file(new LedgerFile(url));
    if (folder.mergePending())
        file->held_.holdBack(LedgerMerge::merged(folder.paths()),
                             "the older state files wait to be merged until the data folder can be backed up");
    slot = file;
    return file;
}

}  // namespace brindlecove
