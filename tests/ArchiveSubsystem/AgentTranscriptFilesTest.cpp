/*
 * Checks how a session's transcript is found on disk from its id and agent, and how its
 * modification time is read and renewed. Each test lays out files under an ArchiveHome and
 * compares the path from locate with the path it wrote. Claude transcripts are looked for one
 * folder below the projects folder, Codex rollouts anywhere below the sessions folder. The tests
 * at the end turn to RolloutIndex, which remembers where rollouts lie, and use its count of folder
 * listings to show when it goes back to the disk.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "ArchiveSubsystem/AgentTranscriptFiles.h"
#include "FileAdapter/FileOps.h"
#include "support/ArchiveSubsystemFakes.h"

namespace brindlecove {
namespace {

using testing::ArchiveHome;

constexpr const char* kClaudeId = "0b7d4c2e-5a19-4f3e-9c8d-2e1f0a3b4c5d";
constexpr const char* kCodexId = "019a8f3c-7e21-7b40-a9d2-5c6e1f2a3b4d";

TEST(AgentTranscriptFiles, Locate_ClaudeTranscriptInProjectFolder_IsFound) {
    ArchiveHome home;
    auto file = home.claudeTranscript(kClaudeId);
    EXPECT_EQ(home.agents().locate(kClaudeId, Agent::claude), file.string());
    // Claude's search never looks into the Codex folder, and the other way round.
    EXPECT_EQ(home.agents().locate(kClaudeId, Agent::codex), std::nullopt);
}

// The accepted shape is projects/folder/id.jsonl. One file here lies a level too high and the
// other a level too low, so a search that started at the projects folder itself or went down
// recursively would return one of them.
TEST(AgentTranscriptFiles, Locate_ClaudeTranscriptOutsideOneFolderLevel_IsNotFound) {
    ArchiveHome home;
    home.write(home.paths().claudeProjects() / (std::string(kClaudeId) + ".jsonl"), "{}\n");
    home.write(home.paths().claudeProjects() / "-src-app" / "deeper" / (std::string(kClaudeId) + ".jsonl"),
               "{}\n");
    EXPECT_EQ(home.agents().locate(kClaudeId, Agent::claude), std::nullopt);
}

TEST(AgentTranscriptFiles, Locate_ClaudeTranscriptInTwoProjects_FirstListedFolderWins) {
    ArchiveHome home;
    home.claudeTranscript(kClaudeId, "/src/app");
    home.claudeTranscript(kClaudeId, "/src/other");
    // The expected winner is taken from files::entryNames instead of being assumed to be the
    // project written first, so the test holds whatever order the listing gives.
    auto listed = files::entryNames(home.paths().claudeProjects());
    ASSERT_EQ(listed.size(), 2u);
    auto expected = home.paths().claudeProjects() / listed.front() / (std::string(kClaudeId) + ".jsonl");
    EXPECT_EQ(home.agents().locate(kClaudeId, Agent::claude), expected.string());
}

TEST(AgentTranscriptFiles, Locate_CodexRolloutAtAnyDepth_IsFoundForBothCodexAgents) {
    ArchiveHome home;
    auto file = home.codexRollout(kCodexId);
    EXPECT_EQ(home.agents().locate(kCodexId, Agent::codex), file.string());
    EXPECT_EQ(home.agents().locate(kCodexId, Agent::codexApp), file.string());
    EXPECT_EQ(home.agents().locate(kCodexId, Agent::claude), std::nullopt);

    // A second home puts the rollout straight into the sessions folder, which shows that the year,
    // month and day folders are not required.
    ArchiveHome flat;
    auto top =
        flat.write(flat.paths().codexSessions() / ("rollout-x-" + std::string(kCodexId) + ".jsonl"), "{}\n");
    EXPECT_EQ(flat.agents().locate(kCodexId, Agent::codex), top.string());
}

// The name must start with "rollout-" and end with "-abc.jsonl", and the two may share one hyphen.
// "rollout-abc.jsonl" has 17 characters while the two parts have 8 and 10, so a check that
// demanded room for both side by side would wrongly turn it down.
TEST(AgentTranscriptFiles, IsRolloutOf_MatchesByPrefixAndHyphenatedEnd) {
    struct Case {
        const char* name;
        bool matches;
    };
    constexpr Case cases[] = {
        {"rollout-2025-11-29T15-18-16-abc.jsonl", true},
        {"rollout-some-more-words-abc.jsonl", true},
        {"rollout-abc.jsonl", true},  // the prefix's own hyphen stands before the id
        {"abc.jsonl", false},
        {"rollout-2025xabc.jsonl", false},  // no hyphen before the id
        {"rollout-2025-abc.jsonl.bak", false},
        {"rollout-2025-abc.json", false},
        {"Rollout-2025-abc.jsonl", false},
        {"rollout-2025-xabc.jsonl", false},
        {"xrollout-2025-abc.jsonl", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isRolloutOf(c.name, "abc"), c.matches) << c.name;
}

TEST(AgentTranscriptFiles, Locate_BareIdFileInCodexFolder_IsNotFound) {
    ArchiveHome home;
    // The folder and the id are right and just the rollout prefix is missing, so the name alone
    // decides.
    home.write(home.paths().codexSessions() / "2025/11/29" / (std::string(kCodexId) + ".jsonl"), "{}\n");
    EXPECT_EQ(home.agents().locate(kCodexId, Agent::codex), std::nullopt);
}

TEST(AgentTranscriptFiles, Locate_MissingFolders_FindNothing) {
    ArchiveHome home;
    EXPECT_EQ(home.agents().locate(kClaudeId, Agent::claude), std::nullopt);
    EXPECT_EQ(home.agents().locate(kCodexId, Agent::codex), std::nullopt);
    // Searching must leave the disk as it was, so a missing folder is not created on the way.
    EXPECT_FALSE(std::filesystem::exists(home.paths().claudeProjects()));
}

TEST(AgentTranscriptFiles, Locate_UnreadableFolder_IsSkipped) {
    // With an effective user id of 0 the mode 0 set below would not stop the listing, and the test
    // would pass without proving anything.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    ArchiveHome home;
    // The file is there to bring its folder into being, so that there is something to lock.
    home.write(home.paths().codexSessions() / "2025/11/28" / "notes.txt", "x");
    auto locked = home.paths().codexSessions() / "2025/11/28";
    ::chmod(locked.c_str(), 0);
    auto file = home.codexRollout(kCodexId, "2025/11/29");
    EXPECT_EQ(home.agents().locate(kCodexId, Agent::codex), file.string());

    // The same for Claude, where the locked folder is a sibling of the project folder that holds
    // the transcript. An error in one project must not end the search of the others.
    auto lockedProject = home.paths().claudeProjects() / "-locked";
    std::filesystem::create_directories(lockedProject);
    ::chmod(lockedProject.c_str(), 0);
    auto claude = home.claudeTranscript(kClaudeId);
    EXPECT_EQ(home.agents().locate(kClaudeId, Agent::claude), claude.string());
}

TEST(AgentTranscriptFiles, Locate_IdThatCannotNameAFile_FindsNothing) {
    ArchiveHome home;
    // A transcript a crafted id would reach by climbing out of the project folder.
    home.write(home.home() / ".claude" / "secret.jsonl", "{}\n");
    // Gives the climb a real project folder to start from: projects/folder/../../secret.jsonl
    // resolves to .claude/secret.jsonl. Without that folder the crafted id would find nothing for
    // the wrong reason.
    home.claudeTranscript(kClaudeId);
    for (const char* id : {"", "..", "../../secret", "-rf", "a/b", "a\nb"}) {
        EXPECT_EQ(home.agents().locate(id, Agent::claude), std::nullopt) << id;
        EXPECT_EQ(home.agents().locate(id, Agent::codex), std::nullopt) << id;
    }
}

TEST(AgentTranscriptFiles, ModifiedAndFreshen) {
    ArchiveHome home;
    auto agents = home.agents();
    auto file = home.claudeTranscript(kClaudeId).string();
    // The half second shows that the fraction survives, and .5 has an exact binary form, so
    // writing and reading it back adds no rounding of its own.
    ArchiveHome::setModified(file, 1700000000.5);
    auto t = agents.modified(file);
    ASSERT_TRUE(t.has_value());
    EXPECT_DOUBLE_EQ(*t, 1700000000.5);

    double before = static_cast<double>(std::time(nullptr));
    agents.freshen(file);
    ASSERT_TRUE(agents.modified(file).has_value());
    // std::time gives whole seconds and the file system's clock may run slightly behind, hence the
    // second of slack. The time set above lies far enough back that an unchanged file would still
    // fail here.
    EXPECT_GE(*agents.modified(file), before - 1);

    auto gone = (home.home() / "gone.jsonl").string();
    EXPECT_EQ(agents.modified(gone), std::nullopt);
    // Freshening a file that is gone must not create an empty one, as the touch command would.
    agents.freshen(gone);
    EXPECT_FALSE(std::filesystem::exists(gone));
}

}  // namespace
}  // namespace brindlecove

namespace brindlecove {
namespace {

TEST(RolloutIndex, LookupsListOnlyWhatChangedSinceTheLastOne) {
    testing::ArchiveHome home;
    const std::string other = "019a8f3c-0000-7b40-a9d2-5c6e1f2a3b4d";
    auto first = home.codexRollout(kCodexId, "2025/11/28");
    auto second = home.codexRollout(other, "2025/11/29");
    RolloutIndex index(home.paths().codexSessions());
    EXPECT_EQ(index.locate(kCodexId), first.string());
    const std::size_t walk = index.listings();
    EXPECT_EQ(walk, 5u);  // sessions, 2025, 11, 28, 29
    // Hits answer from the index: no folder is listed again.
    EXPECT_EQ(index.locate(other), second.string());
    EXPECT_EQ(index.locate(kCodexId), first.string());
    EXPECT_EQ(index.listings(), walk);

    // A miss refreshes: only folders whose listing may be out of date are listed again (the ones
    // just written may still share a clock tick with their last change).
    const std::string fresh = "019a8f3c-1111-7b40-a9d2-5c6e1f2a3b4d";
    auto added = home.codexRollout(fresh, "2025/11/30");
    EXPECT_EQ(index.locate(fresh), added.string());
    // With a first walk of 5 the bound is 11: the 5 listings already made, at most the same 5
    // folders again, and the new folder 30.
    EXPECT_LE(index.listings(), 2 * walk + 1);
    EXPECT_EQ(index.locate("019a8f3c-2222-7b40-a9d2-5c6e1f2a3b4d"), std::nullopt);

    // A file that went is not answered from the index.
    std::filesystem::remove(first);
    // The index had answered this id before, so a remembered path has to be checked against the
    // disk before it is returned.
    EXPECT_EQ(index.locate(kCodexId), std::nullopt);
    // And a renamed tree is found where it is now.
    auto moved = home.paths().codexSessions() / "2025" / "12";
    std::filesystem::rename(home.paths().codexSessions() / "2025" / "11", moved);
    // The remembered path under 11 no longer exists, so this lookup turns into a miss, and the
    // refresh must both drop the old folders and pick up the new ones.
    EXPECT_EQ(index.locate(other), (moved / "29" / second.filename()).string());
}

TEST(RolloutIndex, AnUnchangedTreeIsNotListedAgainOnAMiss) {
    testing::ArchiveHome home;
    home.codexRollout(kCodexId, "2025/11/28");
    RolloutIndex index(home.paths().codexSessions());
    // Let every folder's last change lie more than a second before its listing.
    auto old = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(10);
    // The times are set after the rollout is written, because creating an entry moves its folder's
    // time to now. Setting a time on a subfolder does not touch its parent, so the order within
    // the loop is free.
    for (auto folder : {home.paths().codexSessions(), home.paths().codexSessions() / "2025",
                        home.paths().codexSessions() / "2025/11", home.paths().codexSessions() / "2025/11/28"})
        std::filesystem::last_write_time(folder, old);
    // The first miss has to list the whole tree, which gives the count that the second miss is
    // measured against.
    index.locate("missing-one");
    const std::size_t walk = index.listings();
    EXPECT_EQ(index.locate("missing-two"), std::nullopt);
    EXPECT_EQ(index.listings(), walk);  // each folder looked at, none listed
}

}  // namespace
}  // namespace brindlecove
