/*
 * Checks the rules that decide what becomes of an ended session's record, working on plain values
 * without a file or a store. Retention::decide turns six facts into Keep, Delete or Pass.
 * ClosedRules::sieve judges a batch of records and returns the sorted lists, the ids to delete and
 * the marks that remain, while purged() and release() rework the marks for a single id. Deletions
 * come back as results, so it is up to the caller to carry them out and store the new state.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ClosedFeature/ClosedRules.h"
#include "support/ClosedFeatureFakes.h"

namespace brindlecove {
namespace {

using Retention::Decision;
using Retention::Delete;
using Retention::Facts;
using Retention::Keep;
using Retention::Pass;
using testing::endedIds;
using testing::endedRecord;

std::string describe(const Facts& f) {
    std::string s;
    for (auto [on, name] : {std::pair{f.live, "live "},
                            {f.held, "held "},
                            {f.saved, "saved "},
                            {f.discarded, "discarded "},
                            {f.hidden, "hidden "},
                            {f.deliberate, "deliberate"}})
        if (on) s += name;
    return s.empty() ? "(none)" : s;
}

// Every combination of the six facts against the outcomes the retention table implies.
TEST(Retention, EveryCombinationOfFacts_FollowsTheTable) {
    // All 64 bit patterns are visited, so the coverage does not depend on which bit lands in which
    // field.
    for (int bits = 0; bits < 64; ++bits) {
        Facts f{(bits & 1) != 0, (bits & 2) != 0,  (bits & 4) != 0,
                (bits & 8) != 0, (bits & 16) != 0, (bits & 32) != 0};
        Decision expected;
        // Branch order is part of the rule: an end on purpose that is neither held nor saved is
        // passed over even when the session is live, so this check has to stand before the live
        // one.
        if (f.deliberate && !f.held && !f.saved) {
            expected = Pass{};
        } else if (f.live) {
            expected = Delete{};
        } else if (f.discarded) {
            // A held record that was discarded is kept but hidden, whatever its hidden fact says.
            // Decision is spelled out on both sides to give the conditional operator one type.
            expected = f.held ? Decision{Keep{true}} : Decision{Delete{}};
        } else {
            expected = Keep{f.hidden};
        }
        EXPECT_EQ(Retention::decide(f), expected) << describe(f);
        // A live session is never listed.
        if (f.live) {
            EXPECT_FALSE(std::holds_alternative<Keep>(Retention::decide(f))) << describe(f);
        }
    }
}

TEST(Retention, RulesAreAskedInOrder_AndKeptAlwaysAnswers) {
    const auto& rules = Retention::rules();
    ASSERT_EQ(rules.size(), 4u);
    // dynamic_cast gives null for any unrelated type, so these lines pin each rule to its place in
    // the order.
    EXPECT_NE(dynamic_cast<const Retention::EndedOnPurpose*>(rules[0]), nullptr);
    EXPECT_NE(dynamic_cast<const Retention::ResumedAlready*>(rules[1]), nullptr);
    EXPECT_NE(dynamic_cast<const Retention::ClosedWithoutSaving*>(rules[2]), nullptr);
    EXPECT_NE(dynamic_cast<const Retention::Kept*>(rules[3]), nullptr);
    EXPECT_EQ(&rules, &Retention::rules());
    Facts f;
    f.hidden = true;
    EXPECT_EQ(rules[3]->decide(f), Decision{Keep{true}});
    // A rule that does not apply answers nullopt. That differs from Pass, which is a decision in
    // its own right.
    EXPECT_EQ(rules[0]->decide(f), std::nullopt);
    // Guards the comparison the table test leans on: if the flag in Keep were ignored, hidden and
    // visible outcomes would look equal.
    EXPECT_EQ(Decision{Keep{true}} == Decision{Keep{false}}, false);
}

// One record through the sieve. `facts` names the facts that hold (live held saved discarded
// hidden); `outcome` names where the record ends up (listed visible deleted) and the marks it
// carries afterwards (discarded hidden).
struct SieveCase {
    // Spelling counts: clear and prompt_input_exit are treated as ended on purpose, Clear and
    // process_gone are not.
    const char* reason;
    const char* facts;
    const char* outcome;
};

// clang-format off
constexpr SieveCase kSieveCases[] = {
    {"process_gone",      "",                       "listed visible"},
    {"process_gone",      "hidden",                 "listed hidden"},
    {"clear",             "discarded",              "discarded"},
    {"clear",             "saved",                  "listed visible"},
    {"clear",             "saved hidden",           "listed hidden"},
    {"clear",             "saved discarded",        "deleted"},
    {"clear",             "held",                   "listed visible"},
    {"Clear",             "",                       "listed visible"},
    {"prompt_input_exit", "hidden",                 "hidden"},
    {"prompt_input_exit", "held discarded",         "listed hidden"},
    {"process_gone",      "held discarded",         "listed hidden"},
    {"process_gone",      "discarded",              "deleted"},
    {"process_gone",      "discarded hidden",       "deleted hidden"},
    {"process_gone",      "live discarded",         "deleted discarded"},
    {"process_gone",      "live hidden",            "deleted"},
    {"process_gone",      "live held saved",        "deleted"},
    {"clear",             "live hidden discarded",  "discarded hidden"},
};
// clang-format on

bool names(const char* words, std::string_view word) {
    std::string_view all(words);
    // Compares whole words between spaces. For "deleted discarded" the slices run from 0 to 7 and
    // from 8 to 17, then at becomes 18 and the loop ends. Text of length zero gets one pass over
    // an empty slice, which matches none of the words asked for.
    for (std::size_t at = 0; at <= all.size();) {
        std::size_t end = all.find(' ', at);
        if (end == std::string_view::npos) end = all.size();
        if (all.substr(at, end - at) == word) return true;
        at = end + 1;
    }
    return false;
}

TEST(ClosedRulesSieve, OneRecord_EndsUpWhereTheTableSays) {
    // Which mark a deletion clears depends on its cause. A live session loses its hidden mark but
    // keeps a discarded one ("live discarded" ends as "deleted discarded"), while a discarded
    // record loses that mark but keeps a hidden one ("discarded hidden" ends as "deleted hidden").
    // A record passed over keeps both.
    for (const auto& c : kSieveCases) {
        const std::string what = std::string(c.reason) + " [" + c.facts + "]";
        ClosedState state;
        if (names(c.facts, "saved")) state.saved.insert("s");
        if (names(c.facts, "discarded")) state.discarded.insert("s");
        if (names(c.facts, "hidden")) state.hidden.insert("s");
        ClosedRules::Ids live;
        if (names(c.facts, "live")) live.insert("s");
        const bool held = names(c.facts, "held");
        auto sieve = ClosedRules::sieve(
            {endedRecord("s", 1000, c.reason)}, live,
            [held](const std::string& id) { return held && id == "s"; }, state);

        EXPECT_EQ(sieve.ended.size(), names(c.outcome, "listed") ? 1u : 0u) << what;
        EXPECT_EQ(sieve.visible.size(), names(c.outcome, "visible") ? 1u : 0u) << what;
        EXPECT_EQ(sieve.toDelete.size(), names(c.outcome, "deleted") ? 1u : 0u) << what;
        EXPECT_EQ(sieve.state.discarded.count("s") > 0, names(c.outcome, "discarded")) << what;
        EXPECT_EQ(sieve.state.hidden.count("s") > 0, names(c.outcome, "hidden")) << what;
        // Saved marks come through unchanged even when the record is deleted, as in "live held
        // saved".
        EXPECT_EQ(sieve.state.saved, state.saved) << what;
        if (!sieve.ended.empty()) {
            EXPECT_EQ(sieve.ended[0].saved, names(c.facts, "saved")) << what;
        }
    }
}

TEST(ClosedRulesSieve, NoRecords_LeaveTheStateAlone) {
    ClosedState state({"a"}, {"b"}, {"c"});
    // Id "b" is live and discarded, and the predicate holds everything, yet without a record there
    // is nothing to judge.
    auto sieve = ClosedRules::sieve(
        {}, {"b"}, [](const std::string&) { return true; }, state);
    EXPECT_EQ(sieve, (Sieve{{}, {}, {}, state}));
}

TEST(ClosedRulesSieve, MarksOfIdsWithoutRecords_AreKept) {
    ClosedState state({"gone1"}, {"gone2"}, {"gone3"});
    // Marks can outlast their records: ids that the batch does not contain stay in the state. A
    // null held predicate is accepted.
    auto sieve = ClosedRules::sieve({endedRecord("x")}, {}, nullptr, state);
    EXPECT_EQ(sieve.state, state);
    EXPECT_EQ(endedIds(sieve.visible), std::vector<std::string>{"x"});
}

TEST(ClosedRulesSieve, KeptRecords_NewestFirstTiesById_UndatedLast) {
    auto sieve = ClosedRules::sieve(
        {endedRecord("at100", 100), endedRecord("none", std::nullopt), endedRecord("at300", 300),
         endedRecord("tieB", 200), endedRecord("tieA", 200), endedRecord("hid", 250)},
        {}, nullptr, ClosedState({}, {}, {"hid"}));
    // "hid" sits between 300 and 200 here but is left out of visible. The tie at 200 goes to
    // "tieA" although "tieB" came first in the input.
    EXPECT_EQ(endedIds(sieve.ended),
              (std::vector<std::string>{"at300", "hid", "tieA", "tieB", "at100", "none"}));
    EXPECT_EQ(endedIds(sieve.visible), (std::vector<std::string>{"at300", "tieA", "tieB", "at100", "none"}));
}

TEST(ClosedRulesSieve, Deletions_InInputOrder_AndSavedFlagsFilled) {
    auto sieve = ClosedRules::sieve({endedRecord("d2", 500), endedRecord("k", 400), endedRecord("d1", 600)},
                                    {"d2", "d1"}, nullptr, ClosedState({"k"}, {}, {}));
    // Deletions are not sorted newest first: "d1" ended later, at 600, yet stays second.
    EXPECT_EQ(sieve.toDelete, (std::vector<std::string>{"d2", "d1"}));
    ASSERT_EQ(sieve.ended.size(), 1u);
    EXPECT_TRUE(sieve.ended[0].saved);
}

TEST(ClosedRulesSieve, HeldPredicate_IsAskedWithEachId) {
    std::vector<std::string> asked;
    ClosedRules::sieve(
        {endedRecord("a"), endedRecord("b")}, {},
        [&](const std::string& id) {
            asked.push_back(id);
            return false;
        },
        ClosedState());
    EXPECT_EQ(asked, (std::vector<std::string>{"a", "b"}));
}

TEST(ClosedRules, Purged_DropsAllThreeMarksOfTheIdOnly) {
    EXPECT_EQ(ClosedRules::purged("s", ClosedState({"s", "a"}, {"s", "b"}, {"s", "c"})),
              ClosedState({"a"}, {"b"}, {"c"}));
}

TEST(ClosedRules, Release_DeletesOnlyAHiddenEntry) {
    ClosedState state({"s"}, {"s"}, {"s", "t"});
    // Unlike purged(), this takes away the hidden mark alone: "s" keeps its saved and discarded
    // marks.
    auto released = ClosedRules::release("s", state);
    EXPECT_TRUE(released.deleteFile);
    EXPECT_EQ(released.state, ClosedState({"s"}, {"s"}, {"t"}));
    auto nothing = ClosedRules::release("u", state);
    EXPECT_FALSE(nothing.deleteFile);
    EXPECT_EQ(nothing.state, state);
}

}  // namespace
}  // namespace brindlecove
