/*
 * Checks modifiers before characters, so a key pressed without Command or Control is swallowed
 * whatever it is.
 */
#include "ScreensModel/KeyRoute.h"

namespace brindlecove {

KeyRoute KeyRoute::route(bool down, bool command, bool control,
                         const std::optional<std::string>& characters) {
    if (!command && !control) return swallow();
    const std::string keys = characters.value_or(std::string());
    const bool none = !characters.has_value();
    // Tested before Command is required, so Control+Z undoes too; the "Z" that Shift gives does
    // not match.
    if (!none && keys == "z") return down ? undo() : swallow();
    if (!command) return swallow();
    if (!down || none) return pass();
    if (keys == "." || keys == ">" || keys == "=" || keys == "+") return zoom(1);
    if (keys == "," || keys == "<" || keys == "-") return zoom(-1);
    if (keys == "0") return zoom(0);
    return pass();
}

}  // namespace brindlecove
