#include "StorageSubsystem/ParsedFiles.h"

namespace brindlecove {

ParsedFiles& ParsedFiles::shared() {
    static ParsedFiles files;
    return files;
}

std::size_t ParsedFiles::size() const {
    std::lock_guard<std::mutex> guard(lock_);
    return cache_.size();
}

}  // namespace brindlecove
