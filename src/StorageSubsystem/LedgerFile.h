#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FileAdapter/Paths.h"
#include "Kernel/Escaped.h"
#include "StorageSubsystem/HeldStateFile.h"
#include "StorageSubsystem/LedgerState.h"
#include "StorageSubsystem/Migration.h"
#include "StorageSubsystem/StateStores.h"

namespace brindlecove {

// Proof that a data folder has been migrated: the older defaults and files
// brought into the separate state files, then merged into state/ledger.json.
// The ledger file is read only once, so it may be opened only with this proof
// in hand; otherwise it would hold the empty state and overwrite the merged
// ledger at its first save.
class MigratedFolder {
public:
    // Runs `Migration::runIfNeeded`, then `LedgerMerge::runIfNeeded`; each
    // returns at once when its own file says it ran before. `now` names the backup.
    static MigratedFolder migrate(const Paths& paths, const std::vector<std::string>& domains,
                                  const Migration::DomainReader& read, double now);

    // The folder as it stands, migrated or not, for a reader that must write nothing:
    // without a ledger file the merge counts as pending, so the merged state is held
    // in memory only.
    static MigratedFolder asItIs(const Paths& paths);

    const Paths& paths() const noexcept { return paths_; }
    // True when the older files still wait to be merged (their backup failed).
    bool mergePending() const noexcept { return mergePending_; }

private:
    MigratedFolder(Paths paths, bool mergePending) : paths_(std::move(paths)), mergePending_(mergePending) {}
    Paths paths_;
    bool mergePending_ = false;
};

// The in-memory copy of state/ledger.json: read once, when it is opened, and
// written whole only when a save changes the state. A change made to the file
// by another process (or another open copy) meanwhile is not seen and is
// replaced by the next changing save. Used on the main thread only.
class LedgerFile {
public:
    // The ledger file of a migrated data folder, read now. Its owner (the storage over
    // the folder, one per folder in the program) hands it to every ledger store, so they
    // all see one state. While the merge is pending it holds the merged state in memory
    // and writes nothing, so the ledger stays absent and the next start merges.
    static std::shared_ptr<LedgerFile> open(const MigratedFolder& folder);

    LedgerFile(const LedgerFile&) = delete;
    LedgerFile& operator=(const LedgerFile&) = delete;

    const LedgerState& state() const noexcept { return held_.state(); }
    const std::filesystem::path& url() const noexcept { return held_.file().url; }

    // Replaces one part of the state; nothing is copied or written when it is unchanged.
    template <class T>
    void savePart(T LedgerState::*part, const T& value) {
        if (state().*part == value) return;
        held_.change([&](LedgerState& next) { next.*part = value; });
    }

private:
    explicit LedgerFile(std::filesystem::path url) : held_(std::move(url)) {}
    HeldStateFile<LedgerState> held_;
};

// A feature's store port on its part of the shared ledger file: `load()`
// costs no file access, `save()` writes only a change.
template <class Port, class T, T LedgerState::*Part>
class InLedger final : public Port {
public:
    explicit InLedger(std::shared_ptr<LedgerFile> file) : file_(std::move(file)) {}

    T load() noexcept override {
        try {
            return file_->state().*Part;
        } catch (...) {
            BC_ESCAPED();
            return T{};
        }
    }
    void save(const T& value) noexcept override {
        try {
            file_->savePart(Part, value);
        } catch (...) {
            BC_ESCAPED();
        }
    }

private:
    std::shared_ptr<LedgerFile> file_;
};

using SessionsInLedger = InLedger<SessionsStateStore, SessionsState, &LedgerState::sessions>;
using ClosedInLedger = InLedger<ClosedStateStore, ClosedState, &LedgerState::closed>;
using PlacesInLedger = InLedger<PlacesStateStore, PlacesState, &LedgerState::places>;
using ProjectsInLedger = InLedger<ProjectStore, ProjectList, &LedgerState::projects>;

}  // namespace brindlecove
