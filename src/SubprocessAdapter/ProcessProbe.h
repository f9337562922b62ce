#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "SessionsFeature/SessionsPorts.h"

namespace brindlecove {

// The real process probe of the sessions feature, answered afresh on every
// call from the operating system: signal 0 for liveness, pgrep for background
// shells, /proc/stat for the boot time, and the tail of the agent's transcript.
// Every failure answers false (0 for the boot time); nothing is logged.
class Processes final : public ProcessProbe {
public:
    // Alive exactly when signal 0 reaches it and it has not exited; a process of
    // another user (EPERM) counts as not alive, and so does a zombie (exited, not
    // yet reaped). Ids below 1 are never alive.
    bool isAlive(std::int32_t pid) noexcept override;
    // Whether a direct child's command line contains "shell-snapshots".
    bool hasBackgroundShell(std::int32_t pid) noexcept override;
    double bootTime() noexcept override;
    // Whether the last 64 KiB of the transcript hold a line stamped after
    // `since` that shows the agent moving on: a Claude Code "assistant",
    // "user" or "call-started" line, or a Codex `response_item` that is a user
    // or assistant message or a tool call's output.
    bool transcriptMoved(const std::string& path, double since) noexcept override;
    // From the process table: field 22 of /proc/<pid>/stat as the token, and the boot
    // time plus those ticks as the moment.
    std::optional<ProcessStart> startOf(std::int32_t pid) noexcept override;

    // The program that lists child processes; tests may point it elsewhere.
    std::string pgrep = "/usr/bin/pgrep";
    // Where the kernel's boot time is read ("btime" line).
    std::string procStat = "/proc/stat";
    // Where the process table is mounted.
    std::string procRoot = "/proc";

    // How much of a transcript's end is read.
    static constexpr std::int64_t kWindow = 65536;
};

// An RFC 3339 time with fractional seconds ("2025-11-29T15:18:16.513Z",
// "2025-11-29T16:18:16.5+01:00") as seconds since 1970; false when the text
// is not in that form.
bool parseStampWithFraction(std::string_view text, double& seconds) noexcept;

}  // namespace brindlecove
