/*
 * Checks how sessions are kept forever: a copy of the transcript in the kept folder and a line for
 * it in index.jsonl. The fixture joins Forever to a vault, a shelf that counts index writes, a
 * clock the tests move by hand and a map that supplies session records. A test usually calls keep
 * and then looks at the entries, the files, the number of saves and the number of announcements.
 * Calling open again gives a new Forever that starts from what is on disk.
 */
#include <gtest/gtest.h>

#include "ArchiveSubsystem/Forever.h"
#include "Kernel/Config.h"
#include "ArchiveSubsystem/KeptFolder.h"
#include "support/ArchiveSubsystemFakes.h"

namespace brindlecove {
namespace {

using testing::ArchiveHome;

constexpr const char* kId = "0b7d4c2e-5a19-4f3e-9c8d-2e1f0a3b4c5d";

// The real kept folder, counting the index writes.
class CountingShelf final : public ForeverShelf {
public:
    explicit CountingShelf(std::filesystem::path folder) : real(std::move(folder)) {}
    std::vector<ForeverEntry> load() noexcept override { return real.load(); }
    void save(const std::vector<ForeverEntry>& entries) noexcept override {
        // Counted before the write is passed on, so the number tells how often a save was asked
        // for, whether or not it succeeded.
        ++saves;
        real.save(entries);
    }
    bool store(const std::string& id, const std::string& source) noexcept override {
        return real.store(id, source);
    }
    std::string file(const std::string& id) const noexcept override { return real.file(id); }
    // Public so that tests can load the index from disk themselves, past the entries Forever holds
    // in memory.
    KeptFolder real;
    int saves = 0;
};

// Fills the optional name, project, cwd and end time, so that a test can see each of them reach
// the index or be cleared later.
SessionRecord endedRecord(const std::string& id) {
    SessionRecord r;
    r.id = id;
    r.agent = Agent::claude;
    r.cwd = "/src/app";
    r.title = "Rename the config loader";
    r.name = "loader";
    r.project = "Tooling";
    r.life = Life::ended(1714564000.5);
    return r;
}

// The vault, its file, the transcripts and the clock come from the VaultPieces base, which is
// constructed before the members that refer to them. The forever pointer is declared after the
// vault and the shelf, so it is destroyed before them.
struct ForeverTest : ::testing::Test, testing::VaultPieces {
    Vault vault{vaultFile, transcripts, archive, clock};
    CountingShelf shelf{home.paths().kept()};
    std::map<std::string, SessionRecord> known;
    std::unique_ptr<Forever> forever;
    int announced = 0;

    // The record lookup reads the map at the time of the call, so a test may change known between
    // two keeps. The counter is connected after construction and is not reset when open is called
    // again.
    void open() {
        forever = std::make_unique<Forever>(shelf, transcripts, vault, archive, clock,
                                            [this](const std::string& id) -> std::optional<SessionRecord> {
                                                auto it = known.find(id);
                                                if (it == known.end()) return std::nullopt;
                                                return it->second;
                                            });
        forever->willChange.connect([this] { ++announced; });
    }
    void SetUp() override { open(); }

    std::filesystem::path keptCopy(const std::string& id) const {
        return home.paths().kept() / (id + ".jsonl");
    }
    std::optional<std::string> index() const {
        return ArchiveHome::read(home.paths().kept() / "index.jsonl");
    }
};

TEST_F(ForeverTest, Keep_FirstTime_CopiesAndWritesTheIndexLine) {
    auto source = home.claudeTranscript(kId);
    known[kId] = endedRecord(kId);
    ASSERT_TRUE(forever->keep(kId, Agent::claude, false));
    EXPECT_TRUE(forever->has(kId));
    EXPECT_EQ(ArchiveHome::read(keptCopy(kId)), ArchiveHome::read(source));
    EXPECT_EQ(ArchiveHome::mode(keptCopy(kId)), 0600u);
    // The keys stand in alphabetical order and an unset field is left out, so there is no
    // "deleted" here. On a first keep, copied and kept are both the clock's time, while ended
    // comes from the session record.
    EXPECT_EQ(index(),
              R"({"agent":"claude","copied":1714564800.25,"cwd":"/src/app","ended":1714564000.5,"id":")" +
                  std::string(kId) + R"(","kept":1714564800.25,"name":"loader","original":")" +
                  source.string() +
                  R"(","project":"Tooling","title":"Rename the config loader"})"
                  "\n");
    EXPECT_EQ(announced, 1);
}

