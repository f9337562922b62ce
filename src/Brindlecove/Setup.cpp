#include "Brindlecove/Setup.h"

#include <cstdlib>
#include <system_error>

#include "SessionLogFeature/LogBuilder.h"

namespace brindlecove {

std::optional<std::filesystem::path> Setup::bundledIn(const std::filesystem::path& resources,
                                                      bool hudRootSet) {
    if (hudRootSet || resources.empty()) return std::nullopt;
    std::filesystem::path hooks = resources / "hooks";
    std::error_code ec;
    if (!std::filesystem::exists(hooks / "setup.sh", ec)) return std::nullopt;
    return hooks;
}

std::optional<std::filesystem::path> Setup::bundled() {
    return bundledIn(LogBuilder::resourcesFolder(), std::getenv("HUD_ROOT") != nullptr);
}

}  // namespace brindlecove
