/*
 * Keeps one map from letter to registered modifiers, where being in the map is what makes a key
 * work. Labels and offers are built from it on each call, so a listener of `changed` has to ask
 * for its texts again.
 */
#include "WindowFeature/HotKeyHints.h"

namespace brindlecove {

std::string HotKeyHints::keyText(std::uint32_t modifiers, const std::string& key) {
    std::string text;
    // This list fixes the order of the names, whatever the order of the bits: 0x1900 gives
    // "Ctrl+Alt+Super+".
    for (const auto& [bit, name] : {std::pair{kControl, "Ctrl+"}, std::pair{kOption, "Alt+"},
                                    std::pair{kShift, "Shift+"}, std::pair{kCommand, "Super+"}})
        if (modifiers & bit) text += name;
    return text + key;
}

HotKeyHints HotKeyHints::all() {
    HotKeyHints keys;
    for (char letter : {'I', 'M', 'H', 'S'}) keys.working_[letter] = kModifiers;
    return keys;
}

bool HotKeyHints::works(char letter) const noexcept { return working_.count(letter) > 0; }

void HotKeyHints::set(char letter, bool on, std::uint32_t modifiers) {
    auto it = working_.find(letter);
    if (!on) {
        // Switching off a key that does not work stays silent, whatever modifiers come with the
        // call.
        if (it == working_.end()) return;
        working_.erase(it);
    } else {
        if (it != working_.end() && it->second == modifiers) return;
        working_[letter] = modifiers;
    }
    changed();
}

std::string HotKeyHints::label(char letter) const {
    auto it = working_.find(letter);
    if (it == working_.end()) return {};
    return keyText(it->second, std::string(1, letter));
}

std::string HotKeyHints::offering(const std::string& text, char letter) const {
    if (!works(letter)) return text;
    return text + "  " + label(letter);
}

}  // namespace brindlecove
