#pragma once

// The data folder as the composition root uses it: the one-time migration, then the stores
// and sources that the models are built over, the trace file, the kept-transcripts folder
// and the listing of the session folders. Every store is asked for only after `migrate()`,
// so no store can hold the state from before the migration.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ArchiveSubsystem/ArchivePorts.h"
#include "ClosedFeature/ClosedPorts.h"
#include "Core/Results.h"
#include "NamesFeature/NamesPorts.h"
#include "PlacesFeature/PlacesPorts.h"
#include "ProjectsFeature/ProjectsPorts.h"
#include "SessionsFeature/SessionsPorts.h"
#include "StorageSubsystem/FileNames.h"
#include "WindowFeature/WindowSettings.h"

namespace brindlecove {

// Each store owned by the composition root for the life of the process.
struct AppStores {
    std::unique_ptr<NameStore> names;
    std::unique_ptr<ProjectStore> projects;
    std::unique_ptr<SessionsStateStore> sessionsState;
    std::unique_ptr<ClosedStateStore> closedState;
    std::unique_ptr<PlacesStateStore> placesState;
    std::unique_ptr<WindowSettingsStore> window;
    std::unique_ptr<VaultStateStore> vaultState;
    std::unique_ptr<SessionSource> live;
    std::unique_ptr<HistorySource> history;
    std::unique_ptr<TranscriptArchive> transcripts;
    std::unique_ptr<AgentTranscripts> agents;
    std::unique_ptr<ForeverShelf> forever;
};

// Readers of the live and the history folder that share no cache with the program's own.
struct OwnReaders {
    std::shared_ptr<void> cache;  // what the readers parse through; lives as long as they do
    std::unique_ptr<SessionSource> live;
    std::unique_ptr<HistorySource> history;
};

class AppStorage {
public:
    virtual ~AppStorage() = default;

    // Brings older layouts into the current files; called once, first.
    virtual void migrate() = 0;
    // The stores over the migrated folder; called once, after `migrate()`.
    virtual AppStores stores() = 0;

    // The sorted ".json" names of the live and the history folder.
    virtual FileNames fileNames() = 0;
    // Appends one line and a line break to the month's trace file.
    virtual void appendTrace(const std::string& line) = 0;
    // The kept-transcripts folder, created when missing.
    virtual std::filesystem::path keptFolder() = 0;
    // The session-log page; nothing is created.
    virtual std::filesystem::path logPage() = 0;
    // What makes readers of the live and the history folder with a parse cache of their own, that
    // change nothing in the folder, for reading it again from scratch on another thread (the
    // making, which opens the folder's files, runs there too); none where the storage offers none.
    virtual std::function<OwnReaders()> ownReaders() { return {}; }
    // The folders whose changes the watching loop follows: the live and the history folder,
    // in that order; none where nothing is followed.
    virtual std::vector<std::filesystem::path> watchedFolders() { return {}; }
    // Replaces the heartbeat file's content with `text`; nothing where there is none.
    virtual void heartbeat(const std::string& text) { (void)text; }

    // True once a state file, a history copy or a listing failed.
    virtual bool saveFailed() { return false; }
    // Calls `told` with each state file or history copy that could not be written and
    // each folder that could not be listed (once per file until it succeeds again), on
    // the thread that failed.
    virtual void onSaveFailed(std::function<void(const Unsaved&)> told) { (void)told; }
};

}  // namespace brindlecove
