/*
 * Pins the tagged JSON of step results and rejections, the identity rules of type-erased steps,
 * and equality between plans. Three small local steps share one target, Port: Poke adds its number
 * to the port's counter so that a run leaves a visible effect, while the other two do nothing and
 * carry no fields. Wrapped in AnyStep or listed in a Plan, they show when two values count as the
 * same.
 */
#include <gtest/gtest.h>

#include "Core/Plan.h"
#include "Core/Results.h"
#include "Core/Step.h"
#include "Core/Trigger.h"

namespace brindlecove {
namespace {

struct Port {
    int calls = 0;
};
struct Poke {
    static constexpr std::string_view kTraceName = "Poke";
    using Target = Port;
    int n = 0;
    bool operator==(const Poke&) const = default;
    StepResult run(Port& p) const {
        p.calls += n;
        return StepResult::done();
    }
    Json toJson() const { return Json{{"n", n}}; }
    static Result<Poke> fromJson(const Json& j) {
        ObjectReader r(j);
        Poke p{r.req<int>("n")};
        return r.finish(p);
    }
};
struct Prod {
    static constexpr std::string_view kTraceName = "Prod";
    using Target = Port;
    bool operator==(const Prod&) const = default;
    StepResult run(Port&) const { return StepResult::done(); }
    Json toJson() const { return Json::object(); }
};
// Differs from Prod only in type and trace name, so a comparison that looked at the JSON alone, {}
// for both, would wrongly match them.
struct Nudge {
    static constexpr std::string_view kTraceName = "Nudge";
    using Target = Port;
    bool operator==(const Nudge&) const = default;
    StepResult run(Port&) const { return StepResult::done(); }
    Json toJson() const { return Json::object(); }
};

TEST(ResultJson, TaggedForms) {
    EXPECT_EQ(dumpJson(StepResult::done().toJson()), R"({"done":{}})");
    EXPECT_EQ(dumpJson(StepResult::failed(StepFailure::noTarget("PutInPlace")).toJson()),
              R"({"failed":{"_0":{"noTarget":{"step":"PutInPlace"}}}})");
    EXPECT_EQ(dumpJson(Rejection::noFlow("MoveSession").toJson()), R"({"noFlow":{"trigger":"MoveSession"}})");
    auto back = StepResult::fromJson(StepResult::failed(StepFailure::noTarget("X")).toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), StepResult::failed(StepFailure::noTarget("X")));
    EXPECT_FALSE(StepResult::fromJson(parseJson(R"({"done":{},"failed":{}})").value()));
}

TEST(StepHandle, SameOnlyForSameTypeAndFields) {
    AnyStep a = Poke{1}, b = Poke{1}, c = Poke{2};
    AnyStep prod = Prod{}, nudge = Nudge{};
    EXPECT_TRUE(a.same(b));
    EXPECT_FALSE(a.same(c));
    EXPECT_FALSE(prod.same(nudge));
    Port port;
    // Poke{1} adds 1 to a fresh port, so the counter proves that the call reached this object.
    EXPECT_TRUE(a.runOn(&port).isDone());
    EXPECT_EQ(port.calls, 1);
    EXPECT_FALSE(a.changesRecord());
}

TEST(PlanEquality, OrderAndCaseMatter) {
    EXPECT_EQ(Plan::run({Poke{1}, Prod{}}), Plan::run({Poke{1}, Prod{}}));
    EXPECT_NE(Plan::run({Poke{1}, Prod{}}), Plan::run({Prod{}, Poke{1}}));
    EXPECT_EQ(Plan::run({}), Plan::run({}));
    // A run with no steps is still a run and must not collapse into the nothing case.
    EXPECT_NE(Plan::run({}), Plan::nothing());
    EXPECT_NE(Plan::nothing(), Plan::rejected(Rejection::noFlow("X")));
}

}  // namespace
}  // namespace brindlecove
