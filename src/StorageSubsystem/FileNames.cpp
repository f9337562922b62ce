/*
 * Lists the JSON names of the session and history folders, sorting each list so that two results
 * compare equal whenever the folders hold the same names.
 */
#include "StorageSubsystem/FileNames.h"

#include <algorithm>

#include "StorageSubsystem/SessionFiles.h"

namespace brindlecove {

namespace {
std::vector<std::string> sortedJsonNames(const std::filesystem::path& folder) {
    std::vector<std::string> names = SessionFiles::jsonNames(folder);
    std::sort(names.begin(), names.end());
    return names;
}
}  // namespace

FileNames fileNamesIn(const Paths& paths) {
    return {sortedJsonNames(paths.sessions()), sortedJsonNames(paths.history())};
}

}  // namespace brindlecove
