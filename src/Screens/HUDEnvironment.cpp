/*
 * Finds the required hooks that were left empty and reports them. One function lists their names;
 * the other prints a line for each name, then asserts that the list was empty.
 */
#include "Screens/HUDEnvironment.h"

#include <cassert>
#include <cstdio>

namespace brindlecove {

std::vector<std::string_view> ScreensHooks::missing() const {
    const std::pair<std::string_view, bool> required[] = {
        {"sessionMenu", bool(sessionMenu)}, {"dormantMenu", bool(dormantMenu)},
        {"placeItems", bool(placeItems)},   {"decorateRow", bool(decorateRow)},
        {"groupHeader", bool(groupHeader)}, {"groupDrop", bool(groupDrop)},
        {"noGroupPlus", bool(noGroupPlus)}, {"noGroupMenu", bool(noGroupMenu)},
        {"noGroupDrop", bool(noGroupDrop)}, {"movesPanel", bool(movesPanel)},
        {"widthGrip", bool(widthGrip)},     {"tooltip", bool(tooltip)},
    };
    std::vector<std::string_view> names;
    for (const auto& [name, there] : required) {
        if (!there) names.push_back(name);
    }
    return names;
}

void requireInstalled(const ScreensHooks& hooks) {
    const auto missing = hooks.missing();
    for (std::string_view name : missing) {
        // A string_view need not end in a null character, so its length is passed along, as the
        // int that %.*s expects.
        std::fprintf(stderr, "brindlecove: the views' %.*s hook is not installed; its gesture is left out\n",
                     static_cast<int>(name.size()), name.data());
    }
    // Comes after the loop, so a debug build has named every empty hook before it stops.
    assert(missing.empty() && "a hook a gesture needs is not installed");
}

}  // namespace brindlecove
