/*
 * Moves transcripts into and out of the vault's copy folder, finding each copy by its session id
 * through CopyFolder. When the lookup gives no copy, `retrieve` answers false and `remove` does
 * nothing.
 */
#include "ArchiveSubsystem/LocalArchive.h"

#include "FileAdapter/FileOps.h"
#include "Kernel/Escaped.h"
namespace brindlecove {

bool LocalArchive::store(const std::string& session, const std::string& source) noexcept {
    return copies_.store(session, source);
}

bool LocalArchive::retrieve(const std::string& session, const std::string& destination) noexcept {
    try {
        auto copy = copies_.copyFile(session);
        return copy && copyToNewFile(*copy, destination);
    } catch (...) {
        BC_ESCAPED();
        return false;
    }
}

void LocalArchive::remove(const std::string& session) noexcept {
    try {
        if (auto copy = copies_.copyFile(session)) files::removeEntry(*copy);
    } catch (...) {
        BC_ESCAPED();
    }
}

}  // namespace brindlecove
