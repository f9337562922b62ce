#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "ArchiveSubsystem/ArchivePorts.h"
#include "ClosedFeature/ClosedPorts.h"
#include "NamesFeature/NamesPorts.h"
#include "PlacesFeature/PlacesPorts.h"
#include "ProjectsFeature/ProjectsPorts.h"
#include "SessionsFeature/SessionsPorts.h"
#include "StorageSubsystem/FileNames.h"
#include "WindowFeature/WindowSettings.h"

namespace brindlecove {

// The one way into the data folder: each feature's store and folders, the
// listing for a dump, the heartbeat and the trace. Every store getter builds a
// new store and hands it over; the four ledger stores share one in-memory
// ledger. An implementation hands out ledger stores only once its data folder
// has been migrated (see `FileStorage::migrate`). Nothing here reports an
// error: a folder that cannot be created is still returned, one that cannot be
// listed lists as empty.
class Storage {
public:
    virtual ~Storage() = default;

    virtual std::unique_ptr<NameStore> names() noexcept = 0;
    virtual std::unique_ptr<ProjectStore> projects() noexcept = 0;
    virtual std::unique_ptr<SessionsStateStore> sessionsState() noexcept = 0;
    virtual std::unique_ptr<ClosedStateStore> closedState() noexcept = 0;
    virtual std::unique_ptr<PlacesStateStore> placesState() noexcept = 0;
    virtual std::unique_ptr<WindowSettingsStore> window() noexcept = 0;
    virtual std::unique_ptr<VaultStateStore> vaultState() noexcept = 0;
    virtual std::unique_ptr<SessionSource> live() noexcept = 0;
    virtual std::unique_ptr<HistorySource> history() noexcept = 0;
    virtual std::unique_ptr<TranscriptArchive> transcripts() noexcept = 0;
    virtual std::unique_ptr<AgentTranscripts> agents() noexcept = 0;
    virtual std::unique_ptr<ForeverShelf> forever() noexcept = 0;

    // The kept-forever, live and history folders, each created first.
    virtual std::filesystem::path keptFolder() noexcept = 0;
    virtual std::filesystem::path liveFolder() noexcept = 0;
    virtual std::filesystem::path historyFolder() noexcept = 0;
    // Where the session-log page is written; nothing is created.
    virtual std::filesystem::path logPage() const noexcept = 0;

    // The ".json" names of the live and the history folder, each sorted; nothing is created.
    virtual FileNames fileNames() const noexcept = 0;
    // Replaces the heartbeat file's content with `text`.
    virtual void heartbeat(std::string_view text) noexcept = 0;
    // Appends one line to this month's trace file.
    virtual void appendTrace(std::string_view line) noexcept = 0;
};

}  // namespace brindlecove
