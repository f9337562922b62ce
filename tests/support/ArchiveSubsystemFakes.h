#pragma once

// A temporary home folder with the agents' transcript folders and a data
// folder beside it, realistic small transcripts, a clock the test sets, and
// counting stand-ins at the archive's ports.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "ArchiveSubsystem/AgentTranscriptFiles.h"
#include "ArchiveSubsystem/ArchivePorts.h"
#include "ArchiveSubsystem/LocalArchive.h"
#include "ArchiveSubsystem/VaultFile.h"
#include "FileAdapter/Paths.h"
#include "Kernel/Clock.h"
#include "StorageSubsystem/StorageTestFolder.h"

namespace brindlecove::testing {

// Reads as `t`; counts the reads.
class ArchiveClock final : public Clock {
public:
    explicit ArchiveClock(double t = 1714564800.25) : t(t) {}
    double now() const override {
        ++reads;
        return t;
    }
    double t;
    mutable int reads = 0;
};

class ArchiveHome {
public:
    ArchiveHome() : paths_(scratch_ / "data", scratch_ / "home") {
        std::error_code ec;
        std::filesystem::create_directories(scratch_ / "home", ec);
        std::filesystem::create_directories(scratch_ / "data", ec);
    }
    ~ArchiveHome() {
        // Folders a test made unreadable must be removable again.
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(scratch_.path(), ec);
             !ec && it != std::filesystem::end(it); it.increment(ec))
            if (it->is_directory(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, ec);
    }

    const Paths& paths() const noexcept { return paths_; }
    std::filesystem::path home() const { return scratch_ / "home"; }
    std::filesystem::path data() const { return scratch_ / "data"; }
    AgentTranscriptFiles agents() const { return {paths_.claudeProjects(), paths_.codexSessions()}; }

    // Writes a file (and its folders), answers its path.
    std::filesystem::path write(const std::filesystem::path& file, const std::string& bytes) const {
        return scratch_.write(file.string(), bytes);
    }
    static std::optional<std::string> read(const std::filesystem::path& file) {
        return StorageTestFolder::read(file);
    }
    static unsigned mode(const std::filesystem::path& p) { return StorageTestFolder::mode(p); }

    // Sets a file's modification time (seconds since 1970).
    static void setModified(const std::filesystem::path& p, double t) {
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(t);
        times[1].tv_nsec = static_cast<long>((t - static_cast<double>(times[1].tv_sec)) * 1e9);
        ::utimensat(AT_FDCWD, p.c_str(), times, 0);
    }

    // When the fixtures' transcripts were last written: before the test clock's start.
    static constexpr double kWrittenAt = 1714560000;
    static std::filesystem::path written(const std::filesystem::path& file) {
        setModified(file, kWrittenAt);
        return file;
    }

    // A Claude Code transcript of a short exchange, in projects/<slug of cwd>/<id>.jsonl.
    std::filesystem::path claudeTranscript(const std::string& id, const std::string& cwd = "/src/app") const {
        std::string slug;
        for (char c : cwd) slug.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '-');
        return written(write(paths_.claudeProjects() / slug / (id + ".jsonl"), claudeLines(id, cwd)));
    }

    static std::string claudeLines(const std::string& id, const std::string& cwd) {
        return R"({"parentUuid":null,"isSidechain":false,"type":"user","message":{"role":"user","content":"Rename the config loader"},"uuid":"6f1c2a90-1b1e-4c55-9f0a-1d2e3f405162","timestamp":"2025-11-29T15:18:16.513Z","sessionId":")" +
               id + R"(","cwd":")" + cwd + R"(","version":"2.0.14"})" + "\n" +
               R"({"parentUuid":"6f1c2a90-1b1e-4c55-9f0a-1d2e3f405162","isSidechain":false,"type":"assistant","message":{"id":"msg_01","role":"assistant","content":[{"type":"text","text":"Renamed it to `loadSettings`."}]},"uuid":"7a2d3b01-2c2f-4d66-8a1b-2e3f40516273","timestamp":"2025-11-29T15:18:21.002Z","sessionId":")" +
               id + R"(","cwd":")" + cwd + R"(","version":"2.0.14"})" + "\n";
    }

    // A Codex rollout in sessions/YYYY/MM/DD/rollout-<date>-<id>.jsonl.
    std::filesystem::path codexRollout(const std::string& id, const std::string& day = "2025/11/29") const {
        std::string date = day.substr(0, 4) + "-" + day.substr(5, 2) + "-" + day.substr(8, 2);
        std::string lines =
            R"({"timestamp":")" + date + R"(T15:18:16.513Z","type":"session_meta","payload":{"id":")" + id +
            R"(","cwd":"/src/app","originator":"codex_cli_rs","cli_version":"0.63.0"}})" + "\n" +
            R"({"timestamp":")" + date +
            R"(T15:18:17.100Z","type":"response_item","payload":{"type":"message","role":"user","content":[{"type":"input_text","text":"Add a test for the parser"}]}})" +
            "\n" + R"({"timestamp":")" + date +
            R"(T15:18:30.900Z","type":"response_item","payload":{"type":"message","role":"assistant","content":[{"type":"output_text","text":"Added parser_test.rs."}]}})" +
            "\n";
        return written(
            write(paths_.codexSessions() / day / ("rollout-" + date + "T15-18-16-" + id + ".jsonl"), lines));
    }

private:
    StorageTestFolder scratch_;
    Paths paths_;
};

// The real transcript files, counting the searches.
class CountingTranscripts final : public AgentTranscripts {
public:
    explicit CountingTranscripts(AgentTranscriptFiles files) : files_(std::move(files)) {}
    std::optional<std::string> locate(const std::string& session, Agent agent) const noexcept override {
        located.push_back({session, agent});
        return files_.locate(session, agent);
    }
    std::optional<double> modified(const std::string& path) const noexcept override {
        return files_.modified(path);
    }
    void freshen(const std::string& path) const noexcept override { files_.freshen(path); }

    mutable std::vector<std::pair<std::string, Agent>> located;

private:
    AgentTranscriptFiles files_;
};

// A store port that wraps a real one and counts the saves.
template <class Port, class T, class Real>
class CountingStore final : public Port {
public:
    template <class... Args>
    explicit CountingStore(Args&&... args) : real(std::forward<Args>(args)...) {}
    T load() noexcept override { return real.load(); }
    void save(const T& value) noexcept override {
        ++saves;
        real.save(value);
    }
    Real real;
    int saves = 0;
};

using CountingVaultFile = CountingStore<VaultStateStore, VaultState, VaultFile>;

// What a vault is built over: a temporary home and data folder, the real
// transcript files (counted), the vault's file (counted), its copy folder and a clock.
struct VaultPieces {
    ArchiveHome home;
    CountingVaultFile vaultFile{home.paths().vaultState()};
    CountingTranscripts transcripts{home.agents()};
    LocalArchive archive{home.paths().vault()};
    ArchiveClock clock;
};

}  // namespace brindlecove::testing