TEST_F(ForeverTest, Keep_UnknownSession_IsTitledByItsId) {
    home.codexRollout("019a8f3c");
    ASSERT_TRUE(forever->keep("019a8f3c", Agent::codex, false));
    const auto& e = forever->entries().at("019a8f3c");
    EXPECT_EQ(e.title, "019a8f3c");
    EXPECT_EQ(e.agent, Agent::codex);
    EXPECT_EQ(e.kept, e.copied);
    // Without a record there is nothing to fill these from, and they stay unset instead of
    // becoming empty strings or zeros.
    EXPECT_FALSE(e.name || e.project || e.cwd || e.ended || e.deleted);
}

TEST_F(ForeverTest, Keep_AgentFileGone_TakesTheVaultsCopyAndRecordedPath) {
    auto source = home.claudeTranscript(kId);
    ASSERT_TRUE(vault.keep(kId, Agent::claude));
    std::filesystem::remove(source);
    // Keeping in the vault made a search of its own. Clearing the list lets the last check show
    // that Forever took path and content from the vault without searching the agent's folders.
    transcripts.located.clear();
    ASSERT_TRUE(forever->keep(kId, Agent::claude, false));
    EXPECT_EQ(forever->entries().at(kId).original, source.string());
    EXPECT_EQ(ArchiveHome::read(keptCopy(kId)), ArchiveHome::claudeLines(kId, "/src/app"));
    EXPECT_TRUE(transcripts.located.empty());
}

TEST_F(ForeverTest, Keep_NothingToCopy_IsRememberedForAWhile) {
    EXPECT_FALSE(forever->keep(kId, Agent::claude, false));
    EXPECT_EQ(transcripts.located.size(), 1u);
    home.claudeTranscript(kId);
    // The transcript exists by now, but the remembered failure answers first, even for a session
    // being deleted. The search count stays at one.
    EXPECT_FALSE(forever->keep(kId, Agent::claude, true));
    EXPECT_EQ(transcripts.located.size(), 1u);
    EXPECT_EQ(shelf.saves, 0);
    // A failed keep leaves no trace, not even an empty kept folder.
    EXPECT_FALSE(std::filesystem::exists(home.paths().kept()));
    // The promise to keep it still holds once the transcript shows up.
    clock.t += Config::Sessions::transcriptNotFoundLapse;
    // Exactly the lapse has passed, so the memo has ended at that moment and not one tick later.
    EXPECT_TRUE(forever->keep(kId, Agent::claude, false));
    EXPECT_EQ(transcripts.located.size(), 2u);
}

TEST_F(ForeverTest, Keep_VaultCopyMissingOrShelfCopyInTheWay_IsNotKept) {
    // The vault records the session but its copy file has gone.
    auto source = home.claudeTranscript(kId);
    ASSERT_TRUE(vault.keep(kId, Agent::claude));
    std::filesystem::remove(source);
    // The agent's file is gone as well, so the vault's record by itself must not count as
    // something to copy.
    std::filesystem::remove(home.paths().vault() / (std::string(kId) + ".jsonl"));
    EXPECT_FALSE(forever->keep(kId, Agent::claude, false));

    // A retrieval never replaces a copy file already on the shelf.
    const std::string other = "5e6f7a8b";
    auto second = home.claudeTranscript(other);
    ASSERT_TRUE(vault.keep(other, Agent::claude));
    std::filesystem::remove(second);
    // A copy file with no index line can be left behind on the shelf. With the agent's file gone
    // the vault's copy is the one source left, and it has to be retrieved onto this very path.
    home.write(keptCopy(other), "older keep\n");
    EXPECT_FALSE(forever->keep(other, Agent::claude, false));
    EXPECT_EQ(ArchiveHome::read(keptCopy(other)), "older keep\n");
    // A session counts as kept by its entry, not by a file that happens to carry its name.
    EXPECT_FALSE(forever->has(other));
}

