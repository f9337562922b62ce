#pragma once

// The one way this program starts a child process: an argument vector (never
// a shell), an explicit environment and working folder, standard input from
// given bytes or /dev/null, standard output and standard error captured or
// discarded, the soft descriptor limit the program was given (not the raised
// one it runs with), and an optional deadline after which the child's process
// group gets SIGTERM and, after a short grace, SIGKILL.
//
// Both pipes are read while standard input is written, so a child that
// writes a lot before reading all of its input cannot deadlock us. Every
// descriptor we open is close-on-exec, and the child starts with every
// descriptor above 2 closed, its signal mask empty and default dispositions.
// A run never throws and never raises SIGPIPE in the caller.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brindlecove {

// What happens to one output stream of the child.
enum class OutputMode {
    discard,  // sent to /dev/null
    capture,  // collected into the result
};

using Environment = std::map<std::string, std::string>;

struct LaunchRequest {
    // An absolute or relative path, or a bare command name, which is looked
    // up on the PATH of `environment` (not of this process).
    std::string program;
    // The arguments after the program name (argv[1...]).
    std::vector<std::string> arguments;
    // The child's whole environment; nothing is inherited implicitly
    // (start from `Launcher::currentEnvironment()` to inherit).
    Environment environment;
    // The child's working folder.
    std::string workingFolder = "/";
    // Bytes written to the child's standard input, then closed; none: /dev/null.
    std::optional<std::string> input;
    OutputMode output = OutputMode::discard;
    OutputMode errors = OutputMode::discard;
    // Seconds the child may run; none: no limit.
    std::optional<double> deadline;
    // Seconds between SIGTERM and SIGKILL once the deadline has passed.
    double grace = 1.0;
    // Captured bytes kept per stream; more is read and dropped (`truncated`).
    std::size_t captureLimit = 16 * 1024 * 1024;
    // The child's soft limit on open descriptors (never above our hard limit); none: the one
    // this program was given at start (see DescriptorLimit.h), else our own.
    std::optional<std::uint64_t> descriptorLimit;

    bool operator==(const LaunchRequest&) const = default;
};

struct LaunchResult {
    // False when the child could not be started (missing program, not
    // executable, bad working folder, no resources); `failure` says why.
    bool started = false;
    // The exit code when the child exited normally.
    std::optional<int> exitCode;
    // The signal number when a signal ended the child.
    std::optional<int> signal;
    // The deadline passed and the child was ended by us.
    bool timedOut = false;
    // A captured stream was longer than `captureLimit`.
    bool truncated = false;
    std::string output;
    std::string errors;
    std::string failure;

    // Started, exited normally with code 0, and did not run out of time.
    bool succeeded() const noexcept { return started && !timedOut && exitCode == 0; }
    // Not started, or ended in failure before its deadline (a child still running at the
    // deadline has not failed).
    bool failedInTime() const noexcept { return !started || (!timedOut && exitCode != 0); }

    bool operator==(const LaunchResult&) const = default;
};

class Launcher {
public:
    // Runs the request to its end on the calling thread. Thread-safe: many
    // threads may run children at once.
    LaunchResult run(const LaunchRequest& request) const noexcept;

    // A copy of this process's environment.
    static Environment currentEnvironment();
};

}  // namespace brindlecove
