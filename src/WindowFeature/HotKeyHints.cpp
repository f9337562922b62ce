#include "WindowFeature/HotKeyHints.h"

namespace brindlecove {

HotKeyHints HotKeyHints::all() {
    HotKeyHints keys;
    keys.working_ = "IMHS";
    return keys;
}

bool HotKeyHints::works(char letter) const noexcept { return working_.find(letter) != std::string::npos; }

void HotKeyHints::set(char letter, bool on) {
    if (works(letter) == on) return;
    if (on) {
        working_.push_back(letter);
    } else {
        working_.erase(working_.find(letter), 1);
    }
    changed();
}

std::string HotKeyHints::label(char letter) const {
    if (!works(letter)) return {};
    return std::string(kModifiers) + letter;
}

std::string HotKeyHints::offering(const std::string& text, char letter) const {
    if (!works(letter)) return text;
    return text + "  " + label(letter);
}

}  // namespace brindlecove
