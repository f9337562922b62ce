#pragma once
// The floor of a Look's file and process work over a data folder, on one thread: read and
// parse every live file, stat every history file, one read of /proc/<pid>/stat per live
// file's pid, the children of every "shell" session's process (/proc/<pid>/task/*/children
// and their command lines), and, where one history file changed, one read and parse of it.
// Returns how much it saw, so that the work cannot be left out.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FileAdapter/FileOps.h"

namespace lookfloor {

inline std::string readSmall(const std::filesystem::path& path) {
    std::string out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

inline std::size_t floor(const std::filesystem::path& root,
                         const std::optional<std::filesystem::path>& changedHistory = std::nullopt) {
    namespace files = brindlecove::files;
    std::size_t seen = 0;
    std::vector<pid_t> shellPids;
    for (const auto& name : files::entryNames(root / "sessions")) {
        auto bytes = files::readRegular(root / "sessions" / name);
        if (!bytes) continue;
        auto parsed = nlohmann::json::parse(*bytes, nullptr, false);
        if (!parsed.is_object()) continue;
        ++seen;
        const pid_t pid = parsed.value("pid", 0);
        if (pid > 0) seen += readSmall("/proc/" + std::to_string(pid) + "/stat").empty() ? 0 : 1;
        if (pid > 0 && parsed.value("state", "") == "shell") shellPids.push_back(pid);
    }
    for (const auto& name : files::entryNames(root / "history")) {
        struct stat st {};
        seen += ::stat((root / "history" / name).c_str(), &st) == 0 ? 1 : 0;
    }
    for (pid_t pid : shellPids) {
        const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
        for (const auto& task : files::entryNames(tasks)) {
            std::string children = readSmall(tasks / task / "children");
            std::size_t at = 0;
            while (at < children.size()) {
                std::size_t end = children.find(' ', at);
                if (end == std::string::npos) end = children.size();
                if (end > at)
                    seen += readSmall("/proc/" + children.substr(at, end - at) + "/cmdline").find("shell-snapshots") !=
                            std::string::npos;
                at = end + 1;
            }
        }
    }
    if (changedHistory) {
        auto bytes = files::readRegular(*changedHistory);
        if (bytes) seen += nlohmann::json::parse(*bytes, nullptr, false).is_object() ? 1 : 0;
    }
    return seen;
}

}  // namespace lookfloor
