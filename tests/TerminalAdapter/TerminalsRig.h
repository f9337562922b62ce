/*
 * Wires a complete terminal service to fakes so that a test can drive it step by step. Work for
 * opening and closing goes to two manual queues and waits there until the test runs it. Tests set
 * refused to turn a host away and read blocked to see which were reported.
 */
#pragma once

// A terminal service over two fake hosts, manual queues, fake signals and a
// recording link opener, with a refusable host and a record of blocked calls.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/ManualExecutor.h"
#include "PlatformAdapter/UserDefaults.h"
#include "TerminalAdapter/Terminals.h"
#include "TerminalsFakes.h"
#include "support/ScratchFolder.h"

namespace brindlecove::testing {

inline const std::string kTerminal = kTerminalName.bundleID;
inline const std::string kITerm = kITermName.bundleID;

// Members are built in the order they are declared, so terminals must stay last: its constructor
// takes the hosts, defaults, queues, signals and links declared above it.
struct Rig {
    explicit Rig(
        int survivesChecks = 0,
        std::function<bool(const std::string&)> installed = [](const std::string&) { return true; })
        : signals(std::make_shared<FakeSignals>(survivesChecks)),
          terminals({terminal, iterm}, defaults, std::move(installed),
                    Terminals::Platform{opening, closing, signals, links, {}}) {
        // The hooks capture this, so a rig must stay where it was built. As refused is read on
        // each call, a test can change it midway.
        terminals.allowed = [this](const std::string& id) { return id != refused; };
        terminals.blocked = [this](const std::string& id) { blocked.push_back(id); };
    }

    ScratchFolder folder;
    UserDefaults defaults{folder.path(), "app.brindlecoveapp"};
    std::shared_ptr<FakeHost> terminal = std::make_shared<FakeHost>(
        kTerminalName,
        TabList{{{"/dev/ttys001", "\u2733 build"}, {"/dev/ttys003", "tests"}}, "/dev/ttys003"});
    // Both hosts list ttys003, so a test of the combined listing has a duplicate to settle.
    std::shared_ptr<FakeHost> iterm = std::make_shared<FakeHost>(
        kITermName, TabList{{{"/dev/ttys003", "dup"}, {"/dev/ttys007", "docs"}}, "/dev/ttys007"});
    std::shared_ptr<ManualExecutor> opening = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> closing = std::make_shared<ManualExecutor>();
    std::shared_ptr<FakeSignals> signals;
    std::shared_ptr<RecordingOpener> links = std::make_shared<RecordingOpener>();
    std::string refused;
    std::vector<std::string> blocked;
    Terminals terminals;
};

}  // namespace brindlecove::testing
