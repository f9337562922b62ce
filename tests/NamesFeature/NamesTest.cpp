/*
 * Tests the names model against an in-memory store, then the pure title and folder rules on
 * literal values. The model reads the store when it is built and answers from its own copy
 * afterwards; a rename announces, changes that copy and saves it whole. The rules need no store:
 * they choose one title from optional sources and fall back to the folder name.
 */
#include <gtest/gtest.h>

#include "NamesFeature/Names.h"
#include "NamesFeature/NamesRules.h"
#include "support/NamesFeatureFakes.h"

namespace brindlecove {
namespace {

using testing::MemoryNameStore;

struct NamesTest : ::testing::Test {
    // GoogleTest builds a new fixture for each test, so the load and save counts never carry over.
    MemoryNameStore store{{{"a1", "Refactor"}}};
};

TEST_F(NamesTest, Init_LoadsOnceFromTheStore) {
    Names names(store);
    EXPECT_EQ(store.loads, 1);
    EXPECT_EQ(names.name("a1"), "Refactor");
    EXPECT_EQ(names.name("b2"), std::nullopt);
    store.stored["b2"] = "later";  // never read back
    EXPECT_EQ(names.name("b2"), std::nullopt);
}

TEST_F(NamesTest, Rename_AnnouncesBeforeChangingAndSavesTheWholeMap) {
    Names names(store);
    std::vector<std::optional<std::string>> seenAtAnnouncement;
    // The listener reads the model during the signal, so the recorded value shows which side of
    // the change the signal falls on.
    names.willChange.connect([&] { seenAtAnnouncement.push_back(names.name("b2")); });

    names.rename("b2", "Docs");

    ASSERT_EQ(seenAtAnnouncement.size(), 1u);
    EXPECT_EQ(seenAtAnnouncement[0], std::nullopt);  // announced before the change
    EXPECT_EQ(names.name("b2"), "Docs");
    ASSERT_EQ(store.saves.size(), 1u);
    EXPECT_EQ(store.saves[0], (NameMap{{"a1", "Refactor"}, {"b2", "Docs"}}));
}

TEST_F(NamesTest, Rename_EmptyRemovesBlankKeepsSameNameStillSaves) {
    Names names(store);
    int announced = 0;
    names.willChange.connect([&] { ++announced; });

    names.rename("a1", "Refactor");  // unchanged: still one announcement and one save
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(store.saves.size(), 1u);

    // A single space is a name like others; just the empty string removes an entry.
    names.rename("a1", " ");
    EXPECT_EQ(names.name("a1"), " ");

    names.rename("a1", "");
    EXPECT_EQ(names.name("a1"), std::nullopt);
    EXPECT_TRUE(store.stored.empty());
    // Three renames, three announcements: unchanged, blank and removing ones each count.
    EXPECT_EQ(announced, 3);
}

// An empty tab title, or one exactly equal to the generic title, gives way to the label, an empty
// label to the folder, and a missing folder to "?".
TEST(NamesRulesTest, LiveTitle_FirstMeaningfulSourceWins) {
    using O = std::optional<std::string>;
    struct Case {
        O tab, label, cwd;
        const char* want;
    } cases[] = {
        {"Fix the parser", "lbl", "/w/app", "Fix the parser"},
        {"Claude Code", "lbl", "/w/app", "lbl"},
        {"Claude Code", std::nullopt, "/w/app", "app"},
        {"Claude Code", std::nullopt, std::nullopt, "?"},
        {"", "lbl", "/w/app", "lbl"},
        {std::nullopt, "", "/w/app", "app"},
        {"claude code", "lbl", "/w/app", "claude code"},  // exact comparison
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NamesRules::liveTitle(c.tab, c.label, c.cwd), c.want) << c.want;
    }
}

// Unlike liveTitle, a present but empty string wins here: an empty first source with label "lbl"
// gives "", not "lbl".
TEST(NamesRulesTest, EndedTitle_PresenceNotEmptinessDecides) {
    EXPECT_EQ(NamesRules::endedTitle(std::string(), "lbl", "/w/app"), "");
    EXPECT_EQ(NamesRules::endedTitle(std::nullopt, "", "/w/app"), "");
    EXPECT_EQ(NamesRules::endedTitle(std::nullopt, std::nullopt, "/w/app"), "app");
    EXPECT_EQ(NamesRules::endedTitle("Known", "lbl", "/w/app"), "Known");
    EXPECT_EQ(NamesRules::title(std::string(), "own"), "");
    EXPECT_EQ(NamesRules::title(std::nullopt, "own"), "own");
}

TEST(NamesRulesTest, Folder_LastPathComponent) {
    EXPECT_EQ(NamesRules::folder("/Users/me/app"), "app");
    // A trailing slash does not produce an empty last component, and the root answers itself.
    EXPECT_EQ(NamesRules::folder("/Users/me/app/"), "app");
    EXPECT_EQ(NamesRules::folder("/"), "/");
    EXPECT_EQ(NamesRules::folder("relative/dir"), "dir");
    EXPECT_EQ(NamesRules::folder(std::nullopt), "?");
    EXPECT_EQ(NamesRules::folder(""), "?");
}

}  // namespace
}  // namespace brindlecove
