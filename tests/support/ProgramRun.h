#pragma once

// The built program run as a user runs it, on a data folder of the test's own, with the home
// and settings folders inside the test's folder too. Needs BC_PROGRAM and BC_FIXTURES.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "SubprocessAdapter/Launcher.h"
#include "support/ScratchFolder.h"

namespace brindlecove::testing {

inline std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct ProgramRun : ::testing::Test {
    ScratchFolder scratch;
    std::filesystem::path hud = scratch / "hud";
    std::filesystem::path defaults = scratch / "config" / "brindlecove" / "defaults";

    void copyData(const std::string& fixture) {
        std::error_code ec;
        std::filesystem::copy(std::filesystem::path(BC_FIXTURES) / fixture, hud,
                              std::filesystem::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << ec.message();
    }

    // The program with `arguments`; with `shellLine`, through /bin/sh, whose "$0" is the program.
    LaunchResult run(std::vector<std::string> arguments = {"--dump"}, const std::string& shellLine = "",
                     const std::map<std::string, std::string>& extra = {}) {
        LaunchRequest request;
        request.program = BC_PROGRAM;
        request.arguments = std::move(arguments);
        if (!shellLine.empty()) {
            request.program = "/bin/sh";
            request.arguments = {"-c", shellLine, BC_PROGRAM};
        }
        request.environment = {{"PATH", "/usr/bin:/bin"},
                               {"HUD_ROOT", hud.string()},
                               {"HOME", (scratch / "home").string()},
                               {"XDG_CONFIG_HOME", (scratch / "config").string()}};
        for (const auto& [name, value] : extra) request.environment[name] = value;
        request.output = OutputMode::capture;
        request.errors = OutputMode::capture;
        request.deadline = 60;
        return Launcher().run(request);
    }
};

}  // namespace brindlecove::testing
