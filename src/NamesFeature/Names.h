#pragma once

#include <optional>
#include <string>

#include "Kernel/Signal.h"
#include "NamesFeature/NamesPorts.h"

namespace brindlecove {

// The custom session names. Loaded once from its store; every rename is
// announced, then the whole map is saved. Main thread only.
class Names {
public:
    explicit Names(NameStore& store);

    Names(const Names&) = delete;
    Names& operator=(const Names&) = delete;

    // Every custom name, by session id (published).
    const NameMap& all() const noexcept { return all_; }

    std::optional<std::string> name(const std::string& id) const;
    // The same without a copy: none when the session has no custom name.
    const std::string* nameOf(const std::string& id) const;

    // Sets (or, with an empty name, removes) a session's name; always announces and saves.
    void rename(const std::string& id, const std::string& name);

    // Announced before `all` changes.
    WillChange willChange;

private:
    NameStore& store_;
    NameMap all_;
};

}  // namespace brindlecove
