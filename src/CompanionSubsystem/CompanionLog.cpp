/*
 * Formats a line with its UTC time and appends it to a log file under one process-wide lock.
 */
#include "CompanionSubsystem/CompanionLog.h"

#include <fcntl.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "FileAdapter/FileOps.h"
#include "Kernel/Clock.h"
#include "Kernel/Descriptor.h"
#include "Kernel/Escaped.h"
#include "Kernel/Folders.h"

namespace brindlecove::CompanionLog {

namespace {

std::mutex& writeLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

std::filesystem::path fileIn(const std::filesystem::path& home) {
    return folders::hudIn(home) / "companion" / "log.txt";
}

std::filesystem::path file() {
    return fileIn(folders::home());
}

std::string stamp(double secondsSince1970) {
    // Floor rather than truncation keeps times before 1970 in the right second: -0.5 becomes -1,
    // 23:59:59. Converting a non-finite value to an integer would be undefined, so it counts as 0.
    double whole = std::isfinite(secondsSince1970) ? std::floor(secondsSince1970) : 0;
    std::time_t t = static_cast<std::time_t>(whole);
    std::tm parts{};
    if (!::gmtime_r(&t, &parts)) return "1970-01-01T00:00:00Z";
    // Room for six ints of up to 11 characters, six separators and the terminator: 73.
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::string entry(double secondsSince1970, std::string_view line) {
    std::string text = stamp(secondsSince1970);
    text += ' ';
    std::size_t start = text.size();
    text += line;
    for (std::size_t i = start; i < text.size(); ++i)
        if (text[i] == '\n' || text[i] == '\r') text[i] = ' ';
    text += '\n';
    return text;
}

void writeTo(const std::filesystem::path& log, std::string_view line, double secondsSince1970) {
    std::string text;
    try {
        // Built before the lock is taken, so formatting holds up no other writer; an exception
        // here drops the line.
        text = entry(secondsSince1970, line);
    } catch (...) {
        BC_ESCAPED();
        return;
    }
    std::lock_guard<std::mutex> guard(writeLock());
    files::makeFolders(log.parent_path());  // a failure shows up as the open failing
    // `O_APPEND` puts each write at the current end of the file, even if another process has added
    // to it. The mode counts only when the file is created.
    Descriptor fd(::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.open()) writeAll(fd.get(), text);
}

void write(std::string_view line) {
    // Resolved on the first call and kept for the life of the process.
    static const std::filesystem::path log = file();
    writeTo(log, line, SystemClock().now());
}

}  // namespace brindlecove::CompanionLog
