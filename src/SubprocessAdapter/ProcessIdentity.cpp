/*
 * Reads entries under a proc folder and turns them into a parsed stat, a list of ids or a verdict
 * on whether a process still runs. readProcessStatWhy does the file work and hands the line to
 * parseProcessStat; readProcessStat keeps the stat and drops the error. processRuns and
 * processState first send signal 0 and only then ask their readStat callback, so a caller can
 * supply stats it already holds. Nothing is kept between calls.
 */
#include "SubprocessAdapter/ProcessIdentity.h"
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "Kernel/Escaped.h"

namespace brindlecove {

std::optional<ProcessStat> parseProcessStat(std::string_view line) noexcept {
    // For "42 (a) b) S 1 ..." the last ')' leaves " S 1 ...", so fields[0] becomes "S" and
    // fields[1] becomes "1".
    const auto close = line.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(close + 1);
    // Fields 3 onwards, one blank between each.
    std::string_view fields[20];
    std::size_t count = 0;
    std::size_t at = 0;
    while (count < 20) {
        while (at < rest.size() && rest[at] == ' ') ++at;
        if (at >= rest.size()) break;
        std::size_t end = rest.find_first_of(" \n", at);
        if (end == std::string_view::npos) end = rest.size();
        fields[count++] = rest.substr(at, end - at);
        at = end;
    }
    // Field 3 is fields[0], field 22 is fields[19].
    if (count < 20 || fields[0].size() != 1) return std::nullopt;
    ProcessStat out;
    out.state = fields[0][0];
    {
        const std::string_view parent = fields[1];
        auto [end, ec] = std::from_chars(parent.data(), parent.data() + parent.size(), out.parent);
        // The whole field has to be a number: "12x" stops early and an overflowing value sets ec,
        // and both give none.
        if (ec != std::errc() || end != parent.data() + parent.size()) return std::nullopt;
    }
    const std::string_view start = fields[19];
    auto [end, ec] = std::from_chars(start.data(), start.data() + start.size(), out.startTicks);
    if (ec != std::errc() || end != start.data() + start.size()) return std::nullopt;
    return out;
}

std::optional<pid_t> processIdNamed(std::string_view name) noexcept {
    // The test on the first character is what turns away "012", which from_chars would read as 12.
    if (name.empty() || name[0] < '1' || name[0] > '9') return std::nullopt;
    pid_t pid = 0;
    auto [stop, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (ec != std::errc() || stop != name.data() + name.size() || pid < 1) return std::nullopt;
    return pid;
}

std::vector<pid_t> processIds(const std::string& procRoot) {
    std::vector<pid_t> out;
    DIR* dir = ::opendir(procRoot.c_str());
    if (!dir) return out;
    while (dirent* e = ::readdir(dir))
        if (auto pid = processIdNamed(e->d_name)) out.push_back(*pid);
    ::closedir(dir);
    return out;
}

StatRead readProcessStatWhy(pid_t pid, const std::string& procRoot) noexcept {
    StatRead out;
    if (pid < 1) {
        out.error = ESRCH;
        return out;
    }
    try {
        const std::string path = procRoot + "/" + std::to_string(pid) + "/stat";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            out.error = errno;
            return out;
        }
        char buffer[1024];
        std::size_t have = 0;
        for (;;) {
            ssize_t n = ::read(fd, buffer + have, sizeof buffer - have);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) out.error = errno;
            if (n <= 0) break;
            have += static_cast<std::size_t>(n);
            // A longer line is cut at 1024 bytes; the parser needs nothing past field 22.
            if (have == sizeof buffer) break;
        }
        ::close(fd);
        if (out.error == 0) out.stat = parseProcessStat(std::string_view(buffer, have));
    } catch (...) {
        BC_ESCAPED();
        // Building the path may throw; reporting ENOMEM here makes processState answer unknown
        // rather than ended.
        out.error = ENOMEM;
    }
    return out;
}

std::optional<ProcessStat> readProcessStat(pid_t pid, const std::string& procRoot) noexcept {
    return readProcessStatWhy(pid, procRoot).stat;
}

bool processRuns(pid_t pid, const std::function<std::optional<ProcessStat>()>& readStat) {
    if (pid < 1 || ::kill(pid, 0) != 0) return false;
    const std::optional<ProcessStat> stat = readStat();
    // A missing stat counts as running, since the signal did reach the process; only a stat that
    // shows an exit turns the answer to false.
    return !(stat && stat->zombie());
}

bool processRuns(pid_t pid, const std::string& procRoot) noexcept {
    return processRuns(pid, [&] { return readProcessStat(pid, procRoot); });
}

ProcessState processState(pid_t pid, const std::function<StatRead()>& readStat) {
    // Never 0 or a negative id: those would signal whole process groups.
    if (pid < 1 || ::kill(pid, 0) != 0) return ProcessState::ended;
    const StatRead read = readStat();
    if (read.stat) return read.stat->zombie() ? ProcessState::ended : ProcessState::running;
    // No entry: the process ended meanwhile, when signal 0 now finds none too (a table that is
    // not there at all tells nothing).
    if ((read.error == ENOENT || read.error == ESRCH) && ::kill(pid, 0) != 0 && errno == ESRCH)
        return ProcessState::ended;
    // Also reached on ENOENT while signal 0 still finds the process, as when procRoot holds no
    // process table.
    return ProcessState::unknown;
}

}  // namespace brindlecove
