/*
 * Checks how session records and their life state are written to JSON, read back and compared. Two
 * sample records cover the extremes: one live with its optionals filled, one ended with them left
 * out. The tests send these through text and back, then damage the JSON one key or type at a time
 * to show which input is refused.
 */
#include <gtest/gtest.h>

#include "Core/SessionRecord.h"

namespace brindlecove {
namespace {

Json parsed(std::string_view text) {
    return parseJson(text).value();
}

Live waiting() {
    return Live{"waiting", std::string("permission"), 1714564800.25, 1714564700.0, false, false, true, false};
}

SessionRecord liveRecord() {
    SessionRecord r;
    r.id = "a1";
    r.agent = Agent::codex;
    r.cwd = "/work/app";
    r.title = "Fix the build";
    r.name = "builder";
    r.place = PlaceID::desk;
    r.project = "Alpha";
    r.life = Life::live(waiting());
    r.flagged = true;
    r.closed = ClosedMark{true, false};
    r.archived = true;
    r.keptForever = false;
    return r;
}

// Leaves cwd, name, place, project and closed unset, which makes it the base for the missing-key
// checks.
SessionRecord historyOnly() {
    SessionRecord r;
    r.id = "b2";
    r.agent = Agent::codexApp;
    r.title = "Old chat";
    r.life = Life::ended(0);
    return r;
}

// Goes through the JSON text rather than just the tree, so number and string formatting are tested
// too. A failed read is recorded and gives a default T, which lets the caller's comparison go on
// without touching an empty result.
template <class T>
T roundTrip(const T& value) {
    auto back = T::fromJson(parsed(dumpJson(value.toJson())));
    EXPECT_TRUE(back) << (back ? "" : back.error().message);
    return back ? back.value() : T{};
}

TEST(SessionRecordJson, RoundTrips) {
    for (const auto& r : {liveRecord(), historyOnly()}) EXPECT_EQ(roundTrip(r), r);
    auto ended = Life::ended(1714564800.5, true, true);
    EXPECT_EQ(roundTrip(ended), ended);
    EXPECT_EQ(roundTrip(waiting()), waiting());
}

TEST(SessionRecordJson, WritesAbsentOptionalsAsMissingKeys) {
    Json j = historyOnly().toJson();
    for (auto key : {"cwd", "name", "place", "project", "closed"}) EXPECT_FALSE(j.contains(key)) << key;
    EXPECT_EQ(j["agent"], "codex-app");
    EXPECT_EQ(j["flagged"], false);
    EXPECT_EQ(dumpJson(Life::ended(0).toJson()), R"({"ended":{"at":0,"byRestart":false,"reopening":false}})");

    Live quiet{"done", std::nullopt, 12.5, std::nullopt, true, false, false, true};
    EXPECT_EQ(
        dumpJson(quiet.toJson()),
        R"({"ambient":true,"closable":false,"outsideTerminal":false,"since":12.5,"state":"done","unread":true})");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(dumpJson(Life::live(quiet).toJson()).rfind(R"({"live":{"_0":{)", 0), 0u);
}

TEST(SessionRecordJson, RequiredFieldsHaveNoReadingDefault) {
    Json full = historyOnly().toJson();
    for (auto key : {"id", "agent", "title", "life", "flagged", "archived", "keptForever"}) {
        // Each pass starts from a complete copy, so the erased key is the sole reason for a
        // refusal.
        Json j = full;
        j.erase(key);
        EXPECT_FALSE(SessionRecord::fromJson(j)) << key;
    }
    // Optionals may be missing or null; unknown keys are ignored.
    Json j = full;
    j["name"] = nullptr;
    j["colour"] = "teal";
    auto back = SessionRecord::fromJson(j);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->name);

    Json wrongTypes[] = {full, full, full};
    // One fault per copy: a number where a bool belongs, an unknown agent name, and a closed mark
    // holding just one key.
    wrongTypes[0]["flagged"] = 0;
    wrongTypes[1]["agent"] = "gemini";
    wrongTypes[2]["closed"] = Json{{"saved", true}};
    for (const auto& w : wrongTypes) EXPECT_FALSE(SessionRecord::fromJson(w)) << dumpJson(w);
}

TEST(LifeJson, NeedsExactlyOneCase) {
    for (auto text : {R"({})", R"({"live":{"_0":{}},"ended":{"at":1,"byRestart":false,"reopening":false}})",
                      R"({"paused":{}})"}) {
        // No case, two cases and one unknown case give the same message, because unknown keys are
        // not counted as cases.
        auto r = Life::fromJson(parsed(text));
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error().message, "Invalid number of keys found, expected one.") << text;
    }
    // A case key beside unknown keys is still one case.
    auto extra = Life::fromJson(parsed(R"({"ended":{"at":3,"byRestart":false,"reopening":true},"x":1})"));
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra.value(), Life::ended(3, false, true));
    // The payload's keys are all required.
    EXPECT_FALSE(Life::fromJson(parsed(R"({"ended":{"at":3,"byRestart":false}})")));
    // The live payload has to sit under _0; here its field stands directly in the case object.
    EXPECT_FALSE(Life::fromJson(parsed(R"({"live":{"state":"done"}})")));
    EXPECT_FALSE(Life::fromJson(parsed(R"("ended")")));
}

TEST(SessionRecord, EqualityCoversEveryField) {
    auto a = liveRecord();
    auto b = a;
    EXPECT_EQ(a, b);
    b.keptForever = true;
    EXPECT_NE(a, b);
    b = a;
    // Same values as waiting() except for the last flag, so the difference lies deep inside the
    // nested life.
    b.life = Life::live(
        Live{"waiting", std::string("permission"), 1714564800.25, 1714564700.0, false, false, true, true});
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.life.isLive());
    EXPECT_EQ(a.dormant(), nullptr);
    // The pointer leads into a temporary record, so it is compared with null and not kept.
    ASSERT_NE(historyOnly().dormant(), nullptr);
    EXPECT_EQ(historyOnly().life.live(), nullptr);
}

}  // namespace
}  // namespace brindlecove
