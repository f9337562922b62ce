/*
 * Runs one script per call by launching the configured program with the source on its standard
 * input, and turns the launch result into either the printed text or nothing.
 */
#include "TerminalAdapter/OsascriptEngine.h"
#include <utility>

#include "Kernel/Escaped.h"

namespace brindlecove {

OsascriptEngine::OsascriptEngine(OsascriptSettings settings) : settings_(std::move(settings)) {}

std::optional<std::string> OsascriptEngine::execute(const std::string& source) noexcept {
    try {
        LaunchRequest request;
        request.program = settings_.program;
        request.environment = Launcher::currentEnvironment();
        request.input = source;
        request.output = OutputMode::capture;
        request.errors = OutputMode::discard;
        request.deadline = settings_.timeLimit;
        LaunchResult result = launcher_.run(request);
        // A cut-off reply would read as a shorter, wrong answer.
        if (!result.succeeded() || result.truncated) return std::nullopt;
        std::string text = std::move(result.output);
        // Removes a single line feed, so a result that itself ends in one keeps it: "a\n\n"
        // becomes "a\n".
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    } catch (...) {
        BC_ESCAPED();
        return std::nullopt;
    }
}

}  // namespace brindlecove
