#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brindlecove {

// One look at the process table: every process's parent, from the PPid field of
// /proc/<n>/stat (read after the last ")", since a command name may hold one).
// Processes only: threads are not listed at the top of /proc. Command lines are
// read only for the children asked about, once each.
class ProcessTable {
public:
    // One pass over `procRoot`; entries that vanish meanwhile are left out.
    static ProcessTable read(const std::string& procRoot);

    // Whether a direct child of `pid` has `needle` in its arguments joined with
    // spaces. A child that is gone by now, or whose command line is empty (a
    // zombie), matches nothing.
    bool childRuns(std::int32_t pid, std::string_view needle);

    std::size_t size() const noexcept { return count_; }

private:
    std::string root_;
    std::size_t count_ = 0;
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> children_;
    std::unordered_map<std::int32_t, std::string> commandLines_;
};

// What the sessions ask of processes and the machine, answered from the operating
// system (Brindlecove/SessionsProbe.h hands it to them as their probe): signal 0
// for liveness, the process table for background shells, /proc/stat for the boot
// time, and the tail of the agent's transcript. Within
// a sweep every background-shell question is answered from one pass over the
// process table, taken at the first question; outside a sweep each question
// takes its own. Every failure answers false (0 for the boot time); nothing is
// logged. Used on one thread at a time (the sweep's).
class Processes {
public:
    // Alive exactly when signal 0 reaches it and it has not exited; a process of
    // another user (EPERM) counts as not alive, and so does a zombie (exited, not
    // yet reaped). Ids below 1 are never alive.
    bool isAlive(std::int32_t pid) noexcept;
    // Whether a direct child's command line contains "shell-snapshots".
    bool hasBackgroundShell(std::int32_t pid) noexcept;
    void beginSweep() noexcept;
    void endSweep() noexcept;
    double bootTime() noexcept;
    // Whether the last 64 KiB of the transcript hold a line stamped after
    // `since` that shows the agent moving on: a Claude Code "assistant",
    // "user" or "call-started" line, or a Codex `response_item` that is a user
    // or assistant message or a tool call's output.
    bool transcriptMoved(const std::string& path, double since) noexcept;
    // When a process started: `token` never changes while it lives, `at` is the moment in
    // seconds since 1970.
    struct Start {
        std::uint64_t token = 0;
        double at = 0;
        bool operator==(const Start&) const = default;
    };
    // From the process table: field 22 of /proc/<pid>/stat as the token, and the boot
    // time plus those ticks as the moment.
    std::optional<Start> startOf(std::int32_t pid) noexcept;

    // Where the kernel's boot time is read ("btime" line).
    std::string procStat = "/proc/stat";
    // Where the process table is mounted; tests may point it at a folder of their own.
    std::string procRoot = "/proc";

    // How much of a transcript's end is read; when the walk reaches the window's first line
    // and that line began before the window, it is read back to its start, no further than
    // this many bytes from the file's end in all.
    static constexpr std::int64_t kWindow = 65536;
    static constexpr std::int64_t kReadBack = 4 << 20;

    // How many passes over the process table this probe has taken.
    std::size_t passes() const noexcept { return passes_; }

private:
    bool sweeping_ = false;
    std::unique_ptr<ProcessTable> table_;  // the sweep's, from its first shell question
    std::size_t passes_ = 0;
};

// An RFC 3339 time with fractional seconds ("2025-11-29T15:18:16.513Z",
// "2025-11-29T16:18:16.5+01:00") as seconds since 1970; false when the text
// is not in that form.
bool parseStampWithFraction(std::string_view text, double& seconds) noexcept;

}  // namespace brindlecove
