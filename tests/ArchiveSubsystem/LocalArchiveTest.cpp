/*
 * Checks the copying of single transcripts into the vault folder, back out of it, and their
 * removal, using real files. A store goes through a part file before the copy takes its final
 * name, so a failure leaves the earlier copy as it was. A retrieve writes to a path chosen by the
 * caller and refuses one that is already taken. The fixture spells out both file names so that
 * tests can plant something there or look for leftovers.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "ArchiveSubsystem/LocalArchive.h"
#include "support/ArchiveSubsystemFakes.h"

namespace brindlecove {
namespace {

using testing::ArchiveHome;

constexpr const char* kId = "0b7d4c2e-5a19-4f3e-9c8d-2e1f0a3b4c5d";

struct LocalArchiveTest : ::testing::Test {
    ArchiveHome home;
    LocalArchive archive{home.paths().vault()};
    std::filesystem::path copy = home.paths().vault() / (std::string(kId) + ".jsonl");
    // Must match the name that store uses. If the two drifted apart, the checks that no part file
    // is left would pass without proving anything.
    std::filesystem::path part = home.paths().vault() / ("." + std::string(kId) + ".jsonl.part");
};

TEST_F(LocalArchiveTest, Store_CopiesThroughPartFileAsPrivateFile) {
    auto source = home.claudeTranscript(kId);
    ASSERT_TRUE(archive.store(kId, source.string()));
    EXPECT_EQ(ArchiveHome::read(copy), ArchiveHome::read(source));
    EXPECT_EQ(ArchiveHome::mode(copy), 0600u);
    // The vault folder did not exist before, so store creates it, open to its owner alone.
    EXPECT_EQ(ArchiveHome::mode(home.paths().vault()), 0700u);
    EXPECT_FALSE(std::filesystem::exists(part));
}

TEST_F(LocalArchiveTest, Store_AgainReplacesTheOldCopyWhole) {
    auto source = home.claudeTranscript(kId);
    ASSERT_TRUE(archive.store(kId, source.string()));
    // The new text is the old one with a line added, so appending to the old copy or keeping part
    // of it would give a different result.
    home.write(source, ArchiveHome::claudeLines(kId, "/src/app") +
                           R"({"type":"summary","summary":"Loader renamed"})" + "\n");
    ASSERT_TRUE(archive.store(kId, source.string()));
    EXPECT_EQ(ArchiveHome::read(copy), ArchiveHome::read(source));
}

TEST_F(LocalArchiveTest, Store_FailedCopyKeepsTheOldCopy) {
    auto source = home.claudeTranscript(kId);
    ASSERT_TRUE(archive.store(kId, source.string()));
    std::filesystem::remove(source);
    EXPECT_FALSE(archive.store(kId, source.string()));
    // The source can no longer be opened, and the copy from the first store must survive that
    // unharmed.
    EXPECT_EQ(ArchiveHome::read(copy), ArchiveHome::claudeLines(kId, "/src/app"));
    EXPECT_FALSE(std::filesystem::exists(part));
    // A folder is no transcript either.
    EXPECT_FALSE(archive.store(kId, home.home().string()));
}

TEST_F(LocalArchiveTest, Store_LeftoverPartFileOrLinksAreReplacedNeverWrittenThrough) {
    auto source = home.claudeTranscript(kId);
    auto target = home.write(home.home() / "precious.txt", "keep me");
    std::filesystem::create_directories(home.paths().vault());
    // Both names that store writes to now lead to a file outside the vault. Opening either one for
    // writing would follow the link and overwrite that file.
    std::filesystem::create_symlink(target, part);
    std::filesystem::create_symlink(target, copy);
    ASSERT_TRUE(archive.store(kId, source.string()));
    EXPECT_EQ(ArchiveHome::read(target), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(copy));
    EXPECT_EQ(ArchiveHome::read(copy), ArchiveHome::read(source));
}

TEST_F(LocalArchiveTest, Store_VaultFolderBlockedByAFile_Fails) {
    auto source = home.claudeTranscript(kId);
    home.write(home.paths().vault(), "not a folder");
    EXPECT_FALSE(archive.store(kId, source.string()));
}

TEST_F(LocalArchiveTest, RetrieveAndRemove) {
    auto source = home.claudeTranscript(kId);
    ASSERT_TRUE(archive.store(kId, source.string()));
    // The project folder in this path does not exist yet, so retrieve has to create it.
    auto elsewhere = home.home() / ".claude/projects/-gone-folder/restored.jsonl";
    ASSERT_TRUE(archive.retrieve(kId, elsewhere.string()));
    EXPECT_EQ(ArchiveHome::read(elsewhere), ArchiveHome::read(source));
    EXPECT_EQ(ArchiveHome::mode(elsewhere), 0600u);

    // An existing file, or a link, at the destination is never replaced.
    home.write(source, "newer");
    EXPECT_FALSE(archive.retrieve(kId, source.string()));
    EXPECT_EQ(ArchiveHome::read(source), "newer");
    auto target = home.write(home.home() / "precious.txt", "keep me");
    auto link = home.home() / "link.jsonl";
    std::filesystem::create_symlink(target, link);
    // The link itself occupies the destination, so the answer is a refusal, not a write to the
    // file it leads to.
    EXPECT_FALSE(archive.retrieve(kId, link.string()));
    EXPECT_EQ(ArchiveHome::read(target), "keep me");

    archive.remove(kId);
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_FALSE(archive.retrieve(kId, (home.home() / "again.jsonl").string()));
    // A failed retrieve must not leave an empty file, which would block a later one to the same
    // path.
    EXPECT_FALSE(std::filesystem::exists(home.home() / "again.jsonl"));
    archive.remove(kId);  // nothing there: no harm
}

TEST_F(LocalArchiveTest, IdsThatCannotNameAFile_TouchNothing) {
    auto source = home.claudeTranscript(kId);
    for (const char* id : {"", ".", "..", "../escaped", "-x", "a/b"}) {
        EXPECT_FALSE(archive.store(id, source.string())) << id;
        EXPECT_FALSE(archive.retrieve(id, (home.home() / "out.jsonl").string())) << id;
        archive.remove(id);
    }
    // This is where "../escaped" would lead from inside the vault folder.
    EXPECT_FALSE(std::filesystem::exists(home.data() / "escaped.jsonl"));
    // Not even the folder is created, so the id has to be turned down before store prepares
    // anything on disk.
    EXPECT_FALSE(std::filesystem::exists(home.paths().vault()));
    EXPECT_FALSE(std::filesystem::exists(home.home() / "out.jsonl"));
}

}  // namespace
}  // namespace brindlecove
