#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FileAdapter/Paths.h"
#include "Kernel/Clock.h"
#include "StorageSubsystem/LedgerFile.h"
#include "StorageSubsystem/Migration.h"
#include "StorageSubsystem/OneListing.h"
#include "StorageSubsystem/ParsedFiles.h"
#include "StorageSubsystem/Storage.h"
#include "StorageSubsystem/TraceFile.h"

namespace brindlecove {

// The storage on one data folder. It can only be had through `migrate`, which
// brings older layouts forward before the shared ledger file is first read, so
// no ledger store can ever hold the empty state over a merged ledger.
class FileStorage final : public Storage {
public:
    // How the sessions and history folders are listed: afresh for each look at them (the
    // program that runs on), or once for the whole run (see `OneListing`; the dump).
    enum class Listings { each, once };

    // The program's data folder, as the composition root read it: the older defaults
    // domains of `Migration::domains()` read from the user's defaults files, its trace
    // file its own on the system clock, its files parsed through `parsed` (the composition
    // root's cache, which outlives the storage and every store it gives).
    static FileStorage migrate(const Paths& paths, ParsedFiles& parsed, Listings listings = Listings::each);

    // Before either migration: the temporary files that writes cut short by a kill
    // left in the data folder, its session, history and state folders (and, for the
    // process's folder, the defaults folder), once a minute old, are removed.
    // `listing`: the two folders as listed once for the run, kept up to date with what goes.
    static void removeLeftovers(const Paths& paths, double now, OneListing* listing = nullptr);

    // A data folder of the caller's choice; its trace file is its own, on `clock`
    // (which also names the backup and must outlive the storage); its parse cache is
    // `parsed`, else one of its own.
    static FileStorage migrate(const Paths& paths, const std::vector<std::string>& domains,
                               const Migration::DomainReader& read, const Clock& clock,
                               ParsedFiles* parsed = nullptr, Listings listings = Listings::each);

    // The process's data folder as it stands, for reading beside the copy that owns it:
    // no leftovers are swept and nothing is migrated or merged (an older layout's state
    // is merged in memory only), and failures are not traced into its trace file.
    static FileStorage asItIs(const Paths& paths, ParsedFiles& parsed, Listings listings = Listings::each);

    std::unique_ptr<NameStore> names() noexcept override;
    std::unique_ptr<ProjectStore> projects() noexcept override;
    std::unique_ptr<SessionsStateStore> sessionsState() noexcept override;
    std::unique_ptr<ClosedStateStore> closedState() noexcept override;
    std::unique_ptr<PlacesStateStore> placesState() noexcept override;
    std::unique_ptr<WindowSettingsStore> window() noexcept override;
    std::unique_ptr<VaultStateStore> vaultState() noexcept override;
    std::unique_ptr<SessionSource> live() noexcept override;
    std::unique_ptr<HistorySource> history() noexcept override;
    std::unique_ptr<TranscriptArchive> transcripts() noexcept override;
    std::unique_ptr<AgentTranscripts> agents() noexcept override;
    std::unique_ptr<ForeverShelf> forever() noexcept override;

    std::filesystem::path keptFolder() noexcept override;
    std::filesystem::path liveFolder() noexcept override;
    std::filesystem::path historyFolder() noexcept override;
    std::filesystem::path logPage() const noexcept override;

    FileNames fileNames() const noexcept override;
    void heartbeat(std::string_view text) noexcept override;
    void appendTrace(std::string_view line) noexcept override;

    const Paths& paths() const noexcept { return paths_; }

private:
    FileStorage(const MigratedFolder& folder, std::shared_ptr<TraceFile> trace, ParsedFiles* parsed,
                std::shared_ptr<OneListing> once);

    Paths paths_;
    std::shared_ptr<ParsedFiles> ownParsed_;
    ParsedFiles* parsed_;
    std::shared_ptr<LedgerFile> ledger_;  // the folder's ledger, one for every ledger store given
    std::shared_ptr<TraceFile> trace_;
    std::shared_ptr<OneListing> once_;  // none: each store lists the folders itself
};

}  // namespace brindlecove
