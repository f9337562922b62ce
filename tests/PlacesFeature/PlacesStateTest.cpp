/*
 * Checks how ids filed under places are held in memory, written as JSON and read back. Cases build
 * a PlacesState directly or parse literal text through read(), then compare the members, the
 * seeded flag or the dumped text. A place entry that can't be used is skipped by itself, whereas a
 * bad seeded value or a root that isn't an object fails the whole read.
 */
#include <gtest/gtest.h>

#include "PlacesFeature/PlaceIDs.h"
#include "PlacesFeature/PlacesState.h"

namespace brindlecove {
namespace {

// The text must be valid JSON: EXPECT_TRUE records a failure without returning, so json.value() is
// called either way.
Result<PlacesState> read(const char* text) {
    auto json = parseJson(text);
    EXPECT_TRUE(json.ok()) << text;
    return PlacesState::fromJson(json.value());
}

TEST(PlacesState, KeepsOnlyNonEmptySets) {
    PlacesState state({{PlaceIDs::drawer, {"a"}}, {PlaceIDs::bin, {}}}, true);
    EXPECT_EQ(state.members().size(), 1u);
    EXPECT_TRUE(state.members(PlaceIDs::bin).empty());
    EXPECT_TRUE(state.members(PlaceID{"nowhere"}).empty());
    // Setting an empty list takes the place out, so the state then equals one built with no places
    // and the same flag.
    state.set(PlaceIDs::drawer, {});
    EXPECT_TRUE(state.members().empty());
    EXPECT_EQ(state, PlacesState({}, true));
    EXPECT_NE(state, PlacesState({}, false));
}

TEST(PlacesState, WritesOneFlatObjectWithSortedIdsAndNoEmptySets) {
    PlacesState state(
        {{PlaceIDs::drawer, {"b", "a", "C"}}, {PlaceIDs::bin, {"z/1"}}, {PlaceIDs::cabinet, {}}}, true);
    // Ids sort by byte value, so "C" (0x43) comes before "a" (0x61).
    EXPECT_EQ(dumpJson(state.toJson()), R"({"bin":["z/1"],"drawer":["C","a","b"],"seeded":true})");
    EXPECT_EQ(dumpJson(PlacesState().toJson()), R"({"seeded":false})");
}

TEST(PlacesState, ReadsLenientlyKeyByKey) {
    // Four entries are dropped: drawer is empty, bin is a number, broken mixes in a 3 and nested
    // is an object. The repeated "b" in cabinet collapses to one.
    auto state = read(R"({"seeded":true,"drawer":[],"bin":7,"cabinet":["b","a","b"],
                          "old-place":["x"],"broken":["ok",3],"nested":{"a":["b"]}})");
    ASSERT_TRUE(state.ok()) << state.error().message;
    EXPECT_TRUE(state->seeded);
    EXPECT_EQ(state->members(),
              (PlacesState::Members{{PlaceIDs::cabinet, {"a", "b"}}, {PlaceID{"old-place"}, {"x"}}}));
    // What was skipped stays out when written back; the unknown place is kept.
    EXPECT_EQ(dumpJson(state->toJson()), R"({"cabinet":["a","b"],"old-place":["x"],"seeded":true})");
}

TEST(PlacesState, SeededMustBeAFlagAndMissingReadsAsFalse) {
    auto missing = read(R"({"drawer":["a"]})");
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing->seeded);
    EXPECT_EQ(missing->members(PlaceIDs::drawer), (PlacesState::Ids{"a"}));

    // A null flag counts as a wrong type, not as a missing key, so it fails instead of reading as
    // false.
    for (const char* bad : {R"({"seeded":1})", R"({"seeded":"true"})", R"({"seeded":null})", "[]", "true"})
        EXPECT_FALSE(read(bad).ok()) << bad;
}

TEST(PlacesState, RoundTrips) {
    PlacesState state({{PlaceIDs::drawer, {"a", "\u00E9"}}, {PlaceIDs::bin, {"b"}}}, true);
    auto back = PlacesState::fromJson(state.toJson());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), state);
}

}  // namespace
}  // namespace brindlecove
