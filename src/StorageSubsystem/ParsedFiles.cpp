/*
 * Counts cache entries under the map's lock, failed parses included.
 */
#include "StorageSubsystem/ParsedFiles.h"

namespace brindlecove {

std::size_t ParsedFiles::size() const {
    std::lock_guard<std::mutex> guard(lock_);
    return cache_.size();
}

}  // namespace brindlecove
