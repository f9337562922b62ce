#pragma once

#include <memory>

#include "FileAdapter/Paths.h"
#include "StorageSubsystem/Storage.h"

namespace brindlecove {

// A storage that reads through another and writes nothing: every store loads as
// the inner one does and drops its saves; the session files are listed and read
// but never settled, archived, discarded or removed; nothing is copied into the
// vault or the kept folder; no folder is created; the heartbeat and the trace
// are dropped. For a dump beside the copy that owns the data folder.
class ReadOnlyStorage final : public Storage {
public:
    // `paths`: the inner storage's data folder.
    ReadOnlyStorage(std::unique_ptr<Storage> inner, Paths paths)
        : inner_(std::move(inner)), paths_(std::move(paths)) {}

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

    // The inner storage's folders, none of them created.
    std::filesystem::path keptFolder() noexcept override;
    std::filesystem::path liveFolder() noexcept override;
    std::filesystem::path historyFolder() noexcept override;
    std::filesystem::path logPage() const noexcept override;

    FileNames fileNames() const noexcept override;
    void heartbeat(std::string_view text) noexcept override;
    void appendTrace(std::string_view line) noexcept override;

private:
    std::unique_ptr<Storage> inner_;
    Paths paths_;
};

}  // namespace brindlecove
