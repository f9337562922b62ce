/*
 * Indexes the flow table twice, by trigger type and by trace name, once the constructor has found
 * no name repeated. Both indexes hold positions in the line vector, not pointers, and a lookup
 * turns the position into a pointer to the registry's own line. Such a pointer is good only while
 * that registry lives.
 */
#include "Core/FlowRegistry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace brindlecove {

FlowRegistry::FlowRegistry(std::vector<On> lines) : lines_(std::move(lines)) {
    auto repeated = duplicates(lines_);
    if (!repeated.empty()) {
        std::string names;
        for (const auto& n : repeated) names += (names.empty() ? "" : ", ") + n;
        std::fprintf(stderr, "brindlecove: the flow table names a trigger twice: %s\n", names.c_str());
        std::abort();
    }
    byKey_.reserve(lines_.size());
    byName_.reserve(lines_.size());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        byKey_.emplace(lines_[i].key, i);
        byName_.emplace(lines_[i].name, i);
    }
}

std::vector<std::string> FlowRegistry::duplicates(const std::vector<On>& lines) {
    // The keys are views into the lines' names, so repeats are copied out as strings; the map's
    // order makes the result ascending.
    std::map<std::string_view, int> counts;
    for (const auto& line : lines) ++counts[line.name];
    std::vector<std::string> out;
    for (const auto& [name, count] : counts)
        if (count > 1) out.emplace_back(name);
    return out;
}

const On* FlowRegistry::line(const AnyTrigger& trigger) const noexcept {
    if (!trigger) return nullptr;
    auto it = byKey_.find(trigger.type());
    return it == byKey_.end() ? nullptr : &lines_[it->second];
}

const On* FlowRegistry::lineNamed(std::string_view name) const noexcept {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &lines_[it->second];
}

}  // namespace brindlecove
