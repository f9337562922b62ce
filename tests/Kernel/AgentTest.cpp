/*
 * Pins how an agent is written and read: its raw word, display name, tag, home, hash, link and
 * JSON form. Two ways of reading stand side by side. The lenient one turns unknown text into
 * `claude`, while the strict one, also used inside JSON records, refuses it. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>

#include "Kernel/Agent.h"
#include "Kernel/Json.h"

namespace brindlecove {
namespace {

TEST(Agent, TableOfNamesTagsAndHomes) {
    struct Case {
        Agent agent;
        const char* raw;
        const char* name;
        std::optional<std::string_view> tag;
        agent::Home home;
    };
    // Kept in the order of `agent::allCases`, because the loop below compares the two by index.
    const Case cases[] = {
        {Agent::claude, "claude", "Claude", std::nullopt, agent::Home::terminal},
        {Agent::codex, "codex", "Codex", "Codex", agent::Home::terminal},
        {Agent::codexApp, "codex-app", "Codex app", "Codex", agent::Home::app},
    };
    // Fatal on purpose: with fewer entries in `allCases` the loop would index past its end.
    ASSERT_EQ(agent::allCases.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(agent::allCases[i], c.agent);
        EXPECT_EQ(agent::rawValue(c.agent), c.raw);
        EXPECT_EQ(agent::name(c.agent), c.name);
        EXPECT_EQ(agent::tag(c.agent), c.tag);
        EXPECT_EQ(agent::home(c.agent), c.home);
        EXPECT_EQ(agent::fromRaw(c.raw), c.agent);
    }
}

TEST(Agent, LenientReadsOnlyExactCodexWords) {
    struct Case {
        std::optional<std::string> text;
        Agent expected;
    };
    // Case and spacing count: `codex` is read as codex, but `Codex` and `codex ` with a trailing
    // space fall back to claude, as do absent and empty text.
    const Case cases[] = {
        {std::nullopt, Agent::claude}, {"", Agent::claude},
        {"claude", Agent::claude},     {"Codex", Agent::claude},
        {"codex ", Agent::claude},     {"CODEX-APP", Agent::claude},
        {"codex", Agent::codex},       {"codex-app", Agent::codexApp},
    };
    for (const auto& c : cases) EXPECT_EQ(agent::lenient(c.text), c.expected) << c.text.value_or("<absent>");
}

TEST(Agent, StrictRefusesAnythingButRawValues) {
    for (const char* text : {"Codex", "", "Claude", "codex_app", " claude", "codexApp"})
        EXPECT_FALSE(agent::fromRaw(text).has_value()) << text;
}

struct Holder {
    std::string id;
    Agent agent;

    // Both fields are asked for before `finish` turns the outcome into a Result, so a missing or
    // wrong field shows up there as a failed decode.
    static Result<Holder> fromJson(const Json& j) {
        ObjectReader r(j);
        Holder h{r.req<std::string>("id"), r.req<Agent>("agent")};
        return r.finish(std::move(h));
    }
    Json toJson() const { return ObjectWriter().put("agent", agent).put("id", id).done(); }
};

TEST(Agent, JsonInsideARecordIsStrict) {
    auto ok = JsonCodec<Holder>::decode(parseJson(R"({"id":"s1","agent":"codex-app"})").value());
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok->agent, Agent::codexApp);

    // Covers wrong case, empty text, a number, null and a missing key; none of them falls back to
    // claude as `lenient` would.
    for (const char* bad : {R"({"id":"s1","agent":"Codex"})", R"({"id":"s1","agent":""})",
                            R"({"id":"s1","agent":1})", R"({"id":"s1","agent":null})", R"({"id":"s1"})"})
        EXPECT_FALSE(JsonCodec<Holder>::decode(parseJson(bad).value()).ok()) << bad;

    for (Agent a : agent::allCases) {
        Holder h{"x", a};
        auto text = dumpJson(h.toJson());
        // For codex the text is {"agent":"codex","id":"x"}, with no spaces.
        EXPECT_EQ(text, R"({"agent":")" + std::string(agent::rawValue(a)) + R"(","id":"x"})");
        auto back = JsonCodec<Holder>::decode(parseJson(text).value());
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back->agent, a);
    }
}

TEST(Agent, HashFollowsRawValue) {
    // A size of three shows that no two agents compare equal.
    std::unordered_set<Agent> set(agent::allCases.begin(), agent::allCases.end());
    EXPECT_EQ(set.size(), 3u);
    // The hash is that of the raw word as a string view, not of the enum's number.
    EXPECT_EQ(std::hash<Agent>{}(Agent::codexApp), std::hash<std::string_view>{}("codex-app"));
}

TEST(Agent, LinkOnlyForTheCodexApp) {
    EXPECT_EQ(agent::link(Agent::codexApp, "abc"), "codex://threads/abc");
    EXPECT_EQ(agent::link(Agent::codexApp, "019a-77c1-thr"), "codex://threads/019a-77c1-thr");
    EXPECT_EQ(agent::link(Agent::codex, "abc"), std::nullopt);
    EXPECT_EQ(agent::link(Agent::claude, "abc"), std::nullopt);
    // Text that no URL parser takes gives no link.
    for (const char* bad : {"a b", "a\"b", "a<b>", "50%", "%zz", "a#b#c", "caf\xC3\xA9", "x\ny"})
        EXPECT_EQ(agent::link(Agent::codexApp, bad), std::nullopt) << bad;
    // A complete percent escape passes through unchanged and is not encoded again, whereas `50%`
    // and `%zz` above are refused as broken escapes.
    EXPECT_EQ(agent::link(Agent::codexApp, "a%20b"), "codex://threads/a%20b");
}

TEST(Agent, StartableFollowsTheBuilders) {
    // The Codex app is left out, in step with `startCommand`, which has no line for it.
    EXPECT_EQ(agent::startable(), (std::vector<Agent>{Agent::claude, Agent::codex}));
}

}  // namespace
}  // namespace brindlecove
