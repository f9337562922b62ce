#pragma once

// Which of the HUD's four global hot keys work, by letter ("I", "M", "H",
// "S"), and the key labels of the texts that offer them. A key works once the
// platform accepted its registration; before that, and after a refusal, no
// text offers it. `changed` is announced after every change.
//
//   HotKeyHints keys;
//   keys.set('S', true);
//   keys.label('S');                    // "⌃⌥⌘S"
//   keys.offering("Skittish mode", 'S') // "Skittish mode  ⌃⌥⌘S"

#include <string>

#include "Kernel/Signal.h"

namespace brindlecove {

class HotKeyHints {
public:
    // The modifiers every combination is written with: control, option, command.
    static constexpr const char* kModifiers = "\u2303\u2325\u2318";

    // Every key working (what texts say where nothing was registered yet and
    // nobody asked, as in the views' own tests).
    static HotKeyHints all();

    bool works(char letter) const noexcept;
    // Announces `changed` when the answer differs.
    void set(char letter, bool works);

    // "⌃⌥⌘S" for a working key, else empty.
    std::string label(char letter) const;
    // The text followed by two spaces and the key's label; the text alone when the key does not work.
    std::string offering(const std::string& text, char letter) const;

    Signal<> changed;

private:
    std::string working_;
};

}  // namespace brindlecove
