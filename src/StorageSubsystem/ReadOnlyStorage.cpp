/*
 * Wraps the stores of an inner storage so that reads pass through and writes stop here. A factory
 * call asks the inner storage for a store, moves it into a new wrapper and gives the wrapper to
 * the caller, who then owns both. The wrappers hold no state but that inner store, so whatever is
 * remembered between reads is remembered there. The transcript archive differs: it is not asked of
 * the inner storage at all, and its replacement refuses every copy.
 */
#include "StorageSubsystem/ReadOnlyStorage.h"

namespace brindlecove {

namespace {

// A store on one of the state ports whose saves go nowhere.
template <class Port, class T>
class Unsaved final : public Port {
public:
    // The inner store must not be null: load uses it unchecked.
    explicit Unsaved(std::unique_ptr<Port> inner) : inner_(std::move(inner)) {}
    T load() noexcept override { return inner_->load(); }
    // The caller is not told that the save was dropped; a later load still answers with the inner
    // store's value.
    void save(const T&) noexcept override {}

private:
    std::unique_ptr<Port> inner_;
};

// T comes first so that a caller names only the value type and Port is deduced: unsaved<NameMap>
// given a NameStore pointer makes an Unsaved<NameStore, NameMap>.
template <class T, class Port>
std::unique_ptr<Port> unsaved(std::unique_ptr<Port> inner) {
    return std::make_unique<Unsaved<Port, T>>(std::move(inner));
}

class ReadOnlySessions final : public SessionSource {
public:
    explicit ReadOnlySessions(std::unique_ptr<SessionSource> inner) : inner_(std::move(inner)) {}
    std::vector<Session> list() noexcept override { return inner_->list(); }
    SessionListing listing() noexcept override { return inner_->listing(); }
    SessionListing relisting() noexcept override { return inner_->relisting(); }
    // The same answer SessionFiles gives when the file was overtaken by another write, so the
    // caller gets no record claiming a state that was not written.
    std::optional<Session> settle(const std::string&, double, const std::string&,
                                  const std::optional<SessionStamp>&) noexcept override {
        return std::nullopt;
    }
    // Archiving writes a history copy and then moves the live file aside; both halves are dropped
    // together, so the session stays live.
    void archive(const std::string&, double) noexcept override {}
    void discard(const std::string&) noexcept override {}
    std::vector<Ending> endings(const std::vector<std::string>& ids) noexcept override {
        return inner_->endings(ids);
    }
    // The inner store's own list, not a copy: SessionFiles replaces it at its next listing, so it
    // is to be read before then.
    const std::vector<std::string>* listedNames() const noexcept override { return inner_->listedNames(); }

private:
    std::unique_ptr<SessionSource> inner_;
};

class ReadOnlyHistory final : public HistorySource {
public:
    explicit ReadOnlyHistory(std::unique_ptr<HistorySource> inner) : inner_(std::move(inner)) {}
    std::vector<Ended> list() noexcept override { return inner_->list(); }
    HistoryListing listing() noexcept override { return inner_->listing(); }
    // Reads files but still advances the inner store's memory: HistoryFiles tells only what
    // changed since its last call, unless `afresh` makes it start over.
    HistoryChanges changes(bool afresh) noexcept override { return inner_->changes(afresh); }
    void remove(const std::string&) noexcept override {}
    const std::vector<std::string>* listedNames() const noexcept override { return inner_->listedNames(); }

private:
    std::unique_ptr<HistorySource> inner_;
};

// Needs no inner archive, since no member has anything to pass on; false tells the caller that no
// copy was made.
class NoCopies final : public TranscriptArchive {
public:
    bool store(const std::string&, const std::string&) noexcept override { return false; }
    bool retrieve(const std::string&, const std::string&) noexcept override { return false; }
    void remove(const std::string&) noexcept override {}
};

class ReadOnlyTranscripts final : public AgentTranscripts {
public:
    explicit ReadOnlyTranscripts(std::unique_ptr<AgentTranscripts> inner) : inner_(std::move(inner)) {}
    std::optional<std::string> locate(const std::string& session, Agent agent) const noexcept override {
        return inner_->locate(session, agent);
    }
    std::optional<double> modified(const std::string& path) const noexcept override {
        return inner_->modified(path);
    }
    void freshen(const std::string&) const noexcept override {}

private:
    std::unique_ptr<AgentTranscripts> inner_;
};

class ReadOnlyShelf final : public ForeverShelf {
public:
    explicit ReadOnlyShelf(std::unique_ptr<ForeverShelf> inner) : inner_(std::move(inner)) {}
    std::vector<ForeverEntry> load() noexcept override { return inner_->load(); }
    void save(const std::vector<ForeverEntry>&) noexcept override {}
    // Unlike save, this can report that nothing was stored.
    bool store(const std::string&, const std::string&) noexcept override { return false; }
    std::string file(const std::string& session) const noexcept override { return inner_->file(session); }

private:
    std::unique_ptr<ForeverShelf> inner_;
};

}  // namespace

std::unique_ptr<NameStore> ReadOnlyStorage::names() noexcept {
    return unsaved<NameMap>(inner_->names());
}
std::unique_ptr<ProjectStore> ReadOnlyStorage::projects() noexcept {
    return unsaved<ProjectList>(inner_->projects());
}
std::unique_ptr<SessionsStateStore> ReadOnlyStorage::sessionsState() noexcept {
    return unsaved<SessionsState>(inner_->sessionsState());
}
std::unique_ptr<ClosedStateStore> ReadOnlyStorage::closedState() noexcept {
    return unsaved<ClosedState>(inner_->closedState());
}
std::unique_ptr<PlacesStateStore> ReadOnlyStorage::placesState() noexcept {
    return unsaved<PlacesState>(inner_->placesState());
}
std::unique_ptr<WindowSettingsStore> ReadOnlyStorage::window() noexcept {
    return unsaved<WindowSettings>(inner_->window());
}
std::unique_ptr<VaultStateStore> ReadOnlyStorage::vaultState() noexcept {
    return unsaved<VaultState>(inner_->vaultState());
}
std::unique_ptr<SessionSource> ReadOnlyStorage::live() noexcept {
    return std::make_unique<ReadOnlySessions>(inner_->live());
}
std::unique_ptr<HistorySource> ReadOnlyStorage::history() noexcept {
    return std::make_unique<ReadOnlyHistory>(inner_->history());
}
// Leaves inner_->transcripts() uncalled, so the inner archive is not even constructed on behalf of
// this storage.
std::unique_ptr<TranscriptArchive> ReadOnlyStorage::transcripts() noexcept {
    return std::make_unique<NoCopies>();
}
std::unique_ptr<AgentTranscripts> ReadOnlyStorage::agents() noexcept {
    return std::make_unique<ReadOnlyTranscripts>(inner_->agents());
}
std::unique_ptr<ForeverShelf> ReadOnlyStorage::forever() noexcept {
    return std::make_unique<ReadOnlyShelf>(inner_->forever());
}

// The three folders come from paths_ and not from inner_, so nothing the inner storage might do
// when asked for a folder happens here. This relies on paths_ naming the same data folder the
// inner stores read.
std::filesystem::path ReadOnlyStorage::keptFolder() noexcept {
    return paths_.kept();
}
std::filesystem::path ReadOnlyStorage::liveFolder() noexcept {
    return paths_.sessions();
}
std::filesystem::path ReadOnlyStorage::historyFolder() noexcept {
    return paths_.history();
}
std::filesystem::path ReadOnlyStorage::logPage() const noexcept {
    return inner_->logPage();
}

FileNames ReadOnlyStorage::fileNames() const noexcept {
    return inner_->fileNames();
}
void ReadOnlyStorage::heartbeat(std::string_view) noexcept {}
void ReadOnlyStorage::appendTrace(std::string_view) noexcept {}

}  // namespace brindlecove
