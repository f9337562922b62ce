#include "IntegrationsSubsystem/LocalIntegrations.h"

#include <utility>

#include "FileAdapter/FileOps.h"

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
    if (!showKept_) return;
    try {
        showKept_();
    } catch (...) {
        // Nothing is reported: the folder is simply not shown.
    }
}

LocalIntegrations::ShowKept LocalIntegrations::showingFolder(std::filesystem::path folder,
                                                             PageOpener& opener) {
    return [folder = std::move(folder), &opener] {
        files::makeFolders(folder);
        opener.open(folder.string());
    };
}

}  // namespace brindlecove
