/*
 * Opens the storage on first use and hands out its parts. The constructor only keeps a function
 * that opens it; `migrate` runs that function, and the accessors go through `opened`, so whichever
 * comes first triggers the migration. Save failures come from the process-wide `StateWrites`, not
 * from the storage held here.
 */
#include "Brindlecove/StorageAccess.h"

#include "StorageSubsystem/FileStorage.h"
#include "StorageSubsystem/ReadOnlyStorage.h"
#include "FileAdapter/JsonFile.h"

namespace brindlecove {

// The cache is kept as a pointer, so `parsed` must outlive the opening. The function has its own
// copy of the paths, which leaves the argument free to be moved below.
StorageAccess StorageAccess::files(Paths paths, ParsedFiles& parsed, FileStorage::Listings listings) {
    StorageAccess access([paths, cache = &parsed, listings] {
        return std::make_unique<FileStorage>(FileStorage::migrate(paths, *cache, listings));
    });
    access.paths_ = std::move(paths);
    return access;
}

std::function<OwnReaders()> StorageAccess::ownReaders() {
    // Without paths the result is an empty function, to be tested before calling.
    if (!paths_) return {};
    return [paths = *paths_] { return readersOf(paths); };
}

OwnReaders StorageAccess::readersOf(const Paths& paths) {
    auto cache = std::make_shared<ParsedFiles>();
    // Readers that change nothing in the folder, whoever reloads through them.
    ReadOnlyStorage folder(std::make_unique<FileStorage>(FileStorage::asItIs(paths, *cache)), paths);
    OwnReaders readers;
    readers.live = folder.live();
    readers.history = folder.history();
    // The storage was given a reference to this cache, so the cache travels with the readers.
    readers.cache = std::move(cache);
    return readers;
}

// The failure count is shared, so its present value is the baseline: with 2 now, `saveFailed`
// turns true at 3.
StorageAccess::StorageAccess(Open open)
    : open_(std::move(open)), failuresBefore_(StateWrites::shared().failures()) {}

void StorageAccess::migrate() {
    if (!storage_) storage_ = open_();
}

Storage& StorageAccess::opened() {
    migrate();
    return *storage_;
}

AppStores StorageAccess::stores() {
    Storage& s = opened();
    // Filled by position: the order must match the members of `AppStores`.
    return {s.names(),      s.projects(), s.sessionsState(), s.closedState(), s.placesState(), s.window(),
            s.vaultState(), s.live(),     s.history(),       s.transcripts(), s.agents(),      s.forever()};
}

FileNames StorageAccess::fileNames() {
    return opened().fileNames();
}
void StorageAccess::appendTrace(const std::string& line) {
    opened().appendTrace(line);
}
std::filesystem::path StorageAccess::keptFolder() {
    return opened().keptFolder();
}
std::filesystem::path StorageAccess::logPage() {
    return opened().logPage();
}
std::vector<std::filesystem::path> StorageAccess::watchedFolders() {
    Storage& s = opened();
    return {s.liveFolder(), s.historyFolder()};
}
void StorageAccess::heartbeat(const std::string& text) {
    opened().heartbeat(text);
}

bool StorageAccess::saveFailed() {
    return StateWrites::shared().failures() > failuresBefore_;
}
void StorageAccess::onSaveFailed(std::function<void(const Unsaved&)> told) {
    // Wrapping an empty function would throw at the first failure, so the listener is removed
    // instead.
    if (!told) {
        StateWrites::shared().setListener(nullptr);
        return;
    }
    StateWrites::shared().setListener([told = std::move(told)](const StateWrites::Failure& failure) {
        const auto what = failure.kind == StateWrites::Kind::archive   ? Unsaved::What::history
                          : failure.kind == StateWrites::Kind::listing ? Unsaved::What::listing
                                                                       : Unsaved::What::state;
        told(Unsaved{failure.file.string(), failure.reason, what});
    });
}

}  // namespace brindlecove
