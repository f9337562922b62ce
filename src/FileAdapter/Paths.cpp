#include "FileAdapter/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace brindlecove {

namespace fs = std::filesystem;

Paths::Paths(fs::path root, fs::path home) : root_(std::move(root)), home_(std::move(home)) {
    if (home_.empty()) home_ = homeFolder();
}

fs::path Paths::rootFrom(const std::optional<std::string>& hudRoot, const fs::path& home,
                         const fs::path& workingFolder) {
    fs::path root = (hudRoot && !hudRoot->empty()) ? fs::path(*hudRoot) : home / ".claude" / "hud";
    if (root.is_relative()) root = workingFolder / root;
    root = root.lexically_normal();
    // "/a/b/" normalises to "/a/b/"; the folder's own name must be its last component.
    if (root.has_relative_path() && !root.has_filename()) root = root.parent_path();
    return root;
}

fs::path Paths::homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return fs::path(found->pw_dir);
    return fs::path("/");
}

Paths Paths::fromEnvironment() {
    std::optional<std::string> hudRoot;
    if (const char* v = std::getenv("HUD_ROOT")) hudRoot = std::string(v);
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec) cwd = "/";
    fs::path home = homeFolder();
    return Paths(rootFrom(hudRoot, home, cwd), home);
}

}  // namespace brindlecove
