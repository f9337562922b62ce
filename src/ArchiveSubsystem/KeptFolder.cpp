/*
 * Stores the list of kept-forever transcripts as JSON lines in one index file, and leaves the
 * transcript copies themselves to a CopyFolder. Loading parses the index line by line and notes in
 * `keepAside_` whether some of it could not be read; the next save looks at that flag before it
 * replaces the file. Load therefore has to run before save, or unreadable lines are overwritten
 * without being set aside.
 */
#include "ArchiveSubsystem/KeptFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "FileAdapter/FileOps.h"
#include "Kernel/Escaped.h"
namespace brindlecove {

namespace {

enum class Reading { missing, whole, failed };

// Hands every non-empty line of a regular file to `line`, reading in chunks.
template <class Line>
Reading eachLine(const std::filesystem::path& path, const Line& line) {
    const Descriptor file = files::openRegular(path);
    // Only ENOENT counts as missing. Any other failure to open makes `load` ask for the old index
    // to be set aside.
    if (!file.open()) return errno == ENOENT ? Reading::missing : Reading::failed;
    std::string pending;
    char buffer[65536];
    Reading result = Reading::whole;
    for (;;) {
        ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = Reading::failed;
            break;
        }
        if (n == 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t start = 0;
        // With "a\n\nbc" pending, "a" is handed over, the empty line at index 2 is skipped because
        // `lf` equals `start`, and "bc" stays in `pending` until the next chunk completes it.
        for (std::size_t lf; (lf = pending.find('\n', start)) != std::string::npos; start = lf + 1)
            if (lf > start) line(std::string_view(pending).substr(start, lf - start));
        pending.erase(0, start);
    }
    // The last line counts even without a line feed. After a read error it may be cut short, but
    // the result is then `failed` anyway.
    if (!pending.empty()) line(std::string_view(pending));
    return result;
}

}  // namespace

std::string indexText(const std::vector<ForeverEntry>& entries) {
    std::string text;
    for (const auto& entry : entries) {
        if (auto line = indexLine(entry)) text.append(*line).push_back('\n');
    }
    return text;
}

std::vector<ForeverEntry> KeptFolder::load() noexcept {
    std::vector<ForeverEntry> entries;
    try {
        bool skipped = false;
        Reading r = eachLine(index(), [&](std::string_view line) {
            auto parsed = parseJson(line);
            auto entry =
                parsed ? ForeverEntry::fromJson(parsed.value()) : Result<ForeverEntry>(parsed.error());
            if (entry)
                entries.push_back(std::move(entry).value());
            else
                skipped = true;
        });
        // A missing index leaves the flag unset, as there is nothing to set aside. After a failed
        // read the entries parsed so far are still returned.
        keepAside_ = skipped || r == Reading::failed;
    } catch (...) {
        BC_ESCAPED();
        keepAside_ = true;
    }
    return entries;
}

void KeptFolder::save(const std::vector<ForeverEntry>& entries) noexcept {
    try {
        std::string text = indexText(entries);
        files::makeFolders(copies_.folder());
        if (keepAside_) {
            files::keepUnreadable(index());
            // Cleared only once the old index has been set aside: if that throws, the index is not
            // replaced and the next save tries again.
            keepAside_ = false;
        }
        files::writeAtomically(index(), text, files::Durability::later);
    } catch (...) {
        BC_ESCAPED();
    }
}

bool KeptFolder::store(const std::string& session, const std::string& source) noexcept {
    return copies_.store(session, source);
}

std::string KeptFolder::file(const std::string& session) const noexcept {
    try {
        auto copy = copies_.copyFile(session);
        return copy ? copy->string() : std::string();
    } catch (...) {
        BC_ESCAPED();
        return {};
    }
}

}  // namespace brindlecove
