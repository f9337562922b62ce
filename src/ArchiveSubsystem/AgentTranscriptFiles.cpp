#include "ArchiveSubsystem/AgentTranscriptFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

#include "FileAdapter/FileOps.h"
#include "FileAdapter/Paths.h"
#include "Kernel/PlainName.h"

namespace brindlecove {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRolloutPrefix = "rollout-";
constexpr std::string_view kTranscriptSuffix = ".jsonl";
// Deeper folders than this are not walked (a loop of bind mounts, say).
constexpr int kMaxDepth = 32;

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Pre-order walk in listing order: each entry is offered, then a folder's own
// entries. Links to folders are not followed. Stops at the first entry `match` accepts.
template <class Match>
std::optional<fs::path> firstEntry(const fs::path& folder, int depth, const Match& match) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;  // missing, unreadable, permission denied: nothing there
    std::vector<std::pair<std::string, bool>> entries;
    while (dirent* e = ::readdir(dir)) {
        std::string_view n(e->d_name);
        if (n == "." || n == "..") continue;
        bool isFolder = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            isFolder =
                ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        entries.emplace_back(n, isFolder);
    }
    ::closedir(dir);
    for (const auto& [name, isFolder] : entries) {
        if (match(name)) return folder / name;
        if (isFolder && depth < kMaxDepth) {
            if (auto found = firstEntry(folder / name, depth + 1, match)) return found;
        }
    }
    return std::nullopt;
}

}  // namespace

bool isRolloutOf(std::string_view fileName, std::string_view session) noexcept {
    if (fileName.substr(0, kRolloutPrefix.size()) != kRolloutPrefix) return false;
    if (!endsWith(fileName, kTranscriptSuffix)) return false;
    std::string_view stem = fileName.substr(0, fileName.size() - kTranscriptSuffix.size());
    return endsWith(stem, session) && stem.size() > session.size() &&
           stem[stem.size() - session.size() - 1] == '-';
}

AgentTranscriptFiles AgentTranscriptFiles::under(const Paths& paths) {
    return AgentTranscriptFiles(paths.claudeProjects(), paths.codexSessions());
}

std::optional<std::string> AgentTranscriptFiles::locate(const std::string& session,
                                                        Agent agent) const noexcept {
    if (!isPlainName(session)) return std::nullopt;
    try {
        return agent == Agent::claude ? locateClaude(session) : locateCodex(session);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> AgentTranscriptFiles::locateClaude(const std::string& session) const {
    // One level of project folders, in listing order; the first that holds the file wins.
    std::string fileName = session + std::string(kTranscriptSuffix);
    for (const auto& entry : files::entryNames(claude_)) {
        fs::path candidate = claude_ / entry / fileName;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0) return candidate.string();
    }
    return std::nullopt;
}

std::optional<std::string> AgentTranscriptFiles::locateCodex(const std::string& session) const {
    auto found = firstEntry(codex_, 0, [&](const std::string& name) { return isRolloutOf(name, session); });
    if (!found) return std::nullopt;
    return found->string();
}

std::optional<double> AgentTranscriptFiles::modified(const std::string& path) const noexcept {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
}

void AgentTranscriptFiles::freshen(const std::string& path) const noexcept {
    if (path.empty()) return;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = 0;
    times[1].tv_nsec = UTIME_NOW;
    (void)::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace brindlecove
