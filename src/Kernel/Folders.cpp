/*
 * Builds folder paths from the environment, the password database and the link to the running
 * executable, without checking that the folders exist. The XDG lookups pass through one
 * absolute-path filter, and the config and data folders fall back to places below the home folder.
 */
#include "Kernel/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace brindlecove::folders {

namespace fs = std::filesystem;

fs::path home() {
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A return of 0 with `found` null means no such user. `pw_dir` points into `buffer`, so the
    // path copies it before the buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return fs::path(found->pw_dir);
    return fs::path("/");
}

std::optional<fs::path> absolute(std::string_view value) {
    if (value.empty() || value.front() != '/') return std::nullopt;
    return fs::path(value);
}

std::optional<fs::path> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return value ? absolute(value) : std::nullopt;
}

// `value_or` takes a ready value, so `home()` runs even when the variable is set.
fs::path configHome() { return absoluteVariable("XDG_CONFIG_HOME").value_or(home() / ".config"); }

fs::path dataHome() { return absoluteVariable("XDG_DATA_HOME").value_or(home() / ".local" / "share"); }

std::optional<fs::path> runtime() { return absoluteVariable("XDG_RUNTIME_DIR"); }

fs::path executable() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe;
}

// "/usr/bin/brindlecove" gives "/usr/share/brindlecove"; an empty executable path gives the
// relative "share/brindlecove".
fs::path resources() { return (executable().parent_path().parent_path() / "share" / "brindlecove").lexically_normal(); }

fs::path hudIn(const fs::path& home) { return home / ".claude" / "hud"; }

}  // namespace brindlecove::folders
