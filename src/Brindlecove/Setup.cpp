/*
 * Decides from the file system where the bundled hooks are and whether the program's files may be
 * moved out. A lookup that fails counts as a no in both.
 */
#include "Brindlecove/Setup.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "Kernel/Folders.h"

namespace brindlecove {

std::optional<std::filesystem::path> Setup::bundledIn(const std::filesystem::path& resources,
                                                      bool hudRootSet) {
    // An empty path would turn the lookup into "hooks" under the working directory.
    if (hudRootSet || resources.empty()) return std::nullopt;
    std::filesystem::path hooks = resources / "hooks";
    std::error_code ec;
    if (!std::filesystem::exists(hooks / "setup.sh", ec)) return std::nullopt;
    return hooks;
}

namespace {

bool underUsr(const std::filesystem::path& path) {
    // "/usr/bin/x" splits into "/", "usr" and so on, so "/usrlocal/x" does not match.
    auto first = path.begin();
    if (first == path.end() || *first != "/") return false;
    ++first;
    return first != path.end() && *first == "usr";
}

bool writable(const std::filesystem::path& path) { return ::access(path.c_str(), W_OK) == 0; }

}  // namespace

bool Setup::trashable(const std::filesystem::path& executable, const std::filesystem::path& resources) {
    std::error_code ec;
    for (const auto& given : {executable, resources}) {
        // Links are resolved first, so a link to something under /usr is judged by its target.
        auto real = std::filesystem::canonical(given, ec);
        if (ec || underUsr(real)) return false;
        if (!writable(real) || !writable(real.parent_path())) return false;
    }
    return true;
}

std::optional<std::filesystem::path> Setup::bundled() {
    return bundledIn(folders::resources(), std::getenv("HUD_ROOT") != nullptr);
}

}  // namespace brindlecove
