/*
 * Builds the storage over one data folder and gives out a store for each kind of data. The writing
 * factories sweep leftovers, migrate the folder and only then construct the storage, which opens
 * the ledger; the read-only one skips the sweep and the migration. Stores for the ledger's parts
 * share one in-memory ledger, and the live and history sources share a parse cache and, when asked
 * for, one folder listing. The other stores work on a path of their own.
 */
#include "StorageSubsystem/FileStorage.h"

#include "ArchiveSubsystem/AgentTranscriptFiles.h"
#include "ArchiveSubsystem/KeptFolder.h"
#include "ArchiveSubsystem/LocalArchive.h"
#include "ArchiveSubsystem/VaultFile.h"
#include "FileAdapter/FileOps.h"
#include "Kernel/Escaped.h"
#include "PlatformAdapter/UserDefaults.h"
#include "StorageSubsystem/SessionFiles.h"
#include "StorageSubsystem/StateStores.h"

namespace brindlecove {

namespace fs = std::filesystem;

// Members are initialized in the order they are declared, so `ownParsed_` is set before `parsed_`
// takes its address. A caller's cache is only borrowed; an own one sits behind a shared pointer,
// so its address stays the same when the storage is moved or copied.
FileStorage::FileStorage(const MigratedFolder& folder, std::shared_ptr<TraceFile> trace, ParsedFiles* parsed,
                         std::shared_ptr<OneListing> once)
    : paths_(folder.paths()),
      ownParsed_(parsed ? nullptr : std::make_shared<ParsedFiles>()),
      parsed_(parsed ? parsed : ownParsed_.get()),
      ledger_(LedgerFile::open(folder)),
      trace_(std::move(trace)),
      once_(std::move(once)) {}

void FileStorage::removeLeftovers(const Paths& paths, double now, OneListing* listing) {
    SessionFiles::recoverArchived(paths, listing);
    for (const fs::path& folder : {paths.root(), paths.sessions(), paths.history(), paths.state()}) {
        // The listing answers only for the sessions and history folders, so the root and state
        // folders give null here and take the overload without names.
        if (std::vector<std::string>* names = listing ? listing->names(folder) : nullptr)
            files::removeLeftovers(folder, *names, now);
        else
            files::removeLeftovers(folder, now);
    }
    // Comes after the loop because it drops every name that is not a JSON name, while the sweep
    // has to work from the full list.
    if (listing) listing->tidied();
}

FileStorage FileStorage::migrate(const Paths& paths, ParsedFiles& parsed, Listings listings) {
    // Static, since the trace file goes on using the clock after this function has returned.
    static const SystemClock clock;
    files::removeLeftovers(UserDefaults::standardFolder(), clock.now());
    return migrate(paths, Migration::domains(), Migration::standardDefaultsReader(), clock, &parsed, listings);
}

FileStorage FileStorage::asItIs(const Paths& paths, ParsedFiles& parsed, Listings listings) {
    static const SystemClock clock;
    // Its trace file is opened only by an append, which the read-only storage never makes.
    std::shared_ptr<OneListing> once = listings == Listings::once ? OneListing::of(paths) : nullptr;
    if (once) once->tidied();  // nothing is tidied here
    return FileStorage(MigratedFolder::asItIs(paths), std::make_shared<TraceFile>(paths.trace(), clock), &parsed,
                       std::move(once));
}

FileStorage FileStorage::migrate(const Paths& paths, const std::vector<std::string>& domains,
                                 const Migration::DomainReader& read, const Clock& clock, ParsedFiles* parsed,
                                 Listings listings) {
    auto trace = std::make_shared<TraceFile>(paths.trace(), clock);
    // Failed saves are traced from the first one, the migration's included.
    StateWrites::shared().setTrace([weak = std::weak_ptr<TraceFile>(trace)](std::string_view line) {
        // The handler sits in the shared `StateWrites` and can outlive this storage. The weak
        // pointer does not keep the trace file open for it, and lines that come after the storage
        // has gone are dropped.
        if (auto file = weak.lock()) file->append(line);
    });
    std::shared_ptr<OneListing> once = listings == Listings::once ? OneListing::of(paths) : nullptr;
    // Runs before the migration, so a backup taken there copies a folder that has already been
    // swept.
    removeLeftovers(paths, clock.now(), once.get());
    auto folder = MigratedFolder::migrate(paths, domains, read, clock.now());
    return FileStorage(folder, std::move(trace), parsed, std::move(once));
}

std::unique_ptr<NameStore> FileStorage::names() noexcept {
    return std::make_unique<NamesFile>(paths_.names());
}

// This store and the other ledger stores hold the same `ledger_`. A save through one changes only
// its part of the shared state, so the whole-file write that follows carries the current parts of
// the others too.
std::unique_ptr<ProjectStore> FileStorage::projects() noexcept {
    return std::make_unique<ProjectsInLedger>(ledger_);
}

std::unique_ptr<SessionsStateStore> FileStorage::sessionsState() noexcept {
    return std::make_unique<SessionsInLedger>(ledger_);
}

std::unique_ptr<ClosedStateStore> FileStorage::closedState() noexcept {
    return std::make_unique<ClosedInLedger>(ledger_);
}

std::unique_ptr<PlacesStateStore> FileStorage::placesState() noexcept {
    return std::make_unique<PlacesInLedger>(ledger_);
}

std::unique_ptr<WindowSettingsStore> FileStorage::window() noexcept {
    return std::make_unique<WindowSettingsFile>(paths_.windowState());
}

std::unique_ptr<VaultStateStore> FileStorage::vaultState() noexcept {
    return std::make_unique<VaultFile>(paths_.vaultState());
}

// With `Listings::once` this source and the history source get the same listing object; otherwise
// `once_` is null and each lists its folder itself.
std::unique_ptr<SessionSource> FileStorage::live() noexcept {
    return std::make_unique<SessionFiles>(paths_, *parsed_, once_);
}

std::unique_ptr<HistorySource> FileStorage::history() noexcept {
    return std::make_unique<HistoryFiles>(paths_, *parsed_, once_);
}

std::unique_ptr<TranscriptArchive> FileStorage::transcripts() noexcept {
    return std::make_unique<LocalArchive>(paths_.vault());
}

std::unique_ptr<AgentTranscripts> FileStorage::agents() noexcept {
    return std::make_unique<AgentTranscriptFiles>(paths_.claudeProjects(), paths_.codexSessions());
}

std::unique_ptr<ForeverShelf> FileStorage::forever() noexcept {
    return std::make_unique<KeptFolder>(paths_.kept());
}

namespace {
// Creates the folder before giving its path, so asking for one of the three folders below touches
// the disk, while `logPage` only names its file.
fs::path made(fs::path folder) {
    files::makeFolders(folder);
    return folder;
}
}  // namespace

fs::path FileStorage::keptFolder() noexcept {
    return made(paths_.kept());
}
fs::path FileStorage::liveFolder() noexcept {
    return made(paths_.sessions());
}
fs::path FileStorage::historyFolder() noexcept {
    return made(paths_.history());
}
fs::path FileStorage::logPage() const noexcept {
    return paths_.logPage();
}

FileNames FileStorage::fileNames() const noexcept {
    try {
        return fileNamesIn(paths_);
    } catch (...) {
        // The method is noexcept, so an exception must end here. The empty answer is the same one
        // that two empty folders give.
        BC_ESCAPED();
        return {};
    }
}

void FileStorage::heartbeat(std::string_view text) noexcept {
    try {
        writeHeartbeat(paths_.heartbeat(), text);
    } catch (...) {
        BC_ESCAPED();
    }
}

void FileStorage::appendTrace(std::string_view line) noexcept {
    try {
        // Each factory passes a trace file to the constructor, so there is no null check here.
        trace_->append(line);
    } catch (...) {
        BC_ESCAPED();
    }
}

}  // namespace brindlecove
