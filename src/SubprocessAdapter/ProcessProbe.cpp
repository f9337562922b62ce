#include "SubprocessAdapter/ProcessProbe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>

#include "Kernel/Json.h"
#include "SubprocessAdapter/Launcher.h"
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

// Closes the descriptor on every way out.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// The end of a regular file, at most `window` bytes; empty on any failure.
std::string readTail(const std::string& path, std::int64_t window) {
    // Non-blocking, so a path naming a FIFO cannot hang the sweep; only regular files are read.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd < 0) return {};
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return {};
    off_t length = ::lseek(file.fd, 0, SEEK_END);
    if (length < 0) length = 0;
    const off_t start = length > window ? length - window : 0;
    ::lseek(file.fd, start, SEEK_SET);
    std::string out;
    char buffer[16384];
    while (static_cast<std::int64_t>(out.size()) < window) {
        ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    if (static_cast<std::int64_t>(out.size()) > window) out.resize(static_cast<std::size_t>(window));
    return out;
}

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

bool Processes::isAlive(std::int32_t pid) noexcept {
    return processRuns(pid, procRoot);
}

std::optional<ProcessStart> Processes::startOf(std::int32_t pid) noexcept {
    const auto stat = readProcessStat(pid, procRoot);
    if (!stat) return std::nullopt;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0) return std::nullopt;
    return ProcessStart{stat->startTicks,
                        bootTime() + static_cast<double>(stat->startTicks) / static_cast<double>(ticksPerSecond)};
}

bool Processes::hasBackgroundShell(std::int32_t pid) noexcept {
    if (pid < 1) return false;
    try {
        LaunchRequest request;
        request.program = pgrep;
        request.arguments = {"-P", std::to_string(pid), "-f", "shell-snapshots"};
        request.environment = Launcher::currentEnvironment();
        request.output = OutputMode::discard;
        request.errors = OutputMode::discard;
        request.deadline = 10.0;
        auto result = Launcher().run(request);
        return result.succeeded();
    } catch (...) {
        return false;
    }
}

double Processes::bootTime() noexcept {
    try {
        std::ifstream in(procStat);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.starts_with("btime ")) continue;
            std::int64_t value = 0;
            const char* first = line.data() + 6;
            auto [end, ec] = std::from_chars(first, line.data() + line.size(), value);
            if (ec != std::errc() || end == first) return 0;
            return static_cast<double>(value);
        }
    } catch (...) {
    }
    return 0;
}

bool Processes::transcriptMoved(const std::string& path, double since) noexcept {
    try {
        const std::string tail = readTail(path, kWindow);
        if (tail.empty() || !validUtf8(tail)) return false;
        std::size_t end = tail.size();
        while (end > 0) {
            std::size_t start = tail.rfind('\n', end - 1);
            start = (start == std::string::npos) ? 0 : start + 1;
            std::string_view line(tail.data() + start, end - start);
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
    }
    return false;
}

}  // namespace brindlecove
