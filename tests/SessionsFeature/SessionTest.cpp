/*
 * Pins how JSON session files become Session values and what is computed from them afterwards.
 * Fixture files go through hookFixture and inline text through parseJson and Session::fromJson;
 * both end in a result that tests false when decoding failed. The computed members are checked
 * partly on decoded values and partly on sessions built in memory, where one raw member is changed
 * at a time. The last test turns to equality and to Row, which wraps either a live or an ended
 * session.
 */
#include <gtest/gtest.h>

#include "SessionsFeature/Session.h"
#include "support/SessionsFeatureFakes.h"

namespace brindlecove {
namespace {

using testing::hookFixture;

TEST(SessionTest, Decode_PermissionPromptFileCarriesEveryField) {
    auto r = hookFixture("permission-prompt.json");
    ASSERT_TRUE(r) << r.error().message;
    const Session& s = *r;
    EXPECT_EQ(s.id(), "5f0c2a9e-1b7d-4c3e-9a51-0d8e6f2b7c41");
    EXPECT_EQ(s.cwd, "/Users/dana/src/app");
    EXPECT_EQ(s.tty, "/dev/ttys003");
    EXPECT_EQ(s.terminal, "Apple_Terminal");
    EXPECT_EQ(s.pid, 48213);
    EXPECT_EQ(s.state, "waiting");
    EXPECT_EQ(s.detail, "permission");
    EXPECT_DOUBLE_EQ(s.since, 1714564812.25);
    EXPECT_DOUBLE_EQ(s.started, 1714564500);
    // Halves and quarters are exact in a double of this size, so the plain EXPECT_EQ here cannot
    // fail through rounding.
    EXPECT_EQ(s.turn_started, 1714564790.5);
    EXPECT_EQ(s.updated, 1714564812.25);
    EXPECT_EQ(s.transcript,
              "/Users/dana/.claude/projects/-Users-dana-src-app/5f0c2a9e-1b7d-4c3e-9a51-0d8e6f2b7c41.jsonl");
    EXPECT_EQ(s.agent(), Agent::claude);
    EXPECT_FALSE(s.outsideTerminal());
    EXPECT_FALSE(s.ambient());
    // A fresh decode carries no title and neither mark; unread turns up later, on the sessions the
    // model publishes.
    EXPECT_EQ(s.title, "");
    EXPECT_FALSE(s.unread);
    EXPECT_FALSE(s.flagged);
}

TEST(SessionTest, Decode_RealisticFilesAndTheirDerivedMembers) {
    // Only codex-app.json is ambient, and none of the five counts as outside a terminal; the true
    // case of outsideTerminal needs the minimal object further down.
    struct Case {
        const char* file;
        Agent agent;
        bool ambient, outside;
        std::optional<std::string> replaces;
    } cases[] = {
        {"notification-during-tool.json", Agent::claude, false, false, std::nullopt},
        {"resumed.json", Agent::claude, false, false, "5f0c2a9e-1b7d-4c3e-9a51-0d8e6f2b7c41"},
        {"missing-cwd.json", Agent::claude, false, false, std::nullopt},
        {"codex-app.json", Agent::codexApp, true, false, std::nullopt},
        {"codex-shell.json", Agent::codex, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        auto r = hookFixture(c.file);
        // ASSERT stops the test here, because the lines below read through r and need a decoded
        // value.
        ASSERT_TRUE(r) << c.file << ": " << r.error().message;
        EXPECT_EQ(r->agent(), c.agent) << c.file;
        EXPECT_EQ(r->ambient(), c.ambient) << c.file;
        EXPECT_EQ(r->outsideTerminal(), c.outside) << c.file;
        EXPECT_EQ(r->replaces, c.replaces) << c.file;
    }
    auto missingCwd = hookFixture("missing-cwd.json");
    EXPECT_EQ(missingCwd->cwd, std::nullopt);
    EXPECT_EQ(missingCwd->agent_, std::nullopt);  // null counts as absent
    EXPECT_EQ(missingCwd->kind, std::nullopt);
    EXPECT_EQ(hookFixture("notification-during-tool.json")->state, "working");
    EXPECT_EQ(hookFixture("codex-shell.json")->starting, true);
}

// One bad member rejects the file as a whole; no partly filled Session comes back.
TEST(SessionTest, Decode_BrokenFilesAreUndecodableWhole) {
    for (const char* file : {"bad-missing-started.json", "bad-real-pid.json", "bad-string-starting.json",
                             "bad-null-state.json"}) {
        EXPECT_FALSE(hookFixture(file)) << file;
    }
}

TEST(SessionTest, Decode_MinimalObjectAndTypeRules) {
    // The parse result is dereferenced unchecked, so each text must be valid JSON; only its shape
    // is under test.
    auto decode = [](const char* text) { return Session::fromJson(*parseJson(text)); };
    auto minimal = decode(R"({"session_id":"a","state":"odd","since":1,"started":2.5})");
    ASSERT_TRUE(minimal);
    // Comparing with a default Session plus four assignments shows that absent members keep their
    // defaults. The state "odd" also passes, so decoding does not check states against a list.
    Session expected;
    expected.session_id = "a";
    expected.state = "odd";
    expected.since = 1;
    expected.started = 2.5;
    EXPECT_EQ(*minimal, expected);
    EXPECT_EQ(minimal->agent(), Agent::claude);
    EXPECT_TRUE(minimal->outsideTerminal());

    // Each line breaks one rule: a numeric id, a time given as a string, a numeric tty, an array
    // at the top. An optional member of the wrong type fails too instead of being dropped.
    EXPECT_FALSE(decode(R"({"session_id":7,"state":"done","since":1,"started":2})"));
    EXPECT_FALSE(decode(R"({"session_id":"a","state":"done","since":"1","started":2})"));
    EXPECT_FALSE(decode(R"({"session_id":"a","state":"done","since":1,"started":2,"tty":3})"));
    EXPECT_FALSE(decode(R"(["session_id"])"));
    // Unknown keys are ignored, and null is accepted for optional members.
    EXPECT_TRUE(decode(R"({"session_id":"a","state":"done","since":1,"started":2,"extra":{"x":1}})"));
    EXPECT_TRUE(decode(R"({"session_id":"a","state":"done","since":1,"started":2,"pid":null,"tty":null})"));
}

TEST(SessionTest, DerivedMembers_AgentKindTerminalAndPid) {
    auto s = testing::makeSession("a");
    // The match is exact and case-sensitive; "Codex" and the empty string both fall back to
    // claude.
    for (auto [raw, want] : {std::pair{"codex-app", Agent::codexApp}, {"codex", Agent::codex}, {"Codex", Agent::claude},
                             {"", Agent::claude}}) {
        s.agent_ = raw;
        EXPECT_EQ(s.agent(), want) << raw;
    }
    s.agent_ = "claude";
    // An empty tty counts as no terminal for claude, yet the same session as codex-app is not
    // outside one.
    s.tty = "";
    EXPECT_TRUE(s.outsideTerminal());
    s.agent_ = "codex-app";
    EXPECT_FALSE(s.outsideTerminal());
    s.agent_ = std::nullopt;
    s.tty = "/dev/ttys003";
    EXPECT_FALSE(s.outsideTerminal());

    s.kind = "Ambient";
    EXPECT_FALSE(s.ambient());
    s.kind = "ambient";
    EXPECT_TRUE(s.ambient());

    // Only 1 to 2147483647 is usable. 0 and -1 address whole groups of processes in POSIX kill,
    // and 2147483648 does not fit in 32 bits, so these give nullopt.
    for (auto [pid, want] : {std::pair<std::int64_t, std::optional<std::int32_t>>{1, 1}, {0, std::nullopt},
                             {-1, std::nullopt}, {2147483647, 2147483647}, {2147483648LL, std::nullopt}}) {
        s.pid = pid;
        EXPECT_EQ(s.processId(), want) << pid;
    }
}

TEST(SessionTest, Equality_IncludesFilledInMembers) {
    auto a = testing::makeSession("a", "done");
    auto b = a;
    EXPECT_EQ(a, b);
    b.unread = true;
    EXPECT_NE(a, b);
    // Both rows have the id "a", so the final inequality must come from more than the id.
    Row live = Row::live(a);
    Row ended = Row::ended(Dormant{"a", std::nullopt, "t", 5, Agent::codex, false, false});
    EXPECT_EQ(live.id(), "a");
    EXPECT_EQ(ended.id(), "a");
    EXPECT_EQ(ended.agent(), Agent::codex);
    EXPECT_NE(live, ended);
}

}  // namespace
}  // namespace brindlecove
