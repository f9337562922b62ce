#pragma once

// Asks Claude Haiku through the developer's own `claude` command line: one
// run per question, the system prompt as an argument, the user message on
// standard input (never on the command line), the JSON answer on standard output.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kernel/Config.h"
#include "ModelAdapter/CompanionModel.h"
#include "SubprocessAdapter/Launcher.h"

namespace brindlecove {

class HaikuCLI final : public CompanionModel {
public:
    struct Setup {
        // The user's home folder; none: the current user's.
        std::optional<std::string> home;
        // The environment the child's is made from; none: this process's own.
        std::optional<Environment> environment;
        // Seconds a run may take before it is stopped.
        double timeout = Config::Companion::timeout;
        // The program that looks `claude` up on the child's PATH.
        std::string env = "/usr/bin/env";
    };

    HaikuCLI();
    explicit HaikuCLI(Setup setup);

    // Blocks until the child has exited, then calls `then` on this thread.
    void ask(const std::string& system, const std::string& user, Completion then) noexcept override;

    // The working folder of every run: home + "/.claude/hud/companion".
    static std::string folder(std::string_view home);

    // "claude -p --model haiku ..." with the system prompt as the last argument.
    static std::vector<std::string> arguments(std::string_view system);

    // The given environment with HUD_SKIP=1 (the companion's own run must not
    // report itself through the hook) and a PATH widened by the usual
    // install folders of the command line.
    static Environment environment(const Environment& given, std::string_view home);

    // The answer is the JSON output's "result"; a failed run is a problem.
    static ModelReply reply(std::string_view output, int status);

private:
    Setup setup_;
    Launcher launcher_;
};

}  // namespace brindlecove
