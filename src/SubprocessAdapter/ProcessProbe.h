#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "SubprocessAdapter/ProcessIdentity.h"

namespace brindlecove {

// The direct children of one process, as the kernel lists them for each of its threads
// (/proc/<pid>/task/<tid>/children): a child started by any thread has the process as its
// parent. Each child once; empty when the process is gone or the lists cannot be read. Where
// the kernel keeps no such lists, the processes whose stat names it as their parent.
std::vector<std::int32_t> childrenOf(const std::string& procRoot, std::int32_t pid);

// What the sessions ask of processes and the machine, answered from the operating
// system (Brindlecove/SessionsProbe.h hands it to them as their probe): signal 0 and
// /proc/<pid>/stat for liveness and start, the children of the process asked about
// for background shells (a pass over every process only where the kernel keeps no
// children lists), /proc/stat for the boot
// time, and the tail of the agent's transcript. Within a sweep each question reads
// its facts once and keeps them until the sweep ends: each process's stat (shared by
// liveness and start) and its state (signalled once), the boot time, and each process's background-shell children
// (kept for `backgroundShells` until the next sweep); outside a sweep every other
// question reads afresh. Every failure answers false (0 for
// the boot time); nothing is logged. Used on one thread at a time (the sweep's).
class Processes {
public:
    // Alive exactly when signal 0 reaches it and it has not exited; a process of
    // another user (EPERM) counts as not alive, and so does a zombie (exited, not
    // yet reaped). Ids below 1 are never alive.
    bool isAlive(std::int32_t pid) noexcept;
    // As `isAlive`, but a process whose stat cannot be read (no descriptor free, no
    // permission) is `unknown` rather than running.
    ProcessState state(std::int32_t pid) noexcept;
    // Whether a direct child's command line contains "shell-snapshots". A child whose
    // command line is empty matches nothing: a zombie, and also a child caught inside
    // its exec, whose new arguments the kernel has not set yet (briefly, just after the
    // parent is let go).
    bool hasBackgroundShell(std::int32_t pid) noexcept;
    // The direct children whose command line contains "shell-snapshots": the processes whose
    // end ends the background shell. Within a sweep, and after it until the next one begins,
    // the answer of the sweep's own look where the sweep asked about that process; otherwise
    // read afresh.
    std::vector<std::int32_t> backgroundShells(std::int32_t pid) noexcept;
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

private:
    // The stat of `pid`, or why it could not be read; within a sweep read once and kept
    // until it ends.
    StatRead readOf(std::int32_t pid);
    std::optional<ProcessStat> statOf(std::int32_t pid) { return readOf(pid).stat; }
    void forgetSweep() noexcept;

    bool sweeping_ = false;
    // The sweep's facts, each read once.
    std::unordered_map<std::int32_t, StatRead> stats_;
    std::unordered_map<std::int32_t, ProcessState> states_;
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> shells_;  // each process's shell children
    std::optional<double> boot_;
    // The last sweep's shell children, kept until the next sweep begins.
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> sweptShells_;
};

// An RFC 3339 time with fractional seconds ("2025-11-29T15:18:16.513Z",
// "2025-11-29T16:18:16.5+01:00") as seconds since 1970; false when the text
// is not in that form.
bool parseStampWithFraction(std::string_view text, double& seconds) noexcept;

}  // namespace brindlecove
