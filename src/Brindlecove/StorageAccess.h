#pragma once

// The composition root's data folder over the program's `Storage`: the storage is opened
// (which migrates the folder) when the composition root asks for the migration, and every
// store is asked of it after that.

#include <functional>
#include <memory>

#include "Brindlecove/AppStorage.h"
#include "FileAdapter/Paths.h"
#include "StorageSubsystem/FileStorage.h"
#include "StorageSubsystem/ParsedFiles.h"
#include "StorageSubsystem/Storage.h"

namespace brindlecove {

class StorageAccess final : public AppStorage {
public:
    // `open` migrates the data folder and answers the storage over it.
    using Open = std::function<std::unique_ptr<Storage>()>;
    explicit StorageAccess(Open open);

    // The program's data folder `paths`, parsed through the composition root's `parsed`
    // (which outlives the storage access), its session folders listed as `listings` says.
    static StorageAccess files(Paths paths, ParsedFiles& parsed,
                               FileStorage::Listings listings = FileStorage::Listings::each);

    void migrate() override;
    AppStores stores() override;
    FileNames fileNames() override;
    void appendTrace(const std::string& line) override;
    std::filesystem::path keptFolder() override;
    std::filesystem::path logPage() override;
    std::vector<std::filesystem::path> watchedFolders() override;
    // Over the data folder of `files`; none for another storage.
    std::function<OwnReaders()> ownReaders() override;
    // Read-only readers of that data folder, with a parse cache of their own.
    static OwnReaders readersOf(const Paths& paths);
    void heartbeat(const std::string& text) override;
    // Whether a state file failed to save since this access was made.
    bool saveFailed() override;
    void onSaveFailed(std::function<void(const Unsaved&)> told) override;

    // The storage; none before `migrate()`.
    Storage* storage() const noexcept { return storage_.get(); }

private:
    Storage& opened();

    Open open_;
    std::optional<Paths> paths_;  // the data folder of `files`
    std::unique_ptr<Storage> storage_;
    unsigned long long failuresBefore_;  // the process's failed saves before this access
};

}  // namespace brindlecove
