/*
 * Decides which text a session is shown under, and how a rename changes the name map. Each title
 * rule tries its sources in order and falls back to folder, which always yields some text; the
 * optional overloads just forward to the pointer ones.
 */
#include "NamesFeature/NamesRules.h"

namespace brindlecove {

NameMap NamesRules::applying(const NameMap& names, const std::string& id, const std::string& name) {
    // Works on a copy, so the caller can announce the change while its own map is still the old
    // one.
    NameMap out = names;
    if (name.empty()) {
        out.erase(id);
    } else {
        out[id] = name;
    }
    return out;
}

std::string NamesRules::liveTitle(const std::optional<std::string>& tab, const std::optional<std::string>& label,
                                  const std::optional<std::string>& cwd) {
    // An empty tab title, or exactly this generic one, says nothing about the session and falls
    // through to the label.
    if (tab && !tab->empty() && *tab != "Claude Code") return *tab;
    if (label && !label->empty()) return *label;
    return folder(cwd);
}

std::string NamesRules::folder(const std::optional<std::string>& cwd) {
    return folder(cwd ? &*cwd : nullptr);
}

std::string NamesRules::folder(const std::string* cwd) {
    // The last path component, as a file URL names it: trailing slashes don't
    // count, and the root folder is "/". An empty path has nothing to show.
    if (!cwd || cwd->empty()) return "?";
    const std::string& path = *cwd;
    // For "/Users/me/app/" end is 12, the last "p", and the slash before it is at 9, so start is
    // 10 and three characters remain: "app".
    auto end = path.find_last_not_of('/');
    if (end == std::string::npos) return "/";
    auto start = path.rfind('/', end);
    start = (start == std::string::npos) ? 0 : start + 1;
    return path.substr(start, end + 1 - start);
}

std::string NamesRules::endedTitle(const std::optional<std::string>& known, const std::optional<std::string>& label,
                                   const std::optional<std::string>& cwd) {
    return endedTitle(known ? &*known : nullptr, label ? &*label : nullptr, cwd ? &*cwd : nullptr);
}

std::string NamesRules::endedTitle(const std::string* known, const std::string* label, const std::string* cwd) {
    if (known) return *known;
    if (label) return *label;
    return folder(cwd);
}

std::string NamesRules::title(const std::optional<std::string>& custom, const std::string& own) {
    return custom ? *custom : own;
}

}  // namespace brindlecove
