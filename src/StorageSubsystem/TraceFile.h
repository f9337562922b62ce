#pragma once

#include <sys/types.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Kernel/Clock.h"
#include "Kernel/Descriptor.h"

namespace brindlecove {

// Appends trace lines to one file per local month, trace/yyyy-MM.jsonl. The
// month's file stays open between lines and is reopened when the month changes
// or the file has vanished. Whenever a month's file is opened, the month files
// more than three months older than it are removed (regular files only; links
// and other names are left alone), so the folder stays small. Appends may come
// from any thread; one lock keeps the lines whole and in order. Nothing is ever
// reported: a line that cannot be written is dropped. A line cut short (a full
// disk) is cut off again when nothing came after it; otherwise, and whenever the
// file does not end in a line feed, the next line starts with one, so the cut
// bytes stand on a line of their own and no whole line is glued onto them.
class TraceFile {
public:
    // `clock` must outlive the trace file.
    TraceFile(std::filesystem::path folder, const Clock& clock);
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    void append(std::string_view line);

    // "yyyy-MM" of a moment in local time, Gregorian with ASCII digits.
    static std::string monthName(double secondsSince1970);

    // Month files kept besides the one being written: this many months before it.
    static constexpr int kMonthsKept = 3;

private:
    struct Open {
        std::string name;
        Descriptor fd;
        dev_t device;
        ino_t inode;
        bool cut;  // the file ends inside a line
    };
    std::optional<Open> handle(const std::string& month);
    bool stillThere(const Open& open) const;
    // Removes the month files older than the kept months before `month`.
    void pruneBefore(const std::string& month) const;

    std::filesystem::path folder_;
    const Clock& clock_;
    std::mutex lock_;
    std::optional<Open> open_;
};

// Replaces the heartbeat file's content atomically with `text`; the data folder
// is not created for it and a failure leaves the old file as it was.
void writeHeartbeat(const std::filesystem::path& file, std::string_view text);

}  // namespace brindlecove