TEST_F(ForeverTest, Keep_Unchanged_WritesNothing_DeletingMovesTheTime) {
    auto source = home.claudeTranscript(kId);
    known[kId] = endedRecord(kId);
    ASSERT_TRUE(forever->keep(kId, Agent::claude, false));
    const double kept = clock.t;
    clock.t += 50;
    // True means the session is kept, not that something was written; the save and announcement
    // counts show that nothing was.
    EXPECT_TRUE(forever->keep(kId, Agent::claude, false));
    EXPECT_EQ(shelf.saves, 1);
    EXPECT_EQ(announced, 1);

    // Each keep with the deleting flag moves the deleted time, even if one is already set. That
    // makes three saves: the first keep and these two. The kept and copied times stay at the first
    // keep.
    EXPECT_TRUE(forever->keep(kId, Agent::claude, true));
    EXPECT_EQ(forever->entries().at(kId).deleted, clock.t);
    clock.t += 50;
    EXPECT_TRUE(forever->keep(kId, Agent::claude, true));
    EXPECT_EQ(forever->entries().at(kId).deleted, clock.t);
    EXPECT_EQ(forever->entries().at(kId).kept, kept);
    EXPECT_EQ(forever->entries().at(kId).copied, kept);
    EXPECT_EQ(shelf.saves, 3);
}

TEST_F(ForeverTest, Keep_Known_RecopiesChangedFileAndFollowsTheRecord) {
    auto source = home.claudeTranscript(kId);
    known[kId] = endedRecord(kId);
    ASSERT_TRUE(forever->keep(kId, Agent::claude, false));

    // Reopened: live again, renamed, and the transcript grew.
    SessionRecord live = endedRecord(kId);
    // A live session has no end time, so the end recorded at the first keep must be cleared, not
    // merely left alone.
    live.life = Life::live(Live{"working", std::nullopt, clock.t, std::nullopt});
    live.name.reset();
    live.title = "Rename the config loader (2)";
    known[kId] = live;
    home.write(source, "grown\n");
    // A file counts as changed when its time is later than the entry's copied time. Copied at T
    // and modified at T + 1, it is copied again by the keep at T + 100, which then becomes the
    // copied time. Setting it by hand ties the file to the test's clock instead of the real one.
    ArchiveHome::setModified(source, clock.t + 1);
    clock.t += 100;
    ASSERT_TRUE(forever->keep(kId, Agent::claude, false));
    const auto& e = forever->entries().at(kId);
    EXPECT_EQ(e.ended, std::nullopt);
    EXPECT_EQ(e.name, std::nullopt);
    EXPECT_EQ(e.title, "Rename the config loader (2)");
    EXPECT_EQ(e.copied, clock.t);
    EXPECT_EQ(ArchiveHome::read(keptCopy(kId)), "grown\n");

    // The agent's file is gone: nothing is copied, the entry still follows the record.
    std::filesystem::remove(source);
    known[kId].project = "Elsewhere";
    // Taken by value, because e refers to the entry that the next keep updates.
    double copied = e.copied;
    clock.t += 100;
    ASSERT_TRUE(forever->keep(kId, Agent::claude, false));
    EXPECT_EQ(forever->entries().at(kId).project, "Elsewhere");
    EXPECT_EQ(forever->entries().at(kId).copied, copied);
    EXPECT_EQ(ArchiveHome::read(keptCopy(kId)), "grown\n");
}

TEST_F(ForeverTest, Keep_FailedCopyOfKnownSession_ChangesNothingAndTriesAgainLater) {
    auto source = home.claudeTranscript(kId);
    ASSERT_TRUE(forever->keep(kId, Agent::claude, false));
    // A full copy of the entry, so that the comparison below covers each field and not just the
    // times.
    auto before = forever->entries().at(kId);
    ArchiveHome::setModified(source, clock.t + 5);
    std::filesystem::remove(keptCopy(kId));
    std::filesystem::create_directory(keptCopy(kId));  // a folder where the copy goes: rename fails
    clock.t += 10;
    EXPECT_FALSE(forever->keep(kId, Agent::claude, true));
    // The deletion is not recorded either: a keep whose copy fails leaves the entry as a whole
    // untouched.
    EXPECT_EQ(forever->entries().at(kId), before);
    std::filesystem::remove(keptCopy(kId));
    // The clock has not moved since the failure, so for a session that already has an entry a
    // failed copy is not remembered the way a failed first keep is.
    EXPECT_TRUE(forever->keep(kId, Agent::claude, true));
    EXPECT_EQ(forever->entries().at(kId).copied, clock.t);
}

