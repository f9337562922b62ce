/*
 * Turns a command name into a runnable file by building one candidate per search folder and
 * testing each on disk, stopping at the first that passes.
 */
#include "SubprocessAdapter/CommandPath.h"

#include <sys/stat.h>
#include <unistd.h>

namespace brindlecove {

bool isExecutableFile(const std::string& file) noexcept {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;
    // Directories usually carry execute permission too, so the access check alone would accept
    // them.
    if (!S_ISREG(st.st_mode)) return false;
    return ::access(file.c_str(), X_OK) == 0;
}

std::optional<std::string> findOnPath(std::string_view name, std::string_view path) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string_view::npos) {
        std::string given(name);
        if (isExecutableFile(given)) return given;
        return std::nullopt;
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        // The last entry has no colon after it: for "/bin:/usr/bin", start goes 0, 5, then 14,
        // which is past the size of 13 and ends the loop.
        if (end == std::string_view::npos) end = path.size();
        std::string_view folder = path.substr(start, end - start);
        if (!folder.empty() && folder.front() == '/') {
            std::string candidate(folder);
            if (candidate.back() != '/') candidate += '/';
            candidate += name;
            if (isExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace brindlecove
