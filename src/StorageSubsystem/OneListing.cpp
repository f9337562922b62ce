/*
 * Keeps the names in the sessions and history folders, listed once, in step with later changes.
 * `added` and `removed` only note a name; the next `names` call folds all noted changes into the
 * list in one pass.
 */
#include "StorageSubsystem/OneListing.h"

#include <algorithm>
#include <iterator>

#include "FileAdapter/FileOps.h"

namespace brindlecove {

std::shared_ptr<OneListing> OneListing::of(const Paths& paths) {
    auto out = std::make_shared<OneListing>();
    out->sessions_ = Folder{paths.sessions(), files::listFolder(paths.sessions()), {}, {}};
    out->history_ = Folder{paths.history(), files::listFolder(paths.history()), {}, {}};
    return out;
}

OneListing::Folder* OneListing::folder(const std::filesystem::path& path) const noexcept {
    // A folder that has no list matches nothing: `names` then gives null and changes to it are not
    // noted.
    for (Folder* f : {&sessions_, &history_})
        if (f->names && f->path == path) return f;
    return nullptr;
}

std::vector<std::string>* OneListing::names(const std::filesystem::path& path) const noexcept {
    Folder* f = folder(path);
    if (!f) return nullptr;
    if (!f->added.empty() || !f->removed.empty()) {
        std::vector<std::string>& list = *f->names;
        // Added names are erased too, so one already listed does not appear twice. With [a, b, d],
        // added {b, c} and removed {a}, this leaves [d], and the merge gives [b, c, d]. The merge
        // needs both sides sorted; erasing keeps the list's order.
        std::erase_if(list, [&](const std::string& n) { return f->removed.count(n) || f->added.count(n); });
        std::vector<std::string> merged;
        merged.reserve(list.size() + f->added.size());
        std::merge(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()), f->added.begin(),
                   f->added.end(), std::back_inserter(merged));
        list = std::move(merged);
        f->added.clear();
        f->removed.clear();
    }
    return &*f->names;
}

void OneListing::tidied() {
    for (Folder* f : {&sessions_, &history_})
        if (f->names) {
            std::erase_if(*f->names, [](const std::string& n) { return !files::isJsonName(n); });
            f->names->shrink_to_fit();  // held for the whole run
        }
}

void OneListing::added(const std::filesystem::path& path, const std::string& name) {
    if (Folder* f = folder(path)) {
        // A name is in at most one of the two sets, so the latest call decides.
        f->removed.erase(name);
        f->added.insert(name);
    }
}

void OneListing::removed(const std::filesystem::path& path, const std::string& name) {
    if (Folder* f = folder(path)) {
        f->added.erase(name);
        f->removed.insert(name);
    }
}

}  // namespace brindlecove
