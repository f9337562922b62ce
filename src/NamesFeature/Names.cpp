/*
 * Answers name lookups from a map held in memory, which rename replaces as a whole and writes back
 * to the store.
 */
#include "NamesFeature/Names.h"

#include "NamesFeature/NamesRules.h"

namespace brindlecove {

Names::Names(NameStore& store) : store_(store), all_(store.load()) {}

// The pointer leads into the current map, so it must not be kept across a rename.
const std::string* Names::nameOf(const std::string& id) const {
    auto it = all_.find(id);
    return it == all_.end() ? nullptr : &it->second;
}

std::optional<std::string> Names::name(const std::string& id) const {
    auto it = all_.find(id);
    if (it == all_.end()) return std::nullopt;
    return it->second;
}

void Names::rename(const std::string& id, const std::string& name) {
    NameMap next = NamesRules::applying(all_, id, name);
    willChange();
    all_ = std::move(next);
    store_.save(all_);
}

}  // namespace brindlecove
