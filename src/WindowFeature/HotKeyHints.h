#pragma once

// Which of the HUD's four global hot keys work, by letter ("I", "M", "H",
// "S"), and the key labels of the texts that offer them. A key works once the
// platform accepted its registration; before that, and after a refusal, no
// text offers it. `changed` is announced after every change.
//
//   HotKeyHints keys;
//   keys.set('S', true);
//   keys.label('S');                    // "Ctrl+Alt+Super+S"
//   keys.offering("Skittish mode", 'S') // "Skittish mode  Ctrl+Alt+Super+S"

#include <cstdint>
#include <map>
#include <string>

#include "Kernel/Signal.h"

namespace brindlecove {

class HotKeyHints {
public:
    // The modifier mask of the combinations as registered: control (0x1000), option (0x0800),
    // shift (0x0200) and command (0x0100).
    static constexpr std::uint32_t kControl = 0x1000, kOption = 0x0800, kShift = 0x0200, kCommand = 0x0100;
    // What every combination is registered with: control, option and command.
    static constexpr std::uint32_t kModifiers = kControl | kOption | kCommand;

    // A key in this desktop's words, from the modifiers the platform grabs for the mask:
    // control is Ctrl, option Alt, shift Shift, command Super (the key with the system's
    // logo), joined with "+" before the key: "Ctrl+Alt+Super+H". Keys inside the panel
    // are written the same way ("Ctrl+Z").
    static std::string keyText(std::uint32_t modifiers, const std::string& key);

    // Every key working (what texts say where nothing was registered yet and
    // nobody asked, as in the views' own tests).
    static HotKeyHints all();

    bool works(char letter) const noexcept;
    // Announces `changed` when the answer (or the modifiers it was registered with) differs.
    void set(char letter, bool works, std::uint32_t modifiers = kModifiers);

    // "Ctrl+Alt+Super+S" for a working key, else empty.
    std::string label(char letter) const;
    // The text followed by two spaces and the key's label; the text alone when the key does not work.
    std::string offering(const std::string& text, char letter) const;

    Signal<> changed;

private:
    // The working keys and the modifiers each was registered with.
    std::map<char, std::uint32_t> working_;
};

}  // namespace brindlecove
