#pragma once

// The script engine on this platform: an osascript-compatible program that
// reads the script on its standard input and prints the result followed by
// one line feed. The script never reaches a command line or a shell.

#include <optional>
#include <string>

#include "SubprocessAdapter/Launcher.h"
#include "TerminalAdapter/AppleScript.h"

namespace brindlecove {

struct OsascriptSettings {
    // The program that runs the scripts.
    std::string program = "/usr/bin/osascript";
    // Seconds a script may run before it is ended and counts as failed; longer
    // than the longest legitimate script (opening several tabs, with their
    // pauses), short enough that a hung terminal cannot hold the run lock.
    double timeLimit = 30.0;

    bool operator==(const OsascriptSettings&) const = default;
};

class OsascriptEngine final : public ScriptEngine {
public:
    explicit OsascriptEngine(OsascriptSettings settings = {});

    const OsascriptSettings& settings() const noexcept { return settings_; }

    // Exit 0: the printed result without its one trailing line feed. A program
    // that is missing, fails, is ended by a signal, runs out of time or prints
    // more than the capture limit: nothing.
    std::optional<std::string> execute(const std::string& source) noexcept override;

private:
    OsascriptSettings settings_;
    Launcher launcher_;
};

}  // namespace brindlecove
