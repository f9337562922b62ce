#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Core/Flows.h"
#include "Core/Ledger.h"
#include "Core/Snapshot.h"
#include "support/CatalogueFakes.h"
#include "support/DeskFake.h"

namespace brindlecove::testing {

// The fixture ledger: sessions on the Desk (a live one, one paused by a restart, a live ambient
// one, a flagged unread one), in the Drawer, the Cabinet and the Bin, one only in the history,
// and an id in the order without a record; groups Work, Chores and Side.
inline Ledger fixtureLedger() {
    std::ifstream in(std::string(BC_FIXTURES) + "/flows-ledger/ledger.json");
    std::stringstream text;
    text << in.rdbuf();
    auto json = parseJson(text.str());
    EXPECT_TRUE(json.ok());
    auto ledger = Ledger::fromJson(json.value());
    EXPECT_TRUE(ledger.ok()) << (ledger.ok() ? "" : ledger.error().message);
    return ledger.ok() ? ledger.value() : Ledger();
}

inline Snapshot fixtureSnapshot() {
    return Snapshot(fixtureLedger());
}

// The fixture with one record changed.
template <class Change>
Snapshot fixtureWith(const std::string& id, Change change) {
    Ledger ledger = fixtureLedger();
    auto records = ledger.records().merged();
    change(records.at(id));
    ledger.setRecords(std::move(records));
    return Snapshot(ledger);
}

// "Name {json}" per step; "nothing" or "rejected" for the other plans.
inline std::string describe(const AnyStep& step) {
    return std::string(step.traceName()) + " " + dumpJson(step.toJson());
}
inline std::vector<std::string> describe(const Plan& plan) {
    if (plan.isNothing()) return {"nothing"};
    if (!plan.isRun()) return {"rejected"};
    std::vector<std::string> out;
    for (const auto& step : *plan.steps()) out.push_back(describe(step));
    return out;
}
inline std::vector<std::string> describe(const std::vector<AnyStep>& steps) {
    return describe(Plan::run(steps));
}

// The trace names of a plan's steps.
inline std::vector<std::string> names(const Plan& plan) {
    std::vector<std::string> out;
    if (const auto* steps = plan.steps())
        for (const auto& step : *steps) out.emplace_back(step.traceName());
    return out;
}

// The plan of the registry line answering the trigger.
inline Plan planOf(const FlowRegistry& registry, const AnyTrigger& trigger, const Snapshot& snapshot) {
    const On* line = registry.line(trigger);
    EXPECT_NE(line, nullptr) << trigger.traceName();
    return line ? line->plan(trigger, snapshot) : Plan::nothing();
}

// A trigger, the steps its flow plans (empty: nothing) and, when given, the desk's questions.
struct PlanCase {
    const char* label;
    AnyTrigger trigger;
    std::vector<AnyStep> expected;  // empty: the plan is nothing
    std::vector<std::string> asked = {};
};

inline void expectPlans(const std::vector<PlanCase>& cases, const Snapshot& snapshot) {
    for (const auto& c : cases) {
        DeskFake desk;
        FlowRegistry registry = Flows::registry(desk);
        const On* line = registry.line(c.trigger);
        ASSERT_NE(line, nullptr) << c.label;
        // The quiet plan is the flow's own plan, without the undo record.
        Plan plan = line->quiet(c.trigger, snapshot);
        if (c.expected.empty()) {
            EXPECT_TRUE(plan.isNothing()) << c.label << ": " << ::testing::PrintToString(describe(plan));
        } else {
            EXPECT_EQ(describe(plan), describe(c.expected)) << c.label;
        }
        if (!c.asked.empty()) {
            EXPECT_EQ(desk.asked, c.asked) << c.label;
        }
    }
}

inline const PlaceID kDrawer{"drawer"};
inline const PlaceID kCabinet{"cabinet"};

}  // namespace brindlecove::testing
