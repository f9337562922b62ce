#include "StorageSubsystem/TraceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "FileAdapter/FileOps.h"
#include "FileAdapter/Paths.h"

namespace brindlecove {

TraceFile::TraceFile(std::filesystem::path folder, const Clock& clock)
    : folder_(std::move(folder)), clock_(clock) {}

TraceFile::~TraceFile() = default;

std::string TraceFile::monthName(double secondsSince1970) {
    files::LocalTime t = files::localTime(secondsSince1970);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d", t.year, t.month);
    return text;
}

namespace {

// The "yyyy-MM" of a month file's name "yyyy-MM.jsonl", or none for any other name.
std::optional<std::string> monthOfFileName(const std::string& name) {
    if (name.size() != 13 || name.compare(7, 6, ".jsonl") != 0 || name[4] != '-') return std::nullopt;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u})
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
    return name.substr(0, 7);
}

// The "yyyy-MM" text `back` months before the given one.
std::string monthsBefore(const std::string& month, int back) {
    int year = std::stoi(month.substr(0, 4));
    int index = year * 12 + (std::stoi(month.substr(5, 2)) - 1) - back;
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d", index / 12, index % 12 + 1);
    return text;
}

}  // namespace

void TraceFile::pruneBefore(const std::string& month) const {
    if (!monthOfFileName(month + ".jsonl")) return;
    // Month texts of equal length order as the months do.
    const std::string oldestKept = monthsBefore(month, kMonthsKept);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        auto fileMonth = monthOfFileName(name);
        if (!fileMonth || *fileMonth >= oldestKept) continue;
        struct stat st {};
        // lstat: a link is never followed, and never removed.
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        ::unlink(it->path().c_str());
    }
}

bool TraceFile::stillThere(const Open& open) const {
    struct stat st {};
    std::filesystem::path path = folder_ / (open.name + ".jsonl");
    return ::lstat(path.c_str(), &st) == 0 && st.st_dev == open.device && st.st_ino == open.inode;
}

std::optional<TraceFile::Open> TraceFile::handle(const std::string& month) {
    open_.reset();
    files::makeFolders(folder_);
    std::filesystem::path path = folder_ / (month + ".jsonl");
    // O_APPEND: every line lands at the end, whoever else appends to the file.
    // Read too: its last byte says whether it ends inside a line.
    Descriptor fd(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    if (!fd.open()) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    pruneBefore(month);
    // A file left ending inside a line (a cut write of another run) gets its next line on a line of its own.
    char last = '\n';
    bool cut = st.st_size > 0 && ::pread(fd.get(), &last, 1, st.st_size - 1) == 1 && last != '\n';
    return Open{month, std::move(fd), st.st_dev, st.st_ino, cut};
}

void TraceFile::append(std::string_view line) {
    std::lock_guard<std::mutex> guard(lock_);
    std::string month = monthName(clock_.now());
    if (!open_ || open_->name != month || !stillThere(*open_)) open_ = handle(month);
    if (!open_) return;

    std::string bytes;
    bytes.reserve(line.size() + 2);
    if (open_->cut) bytes.push_back('\n');
    bytes.append(line);
    bytes.push_back('\n');

    // One write per line, so lines from another appender cannot split it.
    struct stat before {};
    const bool sized = ::fstat(open_->fd.get(), &before) == 0;
    ssize_t n;
    do {
        n = ::write(open_->fd.get(), bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(bytes.size())) {
        open_->cut = false;
        return;
    }
    if (n <= 0) return;  // nothing written: the line is dropped, the file is as it was
    // A short write (a full disk): the line is dropped. Its start is cut off again when the
    // file is still exactly as this write left it; after another appender's line, or when
    // that fails, the next line starts on a line of its own.
    struct stat after {};
    const bool untouched = sized && ::fstat(open_->fd.get(), &after) == 0 && after.st_size == before.st_size + n;
    open_->cut = !(untouched && ::ftruncate(open_->fd.get(), before.st_size) == 0);
}

void writeHeartbeat(const std::filesystem::path& file, std::string_view text) {
    // Written again every minute: never worth a sync.
    files::writeAtomically(file, text, files::Durability::none);
}

}  // namespace brindlecove
