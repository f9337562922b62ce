#pragma once

#include <optional>
#include <string>

#include "NamesFeature/NamesPorts.h"

namespace brindlecove {

// The naming rules every feature titles its sessions with. Pure functions.
struct NamesRules {
    NamesRules() = delete;

    // The map with `id` set to `name`, or without `id` when the name is empty.
    // No trimming: a name of blanks stays a name.
    static NameMap applying(const NameMap& names, const std::string& id, const std::string& name);

    // A live session's title: a meaningful tab title, else its label, else its folder.
    static std::string liveTitle(const std::optional<std::string>& tab, const std::optional<std::string>& label,
                                 const std::optional<std::string>& cwd);

    // The last component of a working folder ("/Users/me/app" -> "app"); "?" when there is none.
    static std::string folder(const std::optional<std::string>& cwd);
    // The same, none being null.
    static std::string folder(const std::string* cwd);

    // An ended session's title: the remembered title, else the label, else the folder.
    // Presence decides, not emptiness.
    static std::string endedTitle(const std::optional<std::string>& known,
                                  const std::optional<std::string>& label,
                                  const std::optional<std::string>& cwd);
    // The same, each absent one null.
    static std::string endedTitle(const std::string* known, const std::string* label, const std::string* cwd);

    // The custom name when there is one, else the session's own title.
    static std::string title(const std::optional<std::string>& custom, const std::string& own);
};

}  // namespace brindlecove
