/*
 * Checks VaultArchive, the Archive that the transcript steps run against. It hands work to a Vault
 * and to Forever, asks a callback for the session's agent, and remembers a failed keep until a
 * lapse on the clock has passed. The tests run steps or call it directly, then read the vault's
 * state, the files and the list of searches the transcripts recorded.
 */
#include <gtest/gtest.h>

#include "ArchiveSubsystem/KeptFolder.h"
#include "ArchiveSubsystem/VaultArchive.h"
#include "Kernel/Config.h"
#include "Core/Step.h"
#include "support/ArchiveSubsystemFakes.h"

namespace brindlecove {
namespace {

using testing::ArchiveHome;

constexpr const char* kId = "0b7d4c2e-5a19-4f3e-9c8d-2e1f0a3b4c5d";
constexpr const char* kCodexId = "019a8f3c-7e21-7b40-a9d2-5c6e1f2a3b4d";

struct VaultArchiveTest : ::testing::Test, testing::VaultPieces {
    Vault vault{vaultFile, transcripts, archive, clock};
    KeptFolder shelf{home.paths().kept()};
    // The lookup knows no session records, so the entries made here rest on the id and the agent
    // alone.
    Forever forever{shelf,   transcripts, vault,
                    archive, clock,       [](const std::string&) { return std::nullopt; }};
    std::map<std::string, Agent> rows;  // the sessions feature's rows; no row: claude
    // The rows are read when the agent is needed, so a test can add or erase a row between two
    // calls.
    VaultArchive target{vault, forever, [this](const std::string& id) {
                            auto it = rows.find(id);
                            return it == rows.end() ? Agent::claude : it->second;
                        },
                        clock};

