/*
 * Checks how a flow turns into an `On` line and how a `FlowRegistry` finds such lines again.
 * `On::of` wraps a typed flow as a line that holds a type key, a name, a source and plan functions
 * taking an `AnyTrigger`. The registry is built from a vector of lines and looks one up by the
 * type a trigger holds or by its exact trace name. The flows below differ in whether they declare
 * a `quietPlan`, and the undoable cases turn on that.
 */
#include "Core/FlowRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Snapshot.h"
#include "EngineTestKit.h"
#include "support/CoreTestTriggers.h"

namespace brindlecove {
namespace {

using testing::Poke;
using testing::Stray;
using testing::Write;

struct PokeFlow : FlowOf<Poke> {
    Plan plan(const Poke& p, const Snapshot&) const { return Plan::run({Write{"loud " + p.text}}); }
};

// Records an undo entry in its plan; its quiet plan leaves that out.
struct RecordingPokeFlow : FlowOf<Poke> {
    Plan plan(const Poke& p, const Snapshot&) const { return Plan::run({Write{p.text}, Write{"undo"}}); }
    Plan quietPlan(const AnyTrigger& t, const Snapshot&) const {
        // `get` gives null for a trigger of another type, so a `Stray` ends in an empty plan
        // instead of a null dereference.
        const Poke* p = t.get<Poke>();
        return p ? Plan::run({Write{p->text}}) : Plan::nothing();
    }
};

struct StrayFlow : FlowOf<Stray> {
    Plan plan(const Stray&, const Snapshot&) const { return Plan::nothing(); }
};

// Gives lines that differ in name alone. They all keep the key of `Stray`, so the duplicate checks
// below have to go by name: A and B with one key are no duplicates.
On named(const std::string& name) {
    On line = On::of<Stray>(StrayFlow{});
    line.name = name;
    return line;
}

TEST(OnTest, LineOfAPlainFlow) {
    On line = On::of<Poke>(PokeFlow{});
    Snapshot s;
    EXPECT_EQ(line.key, std::type_index(typeid(Poke)));
    EXPECT_EQ(line.name, "Poke");
    EXPECT_EQ(line.source, SubsystemName::window);
    EXPECT_FALSE(line.undoable);
    EXPECT_EQ(line.plan(Poke{"a"}, s), Plan::run({Write{"loud a"}}));
    // Without a `quietPlan` of its own, the flow's quiet plan equals its ordinary one.
    EXPECT_EQ(line.quiet(Poke{"a"}, s), Plan::run({Write{"loud a"}}));
    EXPECT_EQ(line.plan(Stray{}, s), Plan::nothing());
}

TEST(OnTest, LineOfARecordingFlowIsUndoableWithItsQuietPlan) {
    On line = On::of<Poke>(RecordingPokeFlow{});
    Snapshot s;
    EXPECT_TRUE(line.undoable);
    EXPECT_EQ(line.plan(Poke{"a"}, s), Plan::run({Write{"a"}, Write{"undo"}}));
    EXPECT_EQ(line.quiet(Poke{"a"}, s), Plan::run({Write{"a"}}));
    EXPECT_EQ(line.quiet(Stray{}, s), Plan::nothing());
}

TEST(FlowRegistryTest, FindsLinesByTypeAndByName) {
    FlowRegistry registry({On::of<Poke>(PokeFlow{}), On::of<Stray>(StrayFlow{})});
    ASSERT_EQ(registry.lines().size(), 2u);
    EXPECT_EQ(registry.lines()[0].name, "Poke");
    ASSERT_NE(registry.line(Poke{"x"}), nullptr);
    EXPECT_EQ(registry.line(Poke{"x"})->name, "Poke");
    EXPECT_EQ(registry.line(testing::Ping{}), nullptr);
    // An empty trigger has no line either; the lookup answers null as for a type that was never
    // registered.
    EXPECT_EQ(registry.line(AnyTrigger{}), nullptr);
    ASSERT_NE(registry.lineNamed("Stray"), nullptr);
    EXPECT_EQ(registry.lineNamed("Stray")->key, std::type_index(typeid(Stray)));
    EXPECT_EQ(registry.lineNamed("stray"), nullptr);
}

TEST(FlowRegistryTest, CopiesLookUpOnTheirOwn) {
    auto original = std::make_unique<FlowRegistry>(std::vector<On>{On::of<Poke>(PokeFlow{})});
    FlowRegistry copy = *original;
    // With the original gone, a copy whose lookup still pointed into the original's lines would
    // read freed memory.
    original.reset();
    ASSERT_NE(copy.lineNamed("Poke"), nullptr);
    EXPECT_EQ(copy.lineNamed("Poke"), &copy.lines()[0]);
}

TEST(FlowRegistryTest, DuplicatesAreListedOnceEachInOrder) {
    // The answer is sorted by name, not by first appearance: B, A, B, A, C gives A, B.
    EXPECT_EQ(FlowRegistry::duplicates({named("B"), named("A"), named("B"), named("A"), named("C")}),
              (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(FlowRegistry::duplicates({named("A"), named("B")}).empty());
}

TEST(FlowRegistryDeathTest, RepeatedNameStopsTheProgram) {
    EXPECT_DEATH(FlowRegistry({named("A"), named("B"), named("A")}), "names a trigger twice: A");
}

TEST(FlowRegistryTest, TheLineOfANameDecodesItsTrigger) {
    FlowRegistry registry({On::of<Poke>(PokeFlow{})});
    const On* poke = registry.lineNamed("Poke");
    ASSERT_NE(poke, nullptr);
    // A field the trigger does not know, here `extra`, does not make the decoding fail.
    auto good = poke->decode(R"({"text":"hi","extra":1})");
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, AnyTrigger(Poke{"hi"}));

    EXPECT_EQ(registry.lineNamed("Nope"), nullptr);

    EXPECT_FALSE(poke->decode(R"({"text":)").ok());    // malformed
    EXPECT_FALSE(poke->decode(R"({"text":7})").ok());  // wrong type
    EXPECT_FALSE(poke->decode(R"({})").ok());          // missing field
}

}  // namespace
}  // namespace brindlecove
