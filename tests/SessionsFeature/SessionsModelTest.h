/*
 * Builds a Sessions model over in-memory fakes and reduces its lists to ids or pointers that a
 * test can compare. A test fills the fakes, calls make(), then changes the same fakes and has the
 * model read them again. The lookups go through `model`, so make() must come first.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "NamesFeature/Names.h"
#include "SessionsFeature/Sessions.h"
#include "support/NamesFeatureFakes.h"
#include "support/SessionsFeatureFakes.h"

namespace brindlecove::testing {

// A sessions model over fake ports and a manual clock.
struct SessionsModelTest : ::testing::Test {
    FakeSessionSource source;
    CountingProbe probe;
    RecordingTerminal terminal;
    MemorySessionsStateStore store;
    MemoryNameStore nameStore;
    std::unique_ptr<Names> names;
    SessionsClock clock{1714600000};
    std::unique_ptr<Sessions> model;
    int announced = 0;
    bool tabsScanned = true;  // false: a machine where no tab titles ever arrive

    // A second call replaces the names and the model, while the fakes and `announced` carry on
    // with what they hold.
    Sessions& make() {
        names = std::make_unique<Names>(nameStore);
        model = std::make_unique<Sessions>(source, probe, terminal, store, *names, clock, tabsScanned);
        model->willChange.connect([this] { ++announced; });
        return *model;
    }

    std::vector<std::string> sessionIds() const {
        std::vector<std::string> out;
        for (const auto& s : model->sessions()) out.push_back(s.id());
        return out;
    }
    std::vector<std::string> rowIds() const {
        std::vector<std::string> out;
        for (const auto& r : model->rows()) out.push_back((r.isLive() ? "live:" : "ended:") + r.id());
        return out;
    }
    // Points into the model's own list, so look the session up again after anything that may
    // rebuild it.
    const Session* live(const std::string& id) const {
        for (const auto& s : model->sessions())
            if (s.id() == id) return &s;
        return nullptr;
    }
    const Dormant* dormant(const std::string& id) const {
        for (const auto& r : model->rows())
            if (r.dormant() && r.id() == id) return r.dormant();
        return nullptr;
    }
    static Ending ending(std::string id, double ended, std::optional<std::string> label = {},
                         std::optional<std::string> cwd = {}, Agent agent = Agent::claude) {
        Ending e;
        e.id = std::move(id);
        e.ended = ended;
        e.label = std::move(label);
        e.cwd = std::move(cwd);
        e.agent = agent;
        return e;
    }
    static Session fixture(const std::string& name) {
        auto r = hookFixture(name);
        EXPECT_TRUE(r) << name;
        // EXPECT only records the failure, so a fixture that did not load still needs a blank
        // Session to return.
        return r ? *r : Session{};
    }
};

}  // namespace brindlecove::testing
