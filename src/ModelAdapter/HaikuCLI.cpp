/*
 * Runs the `claude` command line once per question and turns its exit status and output into a
 * `ModelReply`. `ask` prepares the folder, arguments and environment, blocks in the launcher, then
 * lets `reply` judge the outcome. A launch that fails or an exception becomes a problem text, and
 * these paths meet in the one `then` call at the end.
 */
#include "ModelAdapter/HaikuCLI.h"

#include "FileAdapter/FileOps.h"
#include "Kernel/Escaped.h"
#include "Kernel/Folders.h"
#include "Kernel/Json.h"
#include "Kernel/Queue.h"

namespace brindlecove {

namespace {

std::string currentHome() { return folders::home().string(); }

std::string notAnswered(int status) {
    return "The claude CLI didn't answer (exit " + std::to_string(status) + ").";
}

}  // namespace

HaikuCLI::HaikuCLI() : HaikuCLI(Setup{}) {}

HaikuCLI::HaikuCLI(Setup setup) : setup_(std::move(setup)) {}

std::string HaikuCLI::folder(std::string_view home) {
    return (folders::hudIn(std::filesystem::path(home)) / "companion").string();
}

std::vector<std::string> HaikuCLI::arguments(std::string_view system) {
    return {"claude",
            "-p",
            "--model",
            "haiku",
            "--output-format",
            "json",
            "--max-turns",
            "1",
            "--strict-mcp-config",
            "--system-prompt",
            std::string(system)};
}

Environment HaikuCLI::environment(const Environment& given, std::string_view home) {
    Environment child = given;
    auto path = given.find("PATH");
    // The fixed folders come first, so they win over the inherited PATH. With home /h and PATH
    // /bin the child gets /opt/homebrew/bin:/usr/local/bin:/h/.local/bin:/bin.
    child["PATH"] = "/opt/homebrew/bin:/usr/local/bin:" + std::string(home) +
                    "/.local/bin:" + (path != given.end() ? path->second : std::string("/usr/bin:/bin"));
    child["HUD_SKIP"] = "1";
    return child;
}

ModelReply HaikuCLI::reply(std::string_view output, int status) {
    // The status is tested first, so the output of a failed run is never parsed.
    if (status != 0) return {std::nullopt, notAnswered(status)};
    Json object = parseJsonOrDiscarded(output);
    // A run that exits 0 without printing a JSON object still counts as unanswered, reported as
    // exit 0.
    if (!object.is_object()) return {std::nullopt, notAnswered(0)};
    auto result = object.find("result");
    if (result != object.end() && result->is_string()) return {result->get<std::string>(), std::nullopt};
    // An object without a string "result" gives neither answer nor problem.
    return {};
}

void HaikuCLI::ask(const std::string& system, const std::string& user, Completion then) noexcept {
    BC_ON_QUEUE(Queue::companion);
    ModelReply r;
    try {
        std::string home = setup_.home ? *setup_.home : currentHome();
        std::string workingFolder = folder(home);
        files::makeFolders(workingFolder);  // a failure is left for the run itself to meet

        LaunchRequest request;
        request.program = setup_.env;
        request.arguments = arguments(system);
        request.environment =
            environment(setup_.environment ? *setup_.environment : Launcher::currentEnvironment(), home);
        request.workingFolder = workingFolder;
        request.input = user;
        request.output = OutputMode::capture;
        request.errors = OutputMode::discard;
        request.deadline = setup_.timeout;

        LaunchResult result = launcher_.run(request);
        if (!result.started) {
            r.problem = "Couldn't run the claude CLI.";
        } else {
            // Stopped by a signal (the deadline's SIGTERM among them): its number is the status.
            int status = result.exitCode ? *result.exitCode : result.signal.value_or(-1);
            // A run ended by signal 15 is reported as exit 15; with neither code nor signal, -1
            // still makes `reply` return a problem.
            r = reply(result.output, status);
        }
    } catch (...) {
        BC_ESCAPED();
        r = ModelReply{std::nullopt, "Couldn't run the claude CLI."};
    }
    // Called outside the `try`, so an exception from `then` can't lead to a second call; as `ask`
    // is noexcept, it would end the program.
    then(std::move(r.answer), std::move(r.problem));
}

}  // namespace brindlecove
