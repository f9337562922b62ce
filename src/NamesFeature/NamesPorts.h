#pragma once

#include <map>
#include <string>

namespace brindlecove {

// Session id -> custom name.
using NameMap = std::map<std::string, std::string>;

// Where the custom names are kept (the storage implements it with names.json).
class NameStore {
public:
    virtual ~NameStore() = default;
    // The stored names; an empty map when nothing is stored.
    virtual NameMap load() noexcept = 0;
    // Stores the whole map.
    virtual void save(const NameMap& names) noexcept = 0;
};

}  // namespace brindlecove
