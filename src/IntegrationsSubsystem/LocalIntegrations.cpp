/*
 * Passes the log calls straight to the session log and runs the stored callback for the kept
 * transcripts, letting no exception out of it.
 */
#include "IntegrationsSubsystem/LocalIntegrations.h"
#include <utility>

#include "Kernel/Escaped.h"

namespace brindlecove {

LocalIntegrations::LocalIntegrations(SessionLog& log, ShowKept showKept)
    : log_(log), showKept_(std::move(showKept)) {}

void LocalIntegrations::openLog() noexcept {
    log_.open();
}

void LocalIntegrations::summarize() noexcept {
    log_.summarize();
}

void LocalIntegrations::showKeptTranscripts() noexcept {
    // Calling an empty std::function would throw, so an unset callback does nothing.
    if (!showKept_) return;
    try {
        showKept_();
    } catch (...) {
        BC_ESCAPED();
        // Nothing is reported: the folder is simply not shown.
    }
}

}  // namespace brindlecove