TEST_F(ForeverTest, Index_SortedByKeptThenId_EachLineEndedByLineFeed) {
    for (const std::string id : {"b-late", "c-first", "a-first"}) home.claudeTranscript(id);
    clock.t = 200;
    ASSERT_TRUE(forever->keep("b-late", Agent::claude, false));
    clock.t = 100;
    ASSERT_TRUE(forever->keep("c-first", Agent::claude, false));
    ASSERT_TRUE(forever->keep("a-first", Agent::claude, false));
    auto text = index();
    ASSERT_TRUE(text);
    std::vector<std::string> ids;
    for (const auto& e : shelf.real.load()) ids.push_back(e.id);
    // b-late was kept at 200, the other two at 100, so those two come first and the tie is settled
    // by id. The result matches neither the order of keeping (b, c, a) nor the order by id alone
    // (a, b, c).
    EXPECT_EQ(ids, (std::vector<std::string>{"a-first", "c-first", "b-late"}));
    EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 3);
    EXPECT_EQ(text->back(), '\n');
    // JSON allows a slash to be written with a backslash before it. The paths in the index contain
    // slashes, so a writer that did so would show up here.
    EXPECT_EQ(text->find("\\/"), std::string::npos);
}

TEST_F(ForeverTest, Load_LaterLineWins_UnreadableLinesSkippedAndKeptAside) {
    const std::string good1 =
        R"({"agent":"codex","copied":2,"id":"s1","kept":1,"original":"/t/s1.jsonl","title":"first"})";
    // The same id as the line before, with a later copied time and another title. The name given
    // as null must not make the line unreadable.
    const std::string good2 =
        R"({"agent":"codex","copied":3,"id":"s1","kept":1,"name":null,"original":"/t/s1.jsonl","title":"second"})";
    const std::string other =
        R"({"agent":"codex-app","copied":2,"id":"s2","kept":1,"original":"/t/s2.jsonl","title":"app"})";
    // Between the good lines stand an empty line, an agent that is not known, an entry without its
    // original path and broken JSON. Of the six lines with text, three are readable, and two of
    // those share an id, which leaves two entries.
    const std::string text =
        good1 + "\n\n" +
        R"({"agent":"gemini","copied":2,"id":"x1","kept":1,"original":"/t/x1","title":"t"})" + "\n" +
        R"({"agent":"claude","copied":2,"id":"x2","kept":1,"title":"t"})" + "\n" + "{broken\n" + good2 +
        "\n" + other;  // the last line lacks its line feed
    home.write(home.paths().kept() / "index.jsonl", text);
    open();
    ASSERT_EQ(forever->entries().size(), 2u);
    EXPECT_EQ(forever->entries().at("s1").title, "second");
    EXPECT_EQ(forever->entries().at("s2").agent, Agent::codexApp);

    home.claudeTranscript("s3");
    // This keep rewrites the whole index from the entries in memory. The skipped lines are not
    // among them and would be lost if the old file were not set aside first.
    ASSERT_TRUE(forever->keep("s3", Agent::claude, false));
    auto saved = shelf.real.load();
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0].id, "s1");
    // The index as it was, unreadable lines included, is kept aside once.
    int asides = 0;
    for (const auto& name : files::entryNames(home.paths().kept())) {
        // With a start position of 0, rfind can match just at the beginning, which makes this a
        // test for the prefix.
        if (name.rfind("index.jsonl.unreadable-", 0) != 0) continue;
        ++asides;
        EXPECT_EQ(ArchiveHome::read(home.paths().kept() / name), text);
    }
    EXPECT_EQ(asides, 1);
}

}  // namespace
}  // namespace brindlecove
