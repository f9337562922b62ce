/*
 * Checks how SessionsState is written to JSON and read back, from empty and null fields to wrong
 * types.
 */
#include <gtest/gtest.h>

#include "SessionsFeature/SessionsState.h"

namespace brindlecove {
namespace {

TEST(SessionsStateTest, EmptyObjectAndNullsReadAsEmpty) {
    EXPECT_EQ(SessionsState::fromJson(Json::object()).value(), SessionsState{});
    auto nulls = parseJson(R"({"seen":null,"flagged":null,"order":null,"knownTitles":null,"incinerated":null})");
    EXPECT_EQ(SessionsState::fromJson(*nulls).value(), SessionsState{});
}

TEST(SessionsStateTest, WritesAllFiveKeysAndRoundTrips) {
    EXPECT_EQ(dumpJson(SessionsState{}.toJson()),
              R"({"flagged":[],"incinerated":[],"knownTitles":{},"order":[],"seen":{}})");
    SessionsState s;
    s.seen = {{"a", 1714564812.25}, {"b", 1714564900}};
    s.flagged = {"b"};
    // The slash in "x/y" is written escaped below, so reading must undo that for the ids to match.
    s.order = {"b", "a", "x/y"};
    s.knownTitles = {{"a", "Fix the parser"}};
    s.incinerated = {"z"};
    auto back = SessionsState::fromJson(*parseJson(dumpJsonEscapingSlashes(s.toJson())));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
}

// One field of the wrong type fails the whole read; no partly filled state comes back.
TEST(SessionsStateTest, WrongTypeMakesTheWholeObjectUnreadable) {
    for (const char* text : {R"({"seen":{"a":"1"}})", R"({"flagged":"a"})", R"({"order":[1]})",
                             R"({"knownTitles":[]})", R"({"incinerated":{}})", R"([])"}) {
        EXPECT_FALSE(SessionsState::fromJson(*parseJson(text))) << text;
    }
    // An unknown key is no error, so an object with extra fields can still be read.
    EXPECT_TRUE(SessionsState::fromJson(*parseJson(R"({"order":["a"],"future":true})")));
}

}  // namespace
}  // namespace brindlecove
