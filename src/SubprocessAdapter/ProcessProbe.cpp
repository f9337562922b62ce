#include "SubprocessAdapter/ProcessProbe.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <vector>

#include "Kernel/Descriptor.h"
#include "Kernel/Escaped.h"
#include "Kernel/Json.h"
#include "SubprocessAdapter/ProcessIdentity.h"

namespace brindlecove {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    if (at + count > text.size()) return false;
    int v = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    out = v;
    return true;
}

bool validUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto n = static_cast<int32_t>(bytes.size());
    for (int32_t i = 0; i < n;) {
        UChar32 c = 0;
        U8_NEXT(p, i, n, c);
        if (c < 0) return false;
    }
    return true;
}

// Bytes of a regular file: the last `window` of them (`from` < 0), or those in [from, to).
// Non-blocking, so a path naming a FIFO cannot hang the sweep. Empty on any failure.
struct FileBytes {
    std::string bytes;
    off_t start = 0;   // where `bytes` begin in the file
    off_t length = 0;  // the file's length when it was measured
};

bool readRange(int fd, off_t from, off_t to, std::string& out) {
    out.clear();
    if (::lseek(fd, from, SEEK_SET) != from) return false;
    char buffer[16384];
    while (static_cast<off_t>(out.size()) < to - from) {
        const auto want = std::min<std::size_t>(sizeof buffer, static_cast<std::size_t>(to - from) - out.size());
        ssize_t got = ::read(fd, buffer, want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

// Closes the descriptor on every way out; reads the end of the file it opened.
struct Transcript {
    Descriptor file;
    off_t length = 0;

    explicit Transcript(const std::string& path)
        : file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)} {
        struct stat st {};
        if (file.open() && (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))) {
            file.reset();
        }
        if (file.open()) length = std::max<off_t>(::lseek(file.get(), 0, SEEK_END), 0);
    }
    bool open() const { return file.open(); }
    // The last `window` bytes as the file was measured, and where they start.
    std::optional<FileBytes> tail(off_t window) {
        FileBytes out;
        out.length = length;
        out.start = length > window ? length - window : 0;
        if (!open() || !readRange(file.get(), out.start, length, out.bytes)) return std::nullopt;
        return out;
    }
    // The start of the line holding the byte at `at`, read back no further than `limit`:
    // the bytes from it up to `at`; none when no line start lies within reach.
    std::optional<std::string> lineStartBefore(off_t at, off_t limit) {
        std::vector<std::string> chunks;  // read backwards from `at`, the nearest first
        auto joined = [&chunks](std::string first) {
            for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) first += *it;
            return first;
        };
        for (off_t from = at; from > limit;) {
            const off_t next = std::max<off_t>(from - 65536, limit);
            std::string chunk;
            if (!readRange(file.get(), next, from, chunk) || static_cast<off_t>(chunk.size()) != from - next)
                return std::nullopt;
            std::size_t feed = chunk.rfind('\n');
            if (feed != std::string::npos) return joined(chunk.substr(feed + 1));
            chunks.push_back(std::move(chunk));
            from = next;
        }
        if (limit > 0) return std::nullopt;  // the line began beyond the read-back limit
        return joined(std::string());
    }
};

// Whether a transcript line shows the agent moving on: a Claude Code turn line, or in a
// Codex rollout a conversation message or the output of a tool call. Codex's `event_msg`
// lines never count (a token count can land just after a wait began).
bool countsAsMoving(const Json& line) {
    auto type = line.find("type");
    if (type == line.end() || !type->is_string()) return false;
    const auto& kind = type->get_ref<const std::string&>();
    if (kind == "assistant" || kind == "user" || kind == "call-started") return true;
    if (kind != "response_item") return false;
    auto payload = line.find("payload");
    if (payload == line.end() || !payload->is_object()) return false;
    auto item = payload->find("type");
    if (item == payload->end() || !item->is_string()) return false;
    const auto& itemKind = item->get_ref<const std::string&>();
    if (itemKind == "function_call_output" || itemKind == "custom_tool_call_output") return true;
    if (itemKind != "message") return false;
    auto role = payload->find("role");
    return role != payload->end() && role->is_string() &&
           (role->get_ref<const std::string&>() == "assistant" || role->get_ref<const std::string&>() == "user");
}

// A process's arguments joined with spaces (the NULs between them become spaces,
// the last one goes); empty when it is gone or has none.
std::string commandLine(const std::string& path) {
    constexpr std::size_t kMost = 1u << 20;
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)};
    if (!file.open()) return {};
    std::string out;
    char buffer[4096];
    while (out.size() < kMost) {
        ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    while (!out.empty() && out.back() == '\0') out.pop_back();
    for (char& c : out)
        if (c == '\0') c = ' ';
    return out;
}

}  // namespace

