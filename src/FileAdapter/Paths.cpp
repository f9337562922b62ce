/*
 * Settles the data folder and the home folder that the locations in a Paths are built on.
 * fromEnvironment gathers HUD_ROOT, the working folder and the home folder, then rootFrom reduces
 * them to one path.
 */
#include "FileAdapter/Paths.h"

#include <cstdlib>

#include "Kernel/Folders.h"

namespace brindlecove {

namespace fs = std::filesystem;

Paths::Paths(fs::path root, fs::path home) : root_(std::move(root)), home_(std::move(home)) {
    if (home_.empty()) home_ = folders::home();
}

fs::path Paths::rootFrom(const std::optional<std::string>& hudRoot, const fs::path& home,
                         const fs::path& workingFolder) {
    fs::path root = (hudRoot && !hudRoot->empty()) ? fs::path(*hudRoot) : folders::hudIn(home);
    if (root.is_relative()) root = workingFolder / root;
    // With working folder "/w", the value "x/../hud/" becomes "/w/hud/" here, and the step below
    // makes it "/w/hud".
    root = root.lexically_normal();
    // "/a/b/" normalises to "/a/b/"; the folder's own name must be its last component.
    if (root.has_relative_path() && !root.has_filename()) root = root.parent_path();
    return root;
}

Paths Paths::fromEnvironment() {
    std::optional<std::string> hudRoot;
    if (const char* v = std::getenv("HUD_ROOT")) hudRoot = std::string(v);
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    // When the working folder cannot be read, a relative root lands below "/".
    if (ec) cwd = "/";
    fs::path home = folders::home();
    return Paths(rootFrom(hudRoot, home, cwd), home);
}

}  // namespace brindlecove
