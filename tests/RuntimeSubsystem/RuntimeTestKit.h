#pragma once

// A runtime over a sessions model with fake ports, and the triggers it sends written as
// "Name {json}" lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RuntimeSubsystem/Runtime.h"
#include "SessionsFeature/SessionsModelTest.h"

namespace brindlecove::testing {

inline std::string describe(const AnyTrigger& trigger) {
    return std::string(trigger.traceName()) + " " + dumpJson(trigger.toJson());
}

struct RuntimeTest : SessionsModelTest {
    std::vector<std::string> sent;
    std::unique_ptr<Runtime> runtime;

    Runtime& makeRuntime() {
        if (!model) make();
        runtime = std::make_unique<Runtime>(*model, [this](AnyTrigger t) { sent.push_back(describe(t)); });
        return *runtime;
    }

    // The triggers of one scan.
    std::vector<std::string> scan(ScanReport report) {
        sent.clear();
        runtime->scan(report);
        return sent;
    }
};

}  // namespace brindlecove::testing