    // Counts the searches for one id under whichever agent, which shows whether a call went to the
    // agent's folders or was answered from memory.
    std::size_t searches(const std::string& id) const {
        return static_cast<std::size_t>(std::count_if(transcripts.located.begin(), transcripts.located.end(),
                                                      [&](const auto& call) { return call.first == id; }));
    }
};

TEST_F(VaultArchiveTest, EveryStepRunsItsOperationAndReportsDone) {
    auto source = home.claudeTranscript(kId);
    int vaultChanges = 0;
    vault.willChange.connect([&] { ++vaultChanges; });
    auto run = [&](auto step) { return step.run(static_cast<Archive&>(target)); };

    EXPECT_EQ(run(KeepTranscript{kId}), StepResult::done());
    EXPECT_TRUE(target.has(kId));
    EXPECT_EQ(run(ReleaseTranscriptLater{kId}), StepResult::done());
    // The state holds the moment of release, not the delay: a clock at 1714564800.25 gives
    // 1714565400.25.
    EXPECT_EQ(vault.state().releasing.at(kId), clock.t + 600);
    EXPECT_EQ(run(CancelRelease{kId}), StepResult::done());
    EXPECT_TRUE(vault.state().releasing.empty());

    // With the agent's file gone, the restore has to write it back from the vault's copy.
    std::filesystem::remove(source);
    EXPECT_EQ(run(RestoreTranscript{kId}), StepResult::done());
    EXPECT_TRUE(std::filesystem::exists(source));

    EXPECT_EQ(run(KeepForever{kId, true}), StepResult::done());
    ASSERT_TRUE(forever.has(kId));
    EXPECT_EQ(forever.entries().at(kId).deleted, clock.t);

    // The file is now newer than the vault's copy, so the refresh copies it again. The clock moves
    // on so that the new copied time can be told from the old one.
    ArchiveHome::setModified(source, clock.t + 1);
    clock.t += 5;
    EXPECT_EQ(run(RefreshTranscripts{}), StepResult::done());
    EXPECT_EQ(vault.state().kept.at(kId).copied, clock.t);

    EXPECT_EQ(run(ReleaseTranscript{kId}), StepResult::done());
    EXPECT_FALSE(target.has(kId));
    EXPECT_FALSE(std::filesystem::exists(home.paths().vault() / (std::string(kId) + ".jsonl")));
    // Seven steps ran, but restoring and keeping forever leave the vault's own records as they
    // are, so five changes are announced.
    EXPECT_EQ(vaultChanges, 5);  // keep, release later, cancel, refresh, release

    // Steps of a session without a copy still report done and change nothing.
    for (auto result : {run(KeepTranscript{"nobody"}), run(RestoreTranscript{"nobody"}),
                        run(ReleaseTranscript{"nobody"}), run(ReleaseTranscriptLater{"nobody"}),
                        run(CancelRelease{"nobody"}), run(KeepForever{"nobody", false})})
        EXPECT_EQ(result, StepResult::done());
    EXPECT_EQ(vaultChanges, 5);
}

// A keep that ran before the agent wrote its transcript: remembered for a while, then tried again.
TEST_F(VaultArchiveTest, Keep_FailedSearchIsRememberedUntilTheMemoLapses) {
    EXPECT_FALSE(target.keep(kId));
    EXPECT_EQ(searches(kId), 1u);
    home.claudeTranscript(kId);  // shows up later
    // One second short of the lapse the memo still answers, and the second added below reaches it
    // exactly, which pins the boundary from both sides.
    clock.t += Config::Sessions::transcriptNotFoundLapse - 1;
    EXPECT_FALSE(target.keep(kId));
    EXPECT_EQ(searches(kId), 1u);
    EXPECT_EQ(vaultFile.saves, 0);
    clock.t += 1;
    EXPECT_TRUE(target.keep(kId));
    EXPECT_EQ(searches(kId), 2u);
    EXPECT_TRUE(vault.has(kId));
}

TEST_F(VaultArchiveTest, Keep_FailedCopyIsRemembered) {
    home.claudeTranscript(kId);
    home.write(home.paths().vault(), "a file where the vault folder goes");
    EXPECT_FALSE(target.keep(kId));
    std::filesystem::remove(home.paths().vault());
    // The obstacle is gone and a copy would now succeed, but the clock has not moved. The memo
    // covers a failed copy just as it covers a failed search.
    EXPECT_FALSE(target.keep(kId));
    EXPECT_EQ(searches(kId), 1u);
    EXPECT_FALSE(vault.has(kId));
}

TEST_F(VaultArchiveTest, Keep_UsesTheRowsAgent_ClaudeWithoutARow) {
    home.codexRollout(kCodexId);
    EXPECT_FALSE(target.keep(kCodexId));  // no row: searched as claude, so the rollout is not found
    ASSERT_EQ(transcripts.located.size(), 1u);
    EXPECT_EQ(transcripts.located[0].second, Agent::claude);

    // A fresh id is needed, because the failure of the first is remembered and giving it a row now
    // would not start another search.
    const std::string second = "019a8f3c-0000-7000-8000-000000000002";
    home.codexRollout(second);
    rows[second] = Agent::codex;
    EXPECT_TRUE(target.keep(second));
    EXPECT_EQ(transcripts.located.back(), (std::pair<std::string, Agent>{second, Agent::codex}));

    // Once the vault records a session, its agent no longer matters.
    rows.erase(second);
    // Without the row the agent would fall back to claude and a search would find nothing. The
    // vault's record answers first, so the search count stays at one.
    EXPECT_TRUE(target.keep(second));
    EXPECT_EQ(searches(second), 1u);
}

TEST_F(VaultArchiveTest, CancelRelease_WithoutPendingRelease_WritesAndAnnouncesNothing) {
    home.claudeTranscript(kId);
    ASSERT_TRUE(target.keep(kId));
    int changes = 0;
    // Connected after the keep, so that the keep's own announcement is not counted.
    vault.willChange.connect([&] { ++changes; });
    int saves = vaultFile.saves;
    target.cancelRelease(kId);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(vaultFile.saves, saves);
}

TEST_F(VaultArchiveTest, KeepForever_IgnoresTheVaultsMemo) {
    EXPECT_FALSE(target.keep(kId));
    home.claudeTranscript(kId);
    // Forever does its own search, so the failure remembered for the vault does not hold it back.
    // The session is then kept forever without entering the vault.
    target.keepForever(kId, false);
    EXPECT_TRUE(forever.has(kId));
    EXPECT_FALSE(vault.has(kId));
}

}  // namespace
}  // namespace brindlecove
