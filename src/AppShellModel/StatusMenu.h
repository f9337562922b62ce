#pragma once

// The status item's decisions without a toolkit: the count it shows, the
// right-click menu with its exact texts and order (companion modes, the
// terminal new sessions open in, appearance, skittish mode, setup, uninstall,
// updates, quit), and the stored appearance. The menu is built afresh from
// the state of the moment each time it opens; the Qt layer only draws the
// entries and runs the chosen one's action.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CompanionSubsystem/CompanionMode.h"
#include "ScreensModel/Menus.h"
#include "WindowFeature/HotKeyHints.h"

namespace brindlecove {

class UserDefaults;

// One entry of the status menu.
// The status menu is described like the HUD's own menus.
using StatusEntry = MenuItem;
using StatusMenuItems = Menu;

// The light/dark choice, stored under "appearance".
enum class Appearance { system, light, dark };

namespace appearance {
inline constexpr const char* kKey = "appearance";
// "system", "light", "dark".
const char* rawValue(Appearance a) noexcept;
// "Match System", "Light", "Dark".
const char* title(Appearance a) noexcept;
// Exactly "light" or "dark"; anything else (a capitalised word too) is system.
Appearance fromRaw(const std::optional<std::string>& raw) noexcept;
Appearance current(const UserDefaults& defaults);
// Stores the choice; the caller applies it.
void set(UserDefaults& defaults, Appearance a);
}  // namespace appearance

namespace StatusMenu {

// The status item's text: the count when at least 1, else nothing (only the icon).
std::string countTitle(int unread);

// The tool tip, "Show or hide Brindlecove  Ctrl+Alt+Super+H", offering the H key only when it works.
std::string toolTip(const HotKeyHints& keys);

// A terminal that can open new tabs: its name and bundle identifier.
struct Opener {
    std::string name;
    std::string bundleID;
};

// What the menu is built from, read at the moment it opens.
struct State {
    CompanionMode mode = CompanionMode::off;
    std::optional<std::string> problem;
    std::vector<Opener> openers;         // installed, in host order
    std::optional<std::string> choice;   // the stored terminal choice
    Appearance appearance = Appearance::system;
    bool skittish = false;
    // The S key's label where it works (the item shows it), else empty.
    std::string skittishKey = HotKeyHints::all().label('S');
    bool bundled = false;                // the hook set-up comes with the program
    // False where the menu is a submenu of the panel's own menu, which ends with its own quit item.
    bool quit = true;
};

// What its items do.
struct Actions {
    std::function<void(CompanionMode)> setMode;
    std::function<void(const std::optional<std::string>&)> setChoice;
    std::function<void(Appearance)> setAppearance;
    std::function<void()> toggleSkittish;
    std::function<void()> showSetup;
    std::function<void()> uninstall;
    std::function<void()> checkForUpdates;  // none: no update item
    std::function<void()> quit;
};

StatusMenuItems build(const State& state, const Actions& actions);
// The terminal section alone: nothing with one opener or none.
StatusMenuItems terminalItems(const State& state, const Actions& actions);
// "Appearance" with its three choices.
StatusEntry appearanceItem(Appearance current, const std::function<void(Appearance)>& set);

}  // namespace StatusMenu

}  // namespace brindlecove
