#pragma once

// What reaches outside the session features: the session-log page, its background summary
// pass, and the folder of kept transcripts. The clock's `SummarizeTick` starts the summary.

#include <string_view>
#include <tuple>

#include "Core/CatalogueRecord.h"
#include "Core/Results.h"
#include "Core/Subsystem.h"

namespace brindlecove {

class Integrations {
public:
    virtual ~Integrations() = default;

    // Builds the session-log page and opens it, or offers to install the tools it needs.
    virtual void openLog() noexcept = 0;
    // Runs the session-log script's summary pass in the background when the tools are installed.
    virtual void summarize() noexcept = 0;
    virtual void showKeptTranscripts() noexcept = 0;
};

struct OpenLog {
    static constexpr std::string_view kTraceName = "OpenLog";
    using Target = Integrations;
    static constexpr auto fields() { return std::tuple<>{}; }
    StepResult run(Integrations& integrations) const noexcept;
    BC_RECORD(OpenLog)
};

struct SummarizeSessions {
    static constexpr std::string_view kTraceName = "SummarizeSessions";
    using Target = Integrations;
    static constexpr auto fields() { return std::tuple<>{}; }
    StepResult run(Integrations& integrations) const noexcept;
    BC_RECORD(SummarizeSessions)
};

struct ShowKeptFolder {
    static constexpr std::string_view kTraceName = "ShowKeptFolder";
    using Target = Integrations;
    static constexpr auto fields() { return std::tuple<>{}; }
    StepResult run(Integrations& integrations) const noexcept;
    BC_RECORD(ShowKeptFolder)
};

// Sent at launch and then every ten minutes.
struct SummarizeTick {
    static constexpr std::string_view kTraceName = "SummarizeTick";
    using Source = From::Clock;
    static constexpr auto fields() { return std::tuple<>{}; }
    BC_RECORD(SummarizeTick)
};

}  // namespace brindlecove
