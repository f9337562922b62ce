/*
 * Filters groups down to those a place should list, and gathers folders already in use. Both work
 * only from what they are given and change nothing; the id-list form of `active` wraps its ids in
 * a set and hands over to the predicate form, which holds the rule.
 */
#include "ScreensModel/Grouping.h"

#include <algorithm>
#include <unordered_set>

namespace brindlecove::Grouping {

std::vector<ProjectRecord> active(const std::vector<ProjectRecord>& projects,
                                  const std::vector<std::string>& present, const PlaceID& in) {
    const std::unordered_set<std::string> here(present.begin(), present.end());
    return active(projects, [&](const std::string& id) { return here.count(id) > 0; }, in);
}

std::vector<ProjectRecord> active(const std::vector<ProjectRecord>& projects,
                                  const std::function<bool(const std::string&)>& present, const PlaceID& in) {
    std::vector<ProjectRecord> kept;
    for (const auto& p : projects) {
        const bool empty = p.sessions.empty() && in != PlaceID::desk;
        const bool pinned = std::find(p.places.begin(), p.places.end(), in) != p.places.end();
        const bool member = std::any_of(p.sessions.begin(), p.sessions.end(), present);
        if (empty || pinned || member) kept.push_back(p);
    }
    return kept;
}

std::vector<std::string> recentFolders(const Snapshot& snapshot) {
    std::vector<std::string> folders;
    std::unordered_set<std::string> seen;
    auto take = [&](const std::vector<std::string>& ids) {
        for (const auto& id : ids) {
            // Checked before each id, so once the rows have supplied eight folders the history
            // adds nothing. Ids without a record or folder, and repeated folders, don't use up the
            // limit.
            if (folders.size() == recentLimit) return;
            const SessionRecord* record = snapshot[id];
            if (!record || !record->cwd) continue;
            if (seen.insert(*record->cwd).second) folders.push_back(*record->cwd);
        }
    };
    take(snapshot.order());
    take(snapshot.history());
    return folders;
}

}  // namespace brindlecove::Grouping
