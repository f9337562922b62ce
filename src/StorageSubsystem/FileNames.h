#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "FileAdapter/Paths.h"

namespace brindlecove {

// The ".json" names of the live and the history folder, each sorted by bytes.
struct FileNames {
    std::vector<std::string> live;
    std::vector<std::string> history;
    bool operator==(const FileNames&) const = default;
};

// Lists both folders without creating them; a folder that cannot be listed lists as empty.
FileNames fileNamesIn(const Paths& paths);

}  // namespace brindlecove
