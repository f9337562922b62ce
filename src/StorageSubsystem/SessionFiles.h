#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Kernel/Json.h"
#include "SessionsFeature/SessionsPorts.h"
#include "StorageSubsystem/ParsedFiles.h"
#include "StorageSubsystem/Paths.h"

namespace brindlecove {

// The reader and writer of the hook's session files: sessions/<id>.json while a
// session lives, history/<id>.json once it ended. An id that is not a plain
// file name has no file: it reads as missing and nothing is written or removed.
class SessionFiles final : public SessionSource {
public:
    explicit SessionFiles(Paths paths, ParsedFiles& cache = ParsedFiles::shared())
        : paths_(std::move(paths)), cache_(&cache) {}

    // Live files are read afresh on every call.
    std::vector<Session> list() noexcept override;
    std::optional<Session> settle(const std::string& id, double now, const std::string& state) noexcept override;
    void archive(const std::string& id, double now) noexcept override;
    void discard(const std::string& id) noexcept override;
    std::vector<Ending> endings(const std::vector<std::string>& ids) noexcept override;

    // Removes history/<id>.json.
    void deleteEnded(const std::string& id) noexcept;

    // The names ending in ".json" of a folder, in listing order; none when it cannot be listed.
    static std::vector<std::string> jsonNames(const std::filesystem::path& folder);

    // The parse kind of a history file as a generic JSON object.
    static const ParseKind<Json>& objectKind();

private:
    std::optional<std::filesystem::path> live(const std::string& id) const;
    std::optional<std::filesystem::path> ended(const std::string& id) const;

    Paths paths_;
    ParsedFiles* cache_;
};

}  // namespace brindlecove
