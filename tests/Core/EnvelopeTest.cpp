/*
 * Checks that ids, envelopes and trace entries are built, written and compared by value, and that
 * flows turn a trigger into the expected plan. An envelope joins an id, a time and a trigger, with
 * an optional cause and root; a trace entry holds an envelope or a rejection. The small flows
 * defined here return plans made of steps, and the tests compare those plans as values.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "Core/Envelope.h"
#include "Core/Flow.h"
#include "Core/Snapshot.h"
#include "Core/TraceEntry.h"
#include "support/CoreTestTriggers.h"

namespace brindlecove {
namespace {

using testing::MoveSession;
using testing::Ping;

// Distinct types keep one kind of id from being compared or passed as the other by mistake.
static_assert(!std::is_same_v<EnvelopeID, TraceID>);

TEST(EnvelopeID, TextJsonAndHashing) {
    EXPECT_EQ(EnvelopeID(1).text(), "m1");
    EXPECT_EQ(EnvelopeID(12).text(), "m12");
    EXPECT_EQ(TraceID(1).text(), "s1");
    EXPECT_EQ(TraceID(1000000).text(), "s1000000");
    // The JSON form drops the m or s prefix, so both kinds write the same object and the reader
    // must know which type to ask for.
    EXPECT_EQ(dumpJson(EnvelopeID(7).toJson()), R"({"n":7})");
    EXPECT_EQ(dumpJson(TraceID(7).toJson()), R"({"n":7})");

    auto back = TraceID::fromJson(parseJson(R"({"n":40})").value());
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), TraceID(40));
    // In turn: a fraction, a string, a missing key, and a bare number without its object.
    for (auto bad : {R"({"n":7.5})", R"({"n":"7"})", R"({})", R"(7)"}) {
        EXPECT_FALSE(EnvelopeID::fromJson(parseJson(bad).value())) << bad;
    }

    std::unordered_set<EnvelopeID> seen{EnvelopeID(1), EnvelopeID(2), EnvelopeID(1)};
    EXPECT_EQ(seen.size(), 2u);
    std::unordered_set<TraceID> steps{TraceID(3)};
    EXPECT_TRUE(steps.count(TraceID(3)));
}

TEST(Envelope, SourceAndRoot) {
    Envelope own(EnvelopeID(4), 1714564800.5, MoveSession{"a", PlaceID::desk});
    EXPECT_EQ(own.from, SubsystemName::window);
    // With no root given, an envelope is its own root: id 4 gives root 4.
    EXPECT_EQ(own.root, EnvelopeID(4));
    EXPECT_FALSE(own.cause);
    EXPECT_TRUE(own.trigger.is<MoveSession>());

    // Here the root is passed in, so it stays 4 although the envelope's own id is 9.
    Envelope chained(EnvelopeID(9), 2.0, Ping{}, TraceID(40), EnvelopeID(4));
    EXPECT_EQ(chained.from, SubsystemName::clock);
    EXPECT_EQ(chained.root, EnvelopeID(4));
    EXPECT_EQ(chained.cause, TraceID(40));
    EXPECT_NE(own, chained);
    EXPECT_EQ(own, Envelope(EnvelopeID(4), 1714564800.5, MoveSession{"a", PlaceID::desk}));
}

TEST(TraceEntry, CasesCompareByPayload) {
    auto received = TraceEntry::received(Envelope(EnvelopeID(1), 0, Ping{}));
    auto rejected = TraceEntry::rejected(TraceID(1), 0, Rejection::noFlow("Ping"), EnvelopeID(1));
    EXPECT_EQ(received, TraceEntry::received(Envelope(EnvelopeID(1), 0, Ping{})));
    EXPECT_NE(received, rejected);
    // Only the trace id differs, 1 against 2, and that is enough to make the entries unequal.
    EXPECT_NE(rejected, TraceEntry::rejected(TraceID(2), 0, Rejection::noFlow("Ping"), EnvelopeID(1)));
}

// Flows: the typed plan, and the quiet plan that the registry falls back on.
struct Port {};
struct Mark {
    static constexpr std::string_view kTraceName = "Mark";
    using Target = Port;
    std::string session;
    // Plans are compared through their steps, so each step type needs equality by payload.
    bool operator==(const Mark&) const = default;
    StepResult run(Port&) const { return StepResult::done(); }
    Json toJson() const { return Json{{"session", session}}; }
};
struct Remark {
    static constexpr std::string_view kTraceName = "Remark";
    using Target = Port;
    bool operator==(const Remark&) const = default;
    StepResult run(Port&) const { return StepResult::done(); }
    Json toJson() const { return Json::object(); }
};

struct MoveFlow : FlowOf<MoveSession> {
    Plan plan(const MoveSession& m, const Snapshot&) const { return Plan::run({Mark{m.session}}); }
};
struct LoudMoveFlow : FlowOf<MoveSession> {
    Plan plan(const MoveSession& m, const Snapshot& s) const {
        auto p = MoveFlow{}.plan(m, s);
        // Takes a copy of the quiet steps, so the extra one can be appended before a new plan is
        // built.
        auto steps = *p.steps();
        steps.push_back(Remark{});
        return Plan::run(std::move(steps));
    }
    // Going through planAny keeps the type check: a Ping gives an empty plan here too.
    Plan quietPlan(const AnyTrigger& t, const Snapshot& s) const { return planAny(MoveFlow{}, t, s); }
};
struct NotAFlow {
    Plan plan(int, const Snapshot&) const { return Plan::nothing(); }
};

static_assert(Flow<MoveFlow>);
static_assert(!Recording<MoveFlow>);
static_assert(Recording<LoudMoveFlow>);
static_assert(!Flow<NotAFlow>);
static_assert(TriggerRecord<MoveSession>);
static_assert(!TriggerRecord<Mark>);

TEST(Flow, PlansOnlyItsOwnTriggerType) {
    const Snapshot s;
    EXPECT_EQ(planAny(MoveFlow{}, MoveSession{"a", "bin"}, s), Plan::run({Mark{"a"}}));
    EXPECT_EQ(planAny(MoveFlow{}, Ping{}, s), Plan::nothing());
    // MoveFlow has no quietPlan, so its ordinary plan is used.
    EXPECT_EQ(quietPlanAny(MoveFlow{}, MoveSession{"a", "bin"}, s), Plan::run({Mark{"a"}}));
    EXPECT_EQ(quietPlanAny(LoudMoveFlow{}, MoveSession{"a", "bin"}, s), Plan::run({Mark{"a"}}));
    EXPECT_EQ(planAny(LoudMoveFlow{}, MoveSession{"a", "bin"}, s), Plan::run({Mark{"a"}, Remark{}}));
    EXPECT_EQ(quietPlanAny(LoudMoveFlow{}, Ping{}, s), Plan::nothing());
}

}  // namespace
}  // namespace brindlecove
