/*
 * Reads process names from their comm files and keeps them, so that a later listing can skip files
 * already read. list takes the ids from processIds, uses a kept name or a new one from processName
 * for each, then replaces the kept table with the one just built, all under one lock.
 */
#include "SubprocessAdapter/ProcessNames.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "Kernel/Descriptor.h"
#include "SubprocessAdapter/ProcessIdentity.h"

namespace brindlecove {

std::optional<std::string> processName(pid_t pid, const std::string& procRoot) {
    if (pid < 1) return std::nullopt;
    const std::string path = procRoot + "/" + std::to_string(pid) + "/comm";
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!file.open()) return std::nullopt;
    char buffer[64];
    ssize_t got = 0;
    do {
        got = ::read(file.get(), buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return std::nullopt;
    std::string name(buffer, static_cast<std::size_t>(got));
    if (const auto feed = name.find('\n'); feed != std::string::npos) name.resize(feed);
    if (name.empty()) return std::nullopt;
    return name;
}

ProcessNames::ProcessNames(std::string procRoot, double refreshEvery)
    : root_(std::move(procRoot)), refreshEvery_(refreshEvery) {}

std::set<std::string> ProcessNames::list(double now) {
    std::lock_guard guard(lock_);
    // With refreshEvery_ at 60 and a full reading at 100, a listing at 159 may still use kept
    // names and one at 160 reads them all again.
    const bool afresh = !fullReading_ || now - *fullReading_ >= refreshEvery_;
    if (afresh) fullReading_ = now;
    std::unordered_map<pid_t, Known> next;
    std::set<std::string> names;
    for (pid_t pid : processIds(root_)) {
        Known entry;
        auto kept = known_.find(pid);
        if (kept != known_.end() && !afresh && !kept->second.readAgain) {
            // The entry moved here has readAgain false, so its name stays in use until the next
            // full reading.
            entry = std::move(kept->second);
        } else {
            entry.name = processName(pid, root_);
            // New to the table, or unreadable (gone meanwhile, or caught inside its exec).
            entry.readAgain = kept == known_.end() || !entry.name;
        }
        if (entry.name) names.insert(*entry.name);
        next.emplace(pid, std::move(entry));
    }
    known_ = std::move(next);
    return names;
}

std::set<std::string> ProcessNames::readAll(const std::string& procRoot) {
    // A new object has no full reading yet, so every name is read whatever time is passed.
    return ProcessNames(procRoot).list(0);
}

}  // namespace brindlecove
