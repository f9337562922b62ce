/*
 * Fills the gaps in the current defaults from two older domains, one after the other, so a value
 * already present wins, then one from the first domain.
 */
#include "Brindlecove/RenameMigration.h"

#include <string>

namespace brindlecove {

void RenameMigration::run(UserDefaults& defaults, const std::filesystem::path& folder) {
    if (defaults.boolean(kDoneKey).value_or(false)) return;
    for (const char* old : {"dev.marrowgate", "dev.thistlemark"}) {
        Json domain = UserDefaults(folder, old).dictionary();
        if (!domain.is_object()) continue;
        for (const auto& [key, value] : domain.items()) {
            std::string target =
                key == "NSWindow Frame Marrowgate" || key == "NSWindow Frame Thistlemark" ? kFrameKey : key;
            if (!defaults.value(target)) defaults.set(target, value);
        }
    }
    // Set last: a run cut short starts over, and keys it already copied are skipped.
    defaults.setBool(kDoneKey, true);
}

void RenameMigration::run(UserDefaults& defaults) {
    run(defaults, UserDefaults::standardFolder());
}

}  // namespace brindlecove
