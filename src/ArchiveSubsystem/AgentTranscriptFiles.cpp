/*
 * Finds the transcript file of a session and reads or renews its modification time.
 * `AgentTranscriptFiles::locate` turns away ids that are not plain names, then looks through the
 * project folders directly or asks the shared `RolloutIndex`. The index answers from its flat list
 * `rollouts_`; on a miss, `refresh` rebuilds that list by walking from the root with `visit`,
 * reusing the listings in `folders_` that still hold. The index's public methods take its mutex,
 * so `find`, `refresh` and `visit` expect it to be held already.
 */
#include "ArchiveSubsystem/AgentTranscriptFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <vector>

#include "FileAdapter/FileOps.h"
#include "Kernel/Escaped.h"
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

double wallNow() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

// The id must fill the end of the stem and follow a dash. For `rollout-7-ab.jsonl` the stem is
// `rollout-7-ab`: session `ab` matches, while `b` fails because the character before it is `a`.
// The size test keeps the position of that character from going below zero.
bool isRolloutOf(std::string_view fileName, std::string_view session) noexcept {
    if (fileName.substr(0, kRolloutPrefix.size()) != kRolloutPrefix) return false;
    if (!endsWith(fileName, kTranscriptSuffix)) return false;
    std::string_view stem = fileName.substr(0, fileName.size() - kTranscriptSuffix.size());
    return endsWith(stem, session) && stem.size() > session.size() &&
           stem[stem.size() - session.size() - 1] == '-';
}

std::optional<std::string> AgentTranscriptFiles::locate(const std::string& session,
                                                        Agent agent) const noexcept {
    if (!isPlainName(session)) return std::nullopt;
    try {
        return agent == Agent::claude ? locateClaude(session) : locateCodex(session);
    } catch (...) {
        BC_ESCAPED();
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
    return index_->locate(session);
}

std::optional<std::string> RolloutIndex::locate(std::string_view session) {
    std::lock_guard<std::mutex> hold(lock_);
    if (built_) {
        if (auto found = find(session)) {
            if (files::entryExists(*found)) return found;
        }
    }
    refresh();
    return find(session);
}

std::size_t RolloutIndex::listings() const {
    std::lock_guard<std::mutex> hold(lock_);
    return listings_;
}

std::optional<std::string> RolloutIndex::find(std::string_view session) const {
    for (const auto& [name, path] : rollouts_)
        if (isRolloutOf(name, session)) return path.string();
    return std::nullopt;
}

void RolloutIndex::refresh() {
    // `visit` reads the old `folders_` while it fills `next`, so the replacement waits until the
    // walk is over. Folders the walk did not reach are missing from `next` and so are forgotten.
    std::map<fs::path, Folder> next;
    rollouts_.clear();
    visit(root_, 0, next);
    folders_ = std::move(next);
    built_ = true;
}

void RolloutIndex::visit(const fs::path& folder, int depth, std::map<fs::path, Folder>& next) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    Folder here;
    here.sec = st.st_mtim.tv_sec;
    here.nsec = st.st_mtim.tv_nsec;
    here.inode = st.st_ino;
    auto known = folders_.find(folder);
    // A listing taken within a second of the folder's last change may have missed a change made
    // in the same clock tick: such a folder is listed again.
    if (known != folders_.end() && known->second.sec == here.sec && known->second.nsec == here.nsec &&
        known->second.inode == here.inode && known->second.listedAt > static_cast<double>(here.sec) + 1.0) {
        here = std::move(known->second);
    } else {
        // Taken before the folder is read, so a change made during the reading is not dated too
        // early. For a folder changed at 100.4, a listing begun at 101.0 is not reused, since
        // 101.0 is not above 100 + 1; one begun at 101.2 is.
        here.listedAt = wallNow();
        ++listings_;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return;  // unreadable, permission denied: nothing there
        while (dirent* e = ::readdir(dir)) {
            std::string_view n(e->d_name);
            if (n == "." || n == "..") continue;
            bool isFolder = e->d_type == DT_DIR;
            // Some file systems do not report the type, so it is asked for here, without following
            // links, to agree with DT_DIR, which a link does not have.
            if (e->d_type == DT_UNKNOWN) {
                struct stat entry {};
                isFolder = ::fstatat(::dirfd(dir), e->d_name, &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISDIR(entry.st_mode);
            }
            here.entries.push_back(Entry{std::string(n), isFolder});
        }
        ::closedir(dir);
    }
    for (const Entry& entry : here.entries) {
        if (entry.name.starts_with(kRolloutPrefix) && endsWith(entry.name, kTranscriptSuffix))
            rollouts_.emplace_back(entry.name, folder / entry.name);
        if (entry.isFolder && depth < kMaxDepth) visit(folder / entry.name, depth + 1, next);
    }
    // A folder that could not be opened has returned before this point, so it has no record and is
    // tried again at the next refresh.
    next.emplace(folder, std::move(here));
}

std::optional<double> AgentTranscriptFiles::modified(const std::string& path) const noexcept {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
}

void AgentTranscriptFiles::freshen(const std::string& path) const noexcept {
    if (path.empty()) return;
    struct timespec times[2];
    // The seconds are ignored with these two markers: the access time stays as it is and the
    // modification time becomes now.
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = 0;
    times[1].tv_nsec = UTIME_NOW;
    (void)::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace brindlecove
