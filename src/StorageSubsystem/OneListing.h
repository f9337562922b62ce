#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FileAdapter/Paths.h"

namespace brindlecove {

// One listing of the data folder's sessions and history folders for a run that lists each of them
// once (the dump): taken before the start's tidying, which takes out of it what it removes and puts
// in what it moves back, then handed to the live and history stores, whose every listing takes the
// names from here instead of listing the folder again. The stores keep it up to date with each
// ".json" file they write, remove or move aside. Main thread only.
class OneListing {
public:
    // Lists both folders; one that cannot be listed has no names here, and its store lists it itself.
    static std::shared_ptr<OneListing> of(const Paths& paths);

    // Every name in `folder` (sorted by bytes), kept up to date (only the ".json" ones once the start
    // has tidied); none for a folder that is neither of the two or could not be listed. Valid until
    // the next call.
    std::vector<std::string>* names(const std::filesystem::path& folder) const noexcept;
    // The start's tidying is done: from here on only the ".json" names are kept.
    void tidied();
    // An entry of that name now stands in `folder` / is gone from it.
    void added(const std::filesystem::path& folder, const std::string& name);
    void removed(const std::filesystem::path& folder, const std::string& name);

private:
    struct Folder {
        std::filesystem::path path;
        std::optional<std::vector<std::string>> names;
        // Changes not yet merged into `names` (a name is in one of them at most): merged in one pass
        // when the names are next read, so a run that archives many sessions moves the list once.
        std::set<std::string> added, removed;
    };
    Folder* folder(const std::filesystem::path& path) const noexcept;
    // Changed by `names` too, which merges what was added and removed since.
    mutable Folder sessions_, history_;
};

}  // namespace brindlecove
