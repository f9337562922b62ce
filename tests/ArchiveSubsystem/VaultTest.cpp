/*
 * Exercises keeping, scheduling, refreshing, releasing and restoring of transcript copies on real
 * files, with a clock the tests move by writing clock.t. The vault is built over pieces owned by
 * the fixture, so a test can build a second one over the same state file, as a restart would.
 * Results are checked from three sides: the state held by the vault, the copy in the vault folder,
 * and the counts of announcements and saves.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <functional>

#include "ArchiveSubsystem/Vault.h"
#include "support/ArchiveSubsystemFakes.h"

namespace brindlecove {
namespace {

using testing::ArchiveHome;

constexpr const char* kId = "0b7d4c2e-5a19-4f3e-9c8d-2e1f0a3b4c5d";
constexpr const char* kCodexId = "019a8f3c-7e21-7b40-a9d2-5c6e1f2a3b4d";

struct VaultTest : ::testing::Test, testing::VaultPieces {
    // Declared in the derived fixture, so it is destroyed before the VaultPieces base whose file,
    // archive and clock it was built with.
    std::unique_ptr<Vault> vault;
    int announced = 0;

    // A second call builds the new vault before the old one is destroyed. The new vault needs its
    // own connection, and announced keeps counting across both.
    void open() {
        vault = std::make_unique<Vault>(vaultFile, transcripts, archive, clock);
        vault->willChange.connect([this] { ++announced; });
    }
    void SetUp() override { open(); }

    std::filesystem::path copyOf(const std::string& id) const {
        return home.paths().vault() / (id + ".jsonl");
    }
};

TEST_F(VaultTest, Keep_CopiesAndRecordsTheTranscript) {
    auto source = home.claudeTranscript(kId);
    ASSERT_TRUE(vault->keep(kId, Agent::claude));
    EXPECT_TRUE(vault->has(kId));
    EXPECT_EQ(vault->state().kept.at(kId), (Kept{source.string(), clock.t}));
    EXPECT_EQ(ArchiveHome::read(copyOf(kId)), ArchiveHome::read(source));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(vaultFile.saves, 1);

    // The record survives a restart.
    open();
    EXPECT_TRUE(vault->has(kId));

    auto rollout = home.codexRollout(kCodexId);
    ASSERT_TRUE(vault->keep(kCodexId, Agent::codex));
    EXPECT_EQ(vault->state().kept.at(kCodexId).original, rollout.string());
}

TEST_F(VaultTest, Keep_WithoutTranscript_AnswersFalseAndWritesNothing) {
    EXPECT_FALSE(vault->keep(kId, Agent::claude));
    EXPECT_FALSE(vault->has(kId));
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(vaultFile.saves, 0);
    EXPECT_FALSE(std::filesystem::exists(home.paths().vaultState()));
}

TEST_F(VaultTest, Keep_AgainCopiesFromTheRecordedPathAndKeepsAPendingRelease) {
    auto source = home.claudeTranscript(kId);
    ASSERT_TRUE(vault->keep(kId, Agent::claude));
    vault->releaseLater(kId);
    double due = vault->state().releasing.at(kId);
    // Emptying the list here lets the later check show that keeping again asks for no location and
    // relies on the recorded original.
    transcripts.located.clear();

    home.write(source, "{\"type\":\"summary\"}\n");
    clock.t += 30;
    ASSERT_TRUE(vault->keep(kId, Agent::codex));  // the agent plays no part now
    EXPECT_TRUE(transcripts.located.empty());
    // The copy time moves on by the 30 seconds while the due time stays, so keeping again neither
    // cancels nor postpones a pending release.
    EXPECT_EQ(vault->state().kept.at(kId).copied, clock.t);
    EXPECT_EQ(vault->state().releasing.at(kId), due);
    EXPECT_EQ(ArchiveHome::read(copyOf(kId)), "{\"type\":\"summary\"}\n");
}

TEST_F(VaultTest, ReleaseLater_SchedulesGraceFromNow_OnlyForKeptSessions) {
    vault->releaseLater(kId);
    EXPECT_TRUE(vault->state().releasing.empty());
    EXPECT_EQ(vaultFile.saves, 0);

    home.claudeTranscript(kId);
    ASSERT_TRUE(vault->keep(kId, Agent::claude));
    vault->releaseLater(kId);
    // The grace is 600 seconds from the latest call: scheduled at t it is due at t + 600, and
    // scheduled again 100 seconds later at t + 700.
    EXPECT_EQ(vault->state().releasing.at(kId), clock.t + 600);
    clock.t += 100;
    vault->releaseLater(kId);
    EXPECT_EQ(vault->state().releasing.at(kId), clock.t + 600);

    vault->cancelRelease(kId);
    EXPECT_TRUE(vault->state().releasing.empty());
    int saves = vaultFile.saves, before = announced;
    vault->cancelRelease(kId);  // nothing pending: no announcement, no write
    EXPECT_EQ(vaultFile.saves, saves);
    EXPECT_EQ(announced, before);
}

TEST_F(VaultTest, Refresh_CarriesOutDueReleasesOnly) {
    home.claudeTranscript(kId);
    ASSERT_TRUE(vault->keep(kId, Agent::claude));
    vault->releaseLater(kId);
    double due = vault->state().releasing.at(kId);

    clock.t = due - 1;
    vault->refresh();
    EXPECT_TRUE(vault->has(kId));
    EXPECT_TRUE(std::filesystem::exists(copyOf(kId)));

    // The due time is inclusive: one second earlier nothing happened, at exactly this time the
    // release is carried out.
    clock.t = due;
    vault->refresh();
    EXPECT_FALSE(vault->has(kId));
    EXPECT_TRUE(vault->state().releasing.empty());
    EXPECT_FALSE(std::filesystem::exists(copyOf(kId)));
    EXPECT_EQ(ArchiveHome::read(home.paths().vaultState()), R"({"kept":{},"releasing":{}})");
}

TEST_F(VaultTest, Refresh_DueReleaseOfSessionNotKept_StaysPending) {
    // Written by hand because releaseLater skips sessions that are not kept and so would not
    // produce this state.
    home.write(home.paths().vaultState(), R"({"kept":{},"releasing":{"gone":5}})");
    open();
    vault->refresh();
    EXPECT_EQ(vault->state().releasing.at("gone"), 5);
    EXPECT_EQ(vaultFile.saves, 0);
    vault->release("gone");  // nothing kept: the pending release stays too
    EXPECT_EQ(vault->state().releasing.at("gone"), 5);
}

TEST_F(VaultTest, Refresh_CopiesAgainOnlyWhenTheAgentFileIsNewer) {
    auto source = home.claudeTranscript(kId);
    ASSERT_TRUE(vault->keep(kId, Agent::claude));
    const double copied = clock.t;

    struct Case {
        const char* what;
        double modified;  // relative to the copy time
        bool copies;
    };
    const Case cases[] = {{"earlier", -10, false}, {"equal", 0, false}, {"later", 0.5, true}};
    for (const auto& c : cases) {
        // The write has to come before setModified, since writing stamps the file with the current
        // time.
        home.write(source, std::string(c.what) + "\n");
        ArchiveHome::setModified(source, vault->state().kept.at(kId).copied + c.modified);
        double before = vault->state().kept.at(kId).copied;
        // Moving the clock makes a new copy visible in the record. With the first copy at T, the
        // first two rounds leave T in place; in the third the file is stamped T + 0.5 and the
        // clock stands at T + 180, which becomes the new copy time.
        clock.t += 60;
        vault->refresh();
        EXPECT_EQ(vault->state().kept.at(kId).copied, c.copies ? clock.t : before) << c.what;
        EXPECT_EQ(ArchiveHome::read(copyOf(kId)) == std::string(c.what) + "\n", c.copies) << c.what;
    }
    EXPECT_GT(vault->state().kept.at(kId).copied, copied);

    // A source that is gone does not count as newer, so the last good copy must survive the
    // refresh.
    std::filesystem::remove(source);
    int saves = vaultFile.saves;
    vault->refresh();
    EXPECT_EQ(vaultFile.saves, saves);
    EXPECT_EQ(ArchiveHome::read(copyOf(kId)), "later\n");
}

// The agent appends while the copy runs: the copy's time is when it began, so the appended
// lines are copied at the next refresh instead of never.
TEST_F(VaultTest, AnAppendDuringTheCopyIsCopiedNextTime) {
    // Forwards to the real archive and then runs a callback, which lets the test change the source
    // after its bytes were copied but before the vault gets control back.
    struct SlowCopies final : TranscriptArchive {
        TranscriptArchive& real;
        std::function<void(const std::string& from)> during;
        explicit SlowCopies(TranscriptArchive& real) : real(real) {}
        bool store(const std::string& id, const std::string& from) noexcept override {
            bool ok = real.store(id, from);
            if (during) during(from);
            return ok;
        }
        bool retrieve(const std::string& id, const std::string& to) noexcept override {
            return real.retrieve(id, to);
        }
        void remove(const std::string& id) noexcept override { real.remove(id); }
    } slow{archive};
    // With the copy begun at T, the source ends up stamped T + 1 and the clock at T + 2. A
    // recorded time of T leaves the file one second newer; T + 2 would make the refresh pass over
    // the appended line.
    slow.during = [&](const std::string& from) {
        home.write(from, "appended\n");
        ArchiveHome::setModified(from, clock.t + 1);
        clock.t += 2;  // the copy took a while
    };
    // The fixture's vault was built over the plain archive, so this test needs one of its own over
    // the slow one.
    Vault v{vaultFile, transcripts, slow, clock};
    auto source = home.claudeTranscript(kId);
    ASSERT_TRUE(v.keep(kId, Agent::claude));
    slow.during = nullptr;
    v.refresh();
    EXPECT_EQ(ArchiveHome::read(copyOf(kId)), "appended\n");
}

TEST_F(VaultTest, Refresh_FailedCopyLeavesTheRecordForTheNextTry) {
    auto source = home.claudeTranscript(kId);
    ASSERT_TRUE(vault->keep(kId, Agent::claude));
    double copied = vault->state().kept.at(kId).copied;
    // Five seconds newer than the record, so that refresh does attempt a copy; the plain file put
    // where the vault folder belongs then makes it fail.
    ArchiveHome::setModified(source, copied + 5);
    std::filesystem::remove_all(home.paths().vault());
    home.write(home.paths().vault(), "in the way");
    vault->refresh();
    // Keeping the old time is what makes the retry work: the source still counts as newer at the
    // next refresh.
    EXPECT_EQ(vault->state().kept.at(kId).copied, copied);
    std::filesystem::remove(home.paths().vault());
    clock.t += 1;
    vault->refresh();
    EXPECT_EQ(vault->state().kept.at(kId).copied, clock.t);
}

TEST_F(VaultTest, Release_DropsTheCopyAndBothEntries) {
    home.claudeTranscript(kId);
    ASSERT_TRUE(vault->keep(kId, Agent::claude));
    // Scheduled first so that both maps hold an entry for release to drop.
    vault->releaseLater(kId);
    vault->release(kId);
    EXPECT_EQ(vault->state(), VaultState{});
    EXPECT_FALSE(std::filesystem::exists(copyOf(kId)));
}

TEST_F(VaultTest, Restore_PutsTheCopyBackOnlyWhenTheAgentFileIsMissing) {
    auto source = home.claudeTranscript(kId);
    ASSERT_TRUE(vault->keep(kId, Agent::claude));
    const auto state = vault->state();

    home.write(source, "still here\n");
    vault->restore(kId);
    EXPECT_EQ(ArchiveHome::read(source), "still here\n");

    // Removing the parent as well means that restore has to create the folder again before it can
    // write the file.
    std::filesystem::remove_all(source.parent_path());  // the whole project folder went
    // Taken from the real clock because the restored file is stamped by the system, not by the
    // fixture's clock; the second of slack below absorbs the coarse resolution.
    double before = static_cast<double>(std::time(nullptr));
    vault->restore(kId);
    EXPECT_EQ(ArchiveHome::read(source), ArchiveHome::claudeLines(kId, "/src/app"));
    ASSERT_TRUE(transcripts.modified(source.string()).has_value());
    EXPECT_GE(*transcripts.modified(source.string()), before - 1);
    EXPECT_EQ(ArchiveHome::mode(source), 0600u);
    EXPECT_EQ(vault->state(), state);

    vault->restore("never-kept");  // nothing recorded: nothing happens
    EXPECT_EQ(vault->state(), state);
}

}  // namespace
}  // namespace brindlecove
