#pragma once

// The transcript archive as the engine reaches it: the vault that holds copies of transcripts
// while sessions sit in places that keep them, and the kept-forever shelf. One step per
// operation; none reports the archive's success back (a failed keep is remembered by the
// archive itself).

#include <string>
#include <string_view>
#include <tuple>

#include "Core/CatalogueRecord.h"
#include "Core/Results.h"

namespace brindlecove {

class Archive {
public:
    virtual ~Archive() = default;

    // Whether the transcript could be kept.
    virtual bool keep(const std::string& session) noexcept = 0;
    virtual void restore(const std::string& session) noexcept = 0;
    virtual void release(const std::string& session) noexcept = 0;
    virtual void releaseLater(const std::string& session) noexcept = 0;
    virtual void cancelRelease(const std::string& session) noexcept = 0;
    virtual void refresh() noexcept = 0;
    virtual void keepForever(const std::string& session, bool deleting) noexcept = 0;
};

struct KeepTranscript {
    static constexpr std::string_view kTraceName = "KeepTranscript";
    using Target = Archive;
    std::string session;
    static constexpr auto fields() { return std::tuple{field("session", &KeepTranscript::session)}; }
    StepResult run(Archive& archive) const noexcept;
    BC_RECORD(KeepTranscript)
};

struct RestoreTranscript {
    static constexpr std::string_view kTraceName = "RestoreTranscript";
    using Target = Archive;
    std::string session;
    static constexpr auto fields() { return std::tuple{field("session", &RestoreTranscript::session)}; }
    StepResult run(Archive& archive) const noexcept;
    BC_RECORD(RestoreTranscript)
};

struct ReleaseTranscript {
    static constexpr std::string_view kTraceName = "ReleaseTranscript";
    using Target = Archive;
    std::string session;
    static constexpr auto fields() { return std::tuple{field("session", &ReleaseTranscript::session)}; }
    StepResult run(Archive& archive) const noexcept;
    BC_RECORD(ReleaseTranscript)
};

struct ReleaseTranscriptLater {
    static constexpr std::string_view kTraceName = "ReleaseTranscriptLater";
    using Target = Archive;
    std::string session;
    static constexpr auto fields() { return std::tuple{field("session", &ReleaseTranscriptLater::session)}; }
    StepResult run(Archive& archive) const noexcept;
    BC_RECORD(ReleaseTranscriptLater)
};

struct CancelRelease {
    static constexpr std::string_view kTraceName = "CancelRelease";
    using Target = Archive;
    std::string session;
    static constexpr auto fields() { return std::tuple{field("session", &CancelRelease::session)}; }
    StepResult run(Archive& archive) const noexcept;
    BC_RECORD(CancelRelease)
};

struct RefreshTranscripts {
    static constexpr std::string_view kTraceName = "RefreshTranscripts";
    using Target = Archive;
    static constexpr auto fields() { return std::tuple<>{}; }
    StepResult run(Archive& archive) const noexcept;
    BC_RECORD(RefreshTranscripts)
};

// `deleting` has no default: the caller always says whether the session is being deleted.
struct KeepForever {
    static constexpr std::string_view kTraceName = "KeepForever";
    using Target = Archive;
    std::string session;
    bool deleting = false;
    static constexpr auto fields() {
        return std::tuple{field("session", &KeepForever::session), field("deleting", &KeepForever::deleting)};
    }
    StepResult run(Archive& archive) const noexcept;
    BC_RECORD(KeepForever)
};

}  // namespace brindlecove
