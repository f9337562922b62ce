/*
 * Pins the JSON form of the vault's state file and the two time rules the vault decides by. Each
 * file test works in its own ArchiveHome, goes through VaultFile at the state path inside it, and
 * compares whole VaultState values. Text that cannot be read as a state is expected to load as the
 * empty state, while the rules are checked as plain functions with no file involved.
 */
#include <gtest/gtest.h>

#include "ArchiveSubsystem/VaultFile.h"
#include "support/ArchiveSubsystemFakes.h"

namespace brindlecove {
namespace {

using testing::ArchiveHome;

TEST(VaultState, File_WritesBothMapsCompactWithEscapedSlashes) {
    ArchiveHome home;
    VaultFile file(home.paths().vaultState());
    VaultState state;
    state.kept["s1"] = Kept{"/home/dev/.claude/projects/-src-app/s1.jsonl", 1714564800.25};
    file.save(state);
    // The raw bytes are compared, so key order, the absence of spaces and the escaped slashes are
    // all part of the expectation.
    EXPECT_EQ(
        ArchiveHome::read(home.paths().vaultState()),
        R"({"kept":{"s1":{"copied":1714564800.25,"original":"\/home\/dev\/.claude\/projects\/-src-app\/s1.jsonl"}},"releasing":{}})");
    EXPECT_EQ(file.load(), state);

    state.releasing["s1"] = 1714565400;
    file.save(state);
    EXPECT_EQ(file.load(), state);
}

TEST(VaultState, File_ReadsLenientlyOnlyWhereAllowed) {
    struct Case {
        const char* text;
        bool empty;  // loads as the empty state
    };
    constexpr Case cases[] = {
        {R"({"kept":{"a":{"original":"/t/a.jsonl","copied":5}}})", false},  // no releasing: empty map
        {R"({"releasing":{"a":7}})", false},
        {R"({"kept":null,"releasing":{"a":7}})", false},
        {R"({"kept":{"a":{"original":"/t/a.jsonl","copied":5,"extra":1}},"releasing":{}})", false},
        {R"({"kept":{"a":{"original":"/t/a.jsonl"}},"releasing":{}})", true},  // lacks copied
        {R"({"kept":{"a":{"original":7,"copied":5}},"releasing":{}})", true},
        {R"({"kept":{},"releasing":{"a":"soon"}})", true},
        {R"({"kept":[],"releasing":{}})", true},
        {R"([])", true},
        {R"({"kept":)", true},
    };
    for (const auto& c : cases) {
        ArchiveHome home;
        home.write(home.paths().vaultState(), c.text);
        VaultState loaded = VaultFile(home.paths().vaultState()).load();
        // This tells only whether something was loaded; the exact values of the first case are
        // checked after the loop.
        EXPECT_EQ(loaded == VaultState{}, c.empty) << c.text;
    }
    ArchiveHome home;
    home.write(home.paths().vaultState(), R"({"kept":{"a":{"original":"/t/a.jsonl","copied":5}}})");
    VaultState loaded = VaultFile(home.paths().vaultState()).load();
    EXPECT_EQ(loaded.kept.at("a"), (Kept{"/t/a.jsonl", 5}));
    EXPECT_TRUE(loaded.releasing.empty());
}

TEST(VaultState, Rules) {
    Kept k{"/t/a.jsonl", 100};
    // The comparison is strict: a file changed at 100.5 outdates a copy made at 100, an equal time
    // does not.
    EXPECT_TRUE(VaultRules::stale(k, 100.5));
    EXPECT_FALSE(VaultRules::stale(k, 100));
    EXPECT_FALSE(VaultRules::stale(k, 99));
    EXPECT_FALSE(VaultRules::stale(k, std::nullopt));
    EXPECT_TRUE(VaultRules::missing(std::nullopt));
    EXPECT_FALSE(VaultRules::missing(0.0));
}

}  // namespace
}  // namespace brindlecove
