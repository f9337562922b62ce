#pragma once

// The settings of the program's two earlier names, copied once into the current defaults.

#include <filesystem>

#include "PlatformAdapter/UserDefaults.h"

namespace brindlecove {

namespace RenameMigration {

inline constexpr const char* kDoneKey = "migratedToBrindlecove";
inline constexpr const char* kFrameKey = "NSWindow Frame Brindlecove";

// Unless "migratedToBrindlecove" is set: every key of "dev.marrowgate", then of
// "dev.thistlemark" (domains in `folder`), that `defaults` lacks is copied, the panel's saved
// frame under an earlier name going to the current name; then the flag is set. Nothing is
// ever overwritten, and the old domains are left as they are.
void run(UserDefaults& defaults, const std::filesystem::path& folder);
// The same with the old domains in the standard defaults folder.
void run(UserDefaults& defaults);

}  // namespace RenameMigration

}  // namespace brindlecove
