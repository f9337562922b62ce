/*
 * Adapts the process mechanics to the port's types: calls go straight to one `Processes` object,
 * and the two results that differ in type are translated here.
 */
#pragma once

// The sessions' process probe on the real machine: their port, answered by the
// process mechanics below (SubprocessAdapter/ProcessProbe.h), which know nothing
// of the sessions.

#include <cstdint>
#include <optional>
#include <string>

#include "SessionsFeature/SessionsPorts.h"
#include "SubprocessAdapter/ProcessProbe.h"

namespace brindlecove {

class SessionsProbe final : public ProcessProbe {
public:
    bool isAlive(std::int32_t pid) noexcept override { return processes_.isAlive(pid); }
    Liveness liveness(std::int32_t pid) noexcept override {
        // No default label: a state the process check cannot settle leaves the switch and is
        // reported as unknown, so it is not mistaken for an ended process.
        switch (processes_.state(pid)) {
            case ProcessState::running: return Liveness::alive;
            case ProcessState::ended: return Liveness::gone;
            case ProcessState::unknown: break;
        }
        return Liveness::unknown;
    }
    bool hasBackgroundShell(std::int32_t pid) noexcept override { return processes_.hasBackgroundShell(pid); }
    std::vector<std::int32_t> backgroundShells(std::int32_t pid) noexcept override {
        return processes_.backgroundShells(pid);
    }
    double bootTime() noexcept override { return processes_.bootTime(); }
    bool transcriptMoved(const std::string& path, double since) noexcept override {
        return processes_.transcriptMoved(path, since);
    }
    std::optional<ProcessStart> startOf(std::int32_t pid) noexcept override {
        // No start stays none; otherwise token and time are copied into the port's own type.
        const auto start = processes_.startOf(pid);
        if (!start) return std::nullopt;
        return ProcessStart{start->token, start->at};
    }
    void beginSweep() noexcept override { processes_.beginSweep(); }
    void endSweep() noexcept override { processes_.endSweep(); }

private:
    // One object serves the sweep calls and the queries made between them.
    Processes processes_;
};

}  // namespace brindlecove
