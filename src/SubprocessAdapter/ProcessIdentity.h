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
#include <vector>

namespace brindlecove {

// Three fields of /proc/<pid>/stat: the state letter (field 3), the start time in clock
// ticks since boot (field 22) and the parent (field 4).
struct ProcessStat {
    char state = '?';
    std::uint64_t startTicks = 0;
    pid_t parent = 0;

    bool operator==(const ProcessStat&) const = default;
    bool zombie() const noexcept { return state == 'Z' || state == 'X'; }
};

// The fields of a stat line; none when it is not one. The command name (field 2) stands in
// parentheses and may itself hold spaces and parentheses: the fields after it are counted from
// the last ')'.
std::optional<ProcessStat> parseProcessStat(std::string_view line) noexcept;

// A decimal process id as /proc names its entries ("1234", never "0" or "012"); none otherwise.
std::optional<pid_t> processIdNamed(std::string_view name) noexcept;

// The ids of the processes listed in the table now, in its order: the one walk over the
// table's entries (threads are not listed at its top). Empty when it cannot be listed.
std::vector<pid_t> processIds(const std::string& procRoot = "/proc");

// The stat of a running (or zombie) process; none when there is no such process or the
// table cannot be read. `procRoot` is where the process table is mounted.
std::optional<ProcessStat> readProcessStat(pid_t pid, const std::string& procRoot = "/proc") noexcept;

// A read of /proc/<pid>/stat that says why it failed: `error` is the errno of the open or read
// (0 when what was read is not a stat line).
struct StatRead {
    std::optional<ProcessStat> stat;
    int error = 0;
};
StatRead readProcessStatWhy(pid_t pid, const std::string& procRoot = "/proc") noexcept;

// Whether a process with that id exists and has not exited: signal 0 reaches it and its stat
// does not show it as a zombie. Ids below 1 never exist (signalling them would reach whole
// process groups). `readStat` gives the stat, asked after the signal reached the process; a
// caller that keeps stats hands its own.
bool processRuns(pid_t pid, const std::function<std::optional<ProcessStat>()>& readStat);
// The same, reading /proc/<pid>/stat under `procRoot`.
bool processRuns(pid_t pid, const std::string& procRoot = "/proc") noexcept;

// What can be told of a process now: `ended` when signal 0 finds none (or one of another user)
// or its stat shows it exited (a zombie, or the entry gone with it); `unknown` when the stat
// cannot be read for another reason (no descriptor free, no permission, not a stat line), so
// that nothing is concluded from a failed read. `readStat` as for `processRuns`.
enum class ProcessState { running, ended, unknown };
ProcessState processState(pid_t pid, const std::function<StatRead()>& readStat);

}  // namespace brindlecove