bool parseStampWithFraction(std::string_view t, double& seconds) noexcept {
    // YYYY-MM-DDTHH:MM:SS.f+ then Z or +HH:MM / -HH:MM
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digits(t, 0, 4, year) || t.size() < 20 || t[4] != '-' || !digits(t, 5, 2, month) || t[7] != '-' ||
        !digits(t, 8, 2, day) || t[10] != 'T' || !digits(t, 11, 2, hour) || t[13] != ':' ||
        !digits(t, 14, 2, minute) || t[16] != ':' || !digits(t, 17, 2, second) || t[19] != '.')
        return false;
    std::size_t i = 20;
    double fraction = 0, scale = 0.1;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        fraction += (t[i] - '0') * scale;
        scale /= 10;
        ++i;
    }
    if (i == 20) return false;  // a fraction needs at least one digit
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return false;
    int offset = 0;
    if (i < t.size() && t[i] == 'Z' && i + 1 == t.size()) {
        offset = 0;
    } else if (i + 6 == t.size() && (t[i] == '+' || t[i] == '-') && t[i + 3] == ':') {
        int oh = 0, om = 0;
        if (!digits(t, i + 1, 2, oh) || !digits(t, i + 4, 2, om) || oh > 23 || om > 59) return false;
        offset = (oh * 60 + om) * 60 * (t[i] == '-' ? -1 : 1);
    } else {
        return false;
    }
    const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    const std::int64_t whole = days * 86400 + hour * 3600 + minute * 60 + second - offset;
    seconds = static_cast<double>(whole) + fraction;
    return true;
}

StatRead Processes::readOf(std::int32_t pid) {
    if (!sweeping_) return readProcessStatWhy(pid, procRoot);
    auto known = stats_.find(pid);
    if (known == stats_.end()) known = stats_.emplace(pid, readProcessStatWhy(pid, procRoot)).first;
    return known->second;
}

bool Processes::isAlive(std::int32_t pid) noexcept {
    try {
        return processRuns(pid, [&] { return statOf(pid); });
    } catch (...) {
        BC_ESCAPED();
        return processRuns(pid, procRoot);
    }
}

ProcessState Processes::state(std::int32_t pid) noexcept {
    try {
        // Many sessions may share one process: within a sweep it is signalled once.
        if (!sweeping_) return processState(pid, [&] { return readOf(pid); });
        auto known = states_.find(pid);
        if (known == states_.end()) known = states_.emplace(pid, processState(pid, [&] { return readOf(pid); })).first;
        return known->second;
    } catch (...) {
        BC_ESCAPED();
        return processState(pid, [&] { return readProcessStatWhy(pid, procRoot); });
    }
}

std::optional<Processes::Start> Processes::startOf(std::int32_t pid) noexcept {
    std::optional<ProcessStat> stat;
    try {
        stat = statOf(pid);
    } catch (...) {
        BC_ESCAPED();
        stat = readProcessStat(pid, procRoot);
    }
    if (!stat) return std::nullopt;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0) return std::nullopt;
    return Start{stat->startTicks,
                 bootTime() + static_cast<double>(stat->startTicks) / static_cast<double>(ticksPerSecond)};
}

std::vector<std::int32_t> childrenOf(const std::string& procRoot, std::int32_t pid) {
    std::vector<std::int32_t> out;
    if (pid < 1) return out;
    const std::string tasks = procRoot + "/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir) return out;
    bool listed = false;    // some thread's list was read
    bool unlisted = false;  // some thread had none
    std::string path;
    std::string list;
    char buffer[4096];
    while (dirent* e = ::readdir(dir)) {
        if (!processIdNamed(e->d_name)) continue;
        path.assign(tasks).append("/").append(e->d_name).append("/children");
        // "123 456 ": read whole, however long, then split at the blanks.
        Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)};
        if (!file.open()) {
            unlisted = unlisted || errno == ENOENT;
            continue;
        }
        listed = true;
        list.clear();
        for (;;) {
            ssize_t got = ::read(file.get(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            list.append(buffer, static_cast<std::size_t>(got));
        }
        const char* at = list.data();
        const char* end = list.data() + list.size();
        while (at < end) {
            while (at < end && (*at == ' ' || *at == '\n')) ++at;
            std::int32_t child = 0;
            auto [stop, ec] = std::from_chars(at, end, child);
            if (ec != std::errc() || stop == at) break;
            if (child > 0 && std::find(out.begin(), out.end(), child) == out.end()) out.push_back(child);
            at = stop;
        }
    }
    ::closedir(dir);
    if (listed || !unlisted) return out;
    // A kernel that keeps no children lists: the parent field of every process's stat.
    for (pid_t other : processIds(procRoot))
        if (auto stat = readProcessStat(other, procRoot); stat && stat->parent == pid) out.push_back(other);
    return out;
}

