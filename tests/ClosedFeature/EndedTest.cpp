/*
 * Checks how the record of an ended session is read from JSON, and how the saved, discarded and
 * hidden id sets are read and written back. Fixture files pass through parseJson and then
 * Ended::fromJson, so a missing file, broken JSON and a rejected record all come back as a failed
 * Result. The rule tables skip the files and build records in memory, which lets a case set one
 * field and leave the rest at their defaults. The tests share no state, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ClosedFeature/ClosedState.h"
#include "ClosedFeature/Ended.h"

namespace brindlecove {
namespace {

// The error for a missing fixture carries its name, so a failed assertion that prints the message
// tells a missing file from a rejected one.
Result<Ended> historyFixture(const std::string& name) {
    std::ifstream in(std::string(BC_FIXTURES) + "/history-files/" + name, std::ios::binary);
    if (!in) return Error{"no fixture " + name};
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto j = parseJson(bytes.str());
    if (!j) return j.error();
    return Ended::fromJson(*j);
}

Ended withReason(std::optional<std::string> reason) {
    Ended e;
    e.session_id = "s";
    e.end_reason = std::move(reason);
    return e;
}

TEST(Ended, HookFile_ReadsEveryKnownKeyAndIgnoresTheRest) {
    auto e = historyFixture("hook-exit.json");
    ASSERT_TRUE(e) << e.error().message;
    EXPECT_EQ(e->id(), "a1b2c3d4-0001");
    EXPECT_EQ(e->cwd, "/Users/dana/src/app");
    EXPECT_EQ(e->label, "fix login");
    // A quarter of a second is exact in binary, so comparing the double with == holds without a
    // tolerance.
    EXPECT_EQ(e->ended, 1714572000.25);
    EXPECT_EQ(e->end_reason, "prompt_input_exit");
    EXPECT_EQ(e->agent(), Agent::claude);
    EXPECT_TRUE(e->deliberate());
    EXPECT_EQ(e->title, "");
    EXPECT_FALSE(e->saved);
}

TEST(Ended, ArchivedLiveFile_WholeSecondsAndCodex) {
    auto e = historyFixture("process-gone.json");
    ASSERT_TRUE(e) << e.error().message;
    EXPECT_EQ(e->ended, 1714572100.0);
    EXPECT_EQ(e->agent(), Agent::codex);
    EXPECT_FALSE(e->deliberate());
    EXPECT_EQ(e->label, std::nullopt);
}

// An absent key and an explicit null must read the same. The agent still has a value in both
// cases, because agent() falls back to claude when no raw name is stored.
TEST(Ended, OnlyAnIdOrNulls_ReadAsEmptyFields) {
    for (const char* name : {"only-id.json", "nulls.json"}) {
        auto e = historyFixture(name);
        ASSERT_TRUE(e) << name;
        EXPECT_EQ(e->cwd, std::nullopt) << name;
        EXPECT_EQ(e->label, std::nullopt) << name;
        EXPECT_EQ(e->ended, std::nullopt) << name;
        EXPECT_EQ(e->end_reason, std::nullopt) << name;
        EXPECT_EQ(e->agent(), Agent::claude) << name;
        EXPECT_FALSE(e->deliberate()) << name;
        EXPECT_FALSE(e->saved) << name;
    }
}

// A value of the wrong type rejects the whole record instead of counting as absent. An agent of 3
// fails here, while an unknown agent text such as "gemini" is accepted and falls back to claude.
TEST(Ended, WrongTypes_MakeTheFileUnreadable) {
    EXPECT_FALSE(historyFixture("bad-string-ended.json"));
    EXPECT_FALSE(historyFixture("bad-number-id.json"));
    EXPECT_FALSE(Ended::fromJson(Json::object()));
    EXPECT_FALSE(Ended::fromJson(Json::array()));
    EXPECT_FALSE(Ended::fromJson(Json{{"session_id", "x"}, {"agent", 3}}));
}

// The match is on exact bytes: "Clear" and "clear " with a trailing space both count as not
// deliberate.
TEST(Ended, Deliberate_OnlyTheTwoExactReasons) {
    struct Case {
        std::optional<std::string> reason;
        bool deliberate;
    };
    const Case cases[] = {
        {"prompt_input_exit", true},
        {"clear", true},
        {"Clear", false},
        {"CLEAR", false},
        {"clear ", false},
        {"process_gone", false},
        {"logout", false},
        {"other", false},
        {"", false},
        {std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withReason(c.reason).deliberate(), c.deliberate) << c.reason.value_or("(none)");
}

TEST(Ended, Agent_ExactRawNames) {
    struct Case {
        std::optional<std::string> raw;
        Agent agent;
    };
    const Case cases[] = {{"claude", Agent::claude},      {"codex", Agent::codex},
                          {"codex-app", Agent::codexApp}, {"Codex", Agent::claude},
                          {"gemini", Agent::claude},      {std::nullopt, Agent::claude}};
    for (const auto& c : cases) {
        Ended e;
        e.agent_ = c.raw;
        EXPECT_EQ(e.agent(), c.agent) << c.raw.value_or("(none)");
    }
}

TEST(Ended, Equality_IncludesTitleAndSaved) {
    Ended a = withReason("clear"), b = a;
    EXPECT_EQ(a, b);
    b.title = "t";
    EXPECT_NE(a, b);
    // Copying a again undoes the title change, so the next inequality rests on saved alone.
    b = a;
    b.saved = true;
    EXPECT_NE(a, b);
}

TEST(ClosedState, Json_RoundTripsAndCollapsesDuplicates) {
    auto j = parseJson(R"({"saved":["b","a","b"],"discarded":[],"hidden":["c"],"extra":1})");
    ASSERT_TRUE(j);
    auto s = ClosedState::fromJson(*j);
    ASSERT_TRUE(s) << s.error().message;
    // The ids behave as a set: b, a, b reads as a, b, and the unknown key "extra" is dropped
    // rather than written back.
    EXPECT_EQ(*s, ClosedState({"a", "b"}, {}, {"c"}));
    EXPECT_EQ(dumpJson(s->toJson()), R"({"discarded":[],"hidden":["c"],"saved":["a","b"]})");
    EXPECT_EQ(ClosedState::fromJson(s->toJson()).value(), *s);
    EXPECT_EQ(dumpJson(ClosedState().toJson()), R"({"discarded":[],"hidden":[],"saved":[]})");
}

// Reading is strict: a missing key is not taken as an empty list, although an empty state writes
// out all three keys.
TEST(ClosedState, Json_EveryKeyRequiredAndTyped) {
    for (const char* text :
         {R"({"saved":[],"discarded":[]})", R"({"saved":[],"hidden":[]})", R"({"discarded":[],"hidden":[]})",
          R"({"saved":null,"discarded":[],"hidden":[]})", R"({"saved":[1],"discarded":[],"hidden":[]})",
          R"({"saved":"a","discarded":[],"hidden":[]})", R"([])"}) {
        auto j = parseJson(text);
        ASSERT_TRUE(j) << text;
        EXPECT_FALSE(ClosedState::fromJson(*j)) << text;
    }
}

}  // namespace
}  // namespace brindlecove
