#pragma once

// The engine's integrations target: the session log and the folder of kept
// transcripts, each forwarded as it is.

#include <functional>

#include "Core/Integrations.h"
#include "SessionLogFeature/SessionLog.h"

namespace brindlecove {

class LocalIntegrations final : public Integrations {
public:
    using ShowKept = std::function<void()>;

    // `log` must outlive the integrations.
    LocalIntegrations(SessionLog& log, ShowKept showKept);

    void openLog() noexcept override;
    void summarize() noexcept override;
    void showKeptTranscripts() noexcept override;

private:
    SessionLog& log_;
    ShowKept showKept_;
};

}  // namespace brindlecove