namespace {

// The children of `pid` that run a command through a shell snapshot; with `first`, the first only.
std::vector<std::int32_t> shellChildren(const std::string& procRoot, std::int32_t pid, bool first) {
    constexpr std::string_view needle = "shell-snapshots";
    std::vector<std::int32_t> out;
    for (std::int32_t child : childrenOf(procRoot, pid)) {
        const std::string line = commandLine(procRoot + "/" + std::to_string(child) + "/cmdline");
        if (line.empty() || line.find(needle) == std::string::npos) continue;
        out.push_back(child);
        if (first) break;
    }
    return out;
}

}  // namespace

bool Processes::hasBackgroundShell(std::int32_t pid) noexcept {
    if (pid < 1) return false;
    try {
        // Within a sweep every shell child is looked for: the watch on their exits asks next.
        if (!sweeping_) return !shellChildren(procRoot, pid, true).empty();
        auto known = shells_.find(pid);
        if (known == shells_.end()) known = shells_.emplace(pid, shellChildren(procRoot, pid, false)).first;
        return !known->second.empty();
    } catch (...) {
        BC_ESCAPED();
        return false;
    }
}

std::vector<std::int32_t> Processes::backgroundShells(std::int32_t pid) noexcept {
    if (pid < 1) return {};
    try {
        auto& seen = sweeping_ ? shells_ : sweptShells_;
        if (auto known = seen.find(pid); known != seen.end()) return known->second;
        auto found = shellChildren(procRoot, pid, false);
        if (sweeping_) shells_.emplace(pid, found);
        return found;
    } catch (...) {
        BC_ESCAPED();
        return {};
    }
}

void Processes::forgetSweep() noexcept {
    stats_.clear();
    states_.clear();
    shells_.clear();
    boot_.reset();
}

void Processes::beginSweep() noexcept {
    sweeping_ = true;
    forgetSweep();
    sweptShells_.clear();
}

void Processes::endSweep() noexcept {
    sweeping_ = false;
    sweptShells_ = std::move(shells_);
    forgetSweep();
}

double Processes::bootTime() noexcept {
    if (sweeping_ && boot_) return *boot_;
    double boot = 0;
    try {
        // The "btime" line; /proc/stat is a few KiB, longer with many processors.
        Descriptor file{::open(procStat.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)};
        std::string text;
        char buffer[8192];
        while (file.open() && text.size() < (1u << 20)) {
            ssize_t got = ::read(file.get(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        std::string_view view = text;
        for (std::size_t at = 0; at < view.size();) {
            std::size_t end = view.find('\n', at);
            if (end == std::string_view::npos) end = view.size();
            const std::string_view line = view.substr(at, end - at);
            at = end + 1;
            if (!line.starts_with("btime ")) continue;
            std::int64_t value = 0;
            auto [stop, ec] = std::from_chars(line.data() + 6, line.data() + line.size(), value);
            if (ec == std::errc() && stop != line.data() + 6) boot = static_cast<double>(value);
            break;
        }
    } catch (...) {
        BC_ESCAPED();
    }
    if (sweeping_) boot_ = boot;
    return boot;
}

bool Processes::transcriptMoved(const std::string& path, double since) noexcept {
    try {
        Transcript transcript(path);
        auto tail = transcript.tail(kWindow);
        if (!tail || tail->bytes.empty()) return false;
        // A window that begins inside a character: its first bytes belong to the line before.
        std::size_t skip = 0;
        if (tail->start > 0)
            while (skip < 3 && skip < tail->bytes.size() &&
                   (static_cast<unsigned char>(tail->bytes[skip]) & 0xC0) == 0x80)
                ++skip;
        const std::string_view window = std::string_view(tail->bytes).substr(skip);
        if (!validUtf8(window)) return false;
        std::size_t end = window.size();
        while (end > 0) {
            std::size_t start = window.rfind('\n', end - 1);
            start = (start == std::string::npos) ? 0 : start + 1;
            std::string_view line(window.data() + start, end - start);
            std::string whole;
            if (start == 0 && tail->start > 0) {
                // The window's first line began before it (a tool result can be far longer than
                // the window): read back to its start, within the read-back limit, once.
                const off_t limit = std::max<off_t>(tail->length - kReadBack, 0);
                auto before = transcript.lineStartBefore(tail->start, limit);
                if (!before) return false;
                whole = *before + std::string(tail->bytes.data(), skip) + std::string(line);
                if (!validUtf8(whole)) return false;
                line = whole;
            }
            end = start > 0 ? start - 1 : 0;
            if (line.empty()) continue;
            auto parsed = parseJson(line);
            if (!parsed || !parsed->is_object() || parsed->empty()) continue;
            auto stamp = parsed->find("timestamp");
            if (stamp == parsed->end() || !stamp->is_string()) continue;
            double at = 0;
            if (!parseStampWithFraction(stamp->get_ref<const std::string&>(), at)) continue;
            if (since >= at) return false;
            if (countsAsMoving(*parsed)) return true;
        }
    } catch (...) {
        BC_ESCAPED();
    }
    return false;
}

}  // namespace brindlecove
