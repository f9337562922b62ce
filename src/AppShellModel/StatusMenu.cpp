/*
 * Turns the state of the moment into plain menu entries, and maps the appearance choice to and
 * from its stored text. `build` puts the menu together from top to bottom, calling `terminalItems`
 * and `appearanceItem` for their sections, and keeps nothing between calls. Choices that need an
 * argument are wrapped by `bind`, so an entry carries its own value and can be run without looking
 * back at the menu.
 */
#include "AppShellModel/StatusMenu.h"

#include "PlatformAdapter/UserDefaults.h"

namespace brindlecove {

// The text that `set` stores and `fromRaw` reads back, so the two must change together. `system`
// leaves the switch and shares the final return with a value outside the enumerators.
const char* appearance::rawValue(Appearance a) noexcept {
    switch (a) {
        case Appearance::light: return "light";
        case Appearance::dark: return "dark";
        case Appearance::system: break;
    }
    return "system";
}

const char* appearance::title(Appearance a) noexcept {
    switch (a) {
        case Appearance::light: return "Light";
        case Appearance::dark: return "Dark";
        case Appearance::system: break;
    }
    return "Match System";
}

Appearance appearance::fromRaw(const std::optional<std::string>& raw) noexcept {
    if (raw && *raw == "light") return Appearance::light;
    if (raw && *raw == "dark") return Appearance::dark;
    return Appearance::system;
}

Appearance appearance::current(const UserDefaults& defaults) { return fromRaw(defaults.string(kKey)); }

void appearance::set(UserDefaults& defaults, Appearance a) { defaults.setString(kKey, rawValue(a)); }

std::string StatusMenu::countTitle(int unread) { return unread >= 1 ? std::to_string(unread) : std::string(); }

namespace {
// Fixes the arguments now for a call made later: `f` and the arguments are captured by copy, so an
// entry may outlive the `Actions` and the loop variables it was made from. An empty `f` gives an
// empty function, not a wrapper that would throw std::bad_function_call when run.
template <class F, class... A>
std::function<void()> bind(const F& f, A... args) {
    if (!f) return {};
    return [f, args...] { f(args...); };
}
}  // namespace

StatusMenuItems StatusMenu::terminalItems(const State& state, const Actions& actions) {
    StatusMenuItems items;
    if (state.openers.size() <= 1) return items;
    items.push_back(StatusEntry::separator());
    items.push_back(StatusEntry::heading("Open sessions in"));
    // The first entry has no bundle identifier. With no stored choice, nullopt equals nullopt and
    // this entry is checked; a stored id that matches no opener leaves the whole section
    // unchecked.
    std::vector<std::pair<std::string, std::optional<std::string>>> entries{{"The one you used last", std::nullopt}};
    for (const Opener& o : state.openers) entries.emplace_back(o.name, o.bundleID);
    for (const auto& [title, id] : entries)
        items.push_back(StatusEntry::action(title, bind(actions.setChoice, id), state.choice == id));
    return items;
}

StatusEntry StatusMenu::appearanceItem(Appearance current, const std::function<void(Appearance)>& set) {
    StatusMenuItems choices;
    for (Appearance a : {Appearance::system, Appearance::light, Appearance::dark})
        choices.push_back(StatusEntry::action(appearance::title(a), bind(set, a), a == current));
    return StatusEntry::submenu("Appearance", std::move(choices));
}

std::string StatusMenu::toolTip(const HotKeyHints& keys) { return keys.offering("Show or hide Brindlecove", 'H'); }

StatusMenuItems StatusMenu::build(const State& state, const Actions& actions) {
    StatusMenuItems items;
    items.push_back(StatusEntry::heading("Companion"));
    for (CompanionMode mode : companionMode::all) {
        StatusEntry e = StatusEntry::action(std::string(companionMode::label(mode)), bind(actions.setMode, mode),
                                            mode == state.mode);
        e.subtitle = std::string(companionMode::note(mode));
        items.push_back(std::move(e));
    }
    // A problem is shown only while the companion mode is not off, as a disabled line with no
    // action.
    if (state.problem && state.mode != CompanionMode::off) {
        items.push_back(StatusEntry::separator());
        StatusEntry line = StatusEntry::action(*state.problem, {});
        line.enabled = false;
        items.push_back(std::move(line));
    }
    for (StatusEntry& e : terminalItems(state, actions)) items.push_back(std::move(e));
    items.push_back(StatusEntry::separator());
    items.push_back(appearanceItem(state.appearance, actions.setAppearance));
    StatusEntry skittish = StatusEntry::action("Skittish mode", actions.toggleSkittish, state.skittish);
    skittish.shortcut = state.skittishKey;
    items.push_back(std::move(skittish));
    if (state.bundled) {
        items.push_back(StatusEntry::action("Setup\u2026", actions.showSetup));
        items.push_back(StatusEntry::action("Uninstall Brindlecove\u2026", actions.uninstall));
    }
    if (actions.checkForUpdates) items.push_back(StatusEntry::action("Check for Updates\u2026", actions.checkForUpdates));
    // No key is bound to quitting here, so none is written beside it.
    if (state.quit) items.push_back(StatusEntry::action("Quit Brindlecove", actions.quit));
    return items;
}

}  // namespace brindlecove
