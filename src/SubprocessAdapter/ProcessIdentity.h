#pragma once

// What the kernel's process table says of one process: whether it has exited (a zombie
// not yet reaped by its parent is gone for every purpose of ours) and when it started,
// which tells a process from a later one that was given the same id.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brindlecove {

// Two fields of /proc/<pid>/stat: the state letter (field 3) and the start time in clock
// ticks since boot (field 22).
struct ProcessStat {
    char state = '?';
    std::uint64_t startTicks = 0;

    bool operator==(const ProcessStat&) const = default;
    bool zombie() const noexcept { return state == 'Z' || state == 'X'; }
};

// The fields of a stat line; none when it is not one. The command name (field 2) stands in
// parentheses and may itself hold spaces and parentheses: the fields after it are counted from
// the last ')'.
std::optional<ProcessStat> parseProcessStat(std::string_view line) noexcept;

// The stat of a running (or zombie) process; none when there is no such process or the
// table cannot be read. `procRoot` is where the process table is mounted.
std::optional<ProcessStat> readProcessStat(pid_t pid, const std::string& procRoot = "/proc") noexcept;

// Whether a process with that id exists and has not exited: signal 0 reaches it and its stat
// does not show it as a zombie. Ids below 1 never exist (signalling them would reach whole
// process groups). `readStat` gives the stat, asked after the signal reached the process; a
// caller that keeps stats hands its own.
bool processRuns(pid_t pid, const std::function<std::optional<ProcessStat>()>& readStat);
// The same, reading /proc/<pid>/stat under `procRoot`.
bool processRuns(pid_t pid, const std::string& procRoot = "/proc") noexcept;

}  // namespace brindlecove
