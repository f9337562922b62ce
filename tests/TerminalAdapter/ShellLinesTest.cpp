/*
 * Checks the shell lines typed into a terminal to resume, start or branch an agent session, and
 * the private file that carries a first prompt into such a line. The line builders are tested as
 * pure text: a session either gives one exact line or none at all. The prompt file tests work on a
 * real scratch folder and look at permissions, links and existing files. The two halves meet in
 * the start line, which reads the file and then removes it.
 */
#include "TerminalAdapter/ShellLines.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/ScratchFolder.h"

namespace brindlecove {
namespace {

using testing::ScratchFolder;

const std::string kId = "0b7e6c1a-3f2d-4e5b-9a8c-7d6e5f4a3b2c";

// Uses lstat so that a symbolic link reports its own mode, not that of its target. The mask drops
// the file type and keeps the permission, set-id and sticky bits. A path that cannot be examined
// gives 0, which fails the comparisons with 0600 and 0700.
unsigned mode(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A single quote cannot appear inside single quotes, so it's becomes 'it'\''s': close, escaped
// quote, reopen. Blanks and $HOME need nothing more, as the shell expands nothing there. Quoting
// does not help with an id such as -rf, which the agent would still read as an option, nor with
// control characters, which act on the terminal as the line is typed. Those sessions give no line.
TEST(ShellLines, LinesQuoteTheFolderAndTheStoredIds) {
    struct Case {
        const char* name;
        Resumable session;
        std::optional<std::string> resume;
    };
    const Case cases[] = {
        {"plain", {"/src/app", "5f1c", Agent::claude}, "cd '/src/app' && claude --resume '5f1c'"},
        {"quote in folder", {"/src/it's", "5f1c", Agent::codex}, "cd '/src/it'\\''s' && codex resume '5f1c'"},
        {"blank and dollar",
         {"/a b/$HOME", "x y", Agent::claude},
         "cd '/a b/$HOME' && claude --resume 'x y'"},
        {"id as an option", {"/src", "-rf", Agent::claude}, std::nullopt},
        {"id with a line feed", {"/src", "a\nb", Agent::claude}, std::nullopt},
        {"folder with ^U", {"/x\x15rm -rf ~ #", "5f1c", Agent::claude}, std::nullopt},
        {"folder with a line feed", {"/x\necho hi", "5f1c", Agent::claude}, std::nullopt},
        {"no resume command", {"/src", "5f1c", Agent::codexApp}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShellLines::resume(c.session), c.resume);
    }
}

// A start names the new session itself, so its id must be a full lower-case UUID; an upper-case or
// short one gives no line. The fifth field of the session is the older one to branch from. That id
// only has to pass the looser rule for stored ids, so old-1 is accepted and -x is not.
TEST(ShellLines, StartAndBranchNeedOurOwnSessionIds) {
    struct Case {
        const char* name;
        Resumable session;
        std::optional<std::string> prompt;
        std::optional<std::string> expected;
    };
    // With a prompt, cat must come before rm inside the substitution, because the file is gone
    // once the line has run. The double quotes around the substitution keep a prompt with blanks
    // or line feeds a single argument.
    const Case cases[] = {
        {"start", {"/src", kId, Agent::claude}, std::nullopt, "cd '/src' && claude --session-id " + kId},
        {"start with prompt",
         {"/src", kId, Agent::claude},
         "/run/p/" + kId + ".txt",
         "cd '/src' && claude --session-id " + kId + " \"$(cat '/run/p/" + kId + ".txt'; rm -f '/run/p/" +
             kId + ".txt')\""},
        {"branch",
         {"/src", kId, Agent::claude, std::nullopt, "old-1"},
         std::nullopt,
         "cd '/src' && claude --resume 'old-1' --fork-session --session-id '" + kId + "'"},
        {"upper-case id",
         {"/src", "0B7E6C1A-3F2D-4E5B-9A8C-7D6E5F4A3B2C", Agent::claude},
         std::nullopt,
         std::nullopt},
        {"short id", {"/src", "abc", Agent::claude}, std::nullopt, std::nullopt},
        {"branch of an option", {"/src", kId, Agent::claude, std::nullopt, "-x"}, std::nullopt, std::nullopt},
        {"codex cannot branch",
         {"/src", kId, Agent::codex, std::nullopt, "old-1"},
         std::nullopt,
         std::nullopt},
        {"codex app has no terminal", {"/src", kId, Agent::codexApp}, std::nullopt, std::nullopt},
        {"prompt path with a line feed", {"/src", kId, Agent::claude}, "/run/p\n/x.txt", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShellLines::start(c.session, c.prompt), c.expected);
    }
    // Only the beginning of the codex line is fixed here: after changing folder it goes on with an
    // assignment to f, unlike the claude line, which starts the agent directly.
    EXPECT_TRUE(ShellLines::start({"/src", kId, Agent::codex}, std::nullopt)->starts_with("cd '/src' && f="));
}

// The runtime folder comes first and needs no suffix, while the fallbacks carry the user id, as
// /tmp is shared between users. A relative or empty value is passed over: with XDG_RUNTIME_DIR
// relative and TMPDIR empty, user 7 ends up in /tmp.
TEST(ShellLines, PromptsFolderIsTheUsersOwn) {
    using Env = std::map<std::string, std::string>;
    EXPECT_EQ(ShellLines::promptsFolder(Env{{"XDG_RUNTIME_DIR", "/run/user/501"}, {"TMPDIR", "/var/t"}}, 501),
              "/run/user/501/brindlecove-prompts");
    EXPECT_EQ(ShellLines::promptsFolder(Env{{"TMPDIR", "/var/t"}}, 501), "/var/t/brindlecove-prompts-501");
    EXPECT_EQ(ShellLines::promptsFolder(Env{{"XDG_RUNTIME_DIR", "relative"}, {"TMPDIR", ""}}, 7),
              "/tmp/brindlecove-prompts-7");
}

TEST(ShellLines, PromptFileIsPrivateAndNew) {
    ScratchFolder scratch;
    const auto folder = scratch / "brindlecove-prompts";
    Resumable session("/src", kId, Agent::claude, std::string("fix the \"build\"\n\u00e9"));

    // Without a prompt nothing may be touched on disk, not even the folder.
    EXPECT_EQ(ShellLines::promptFile({"/src", kId, Agent::claude}, folder), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(folder));

    auto path = ShellLines::promptFile(session, folder);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, (folder / (kId + ".txt")).string());
    EXPECT_EQ(contents(*path), *session.prompt);
    EXPECT_EQ(mode(*path), 0600u);
    EXPECT_EQ(mode(folder), 0700u);
    // Never over a file that is already there.
    EXPECT_EQ(ShellLines::promptFile(session, folder), std::nullopt);
    EXPECT_EQ(contents(*path), *session.prompt);

    // An empty prompt is still a prompt.
    Resumable other("/src", "1b7e6c1a-3f2d-4e5b-9a8c-7d6e5f4a3b2c", Agent::claude, std::string());
    EXPECT_TRUE(ShellLines::promptFile(other, folder));
    // Ids that are not ours name no file.
    EXPECT_EQ(ShellLines::promptFile({"/src", "../../x", Agent::claude, std::string("p")}, folder),
              std::nullopt);
}

// The folder itself must be a real directory. A link is refused even though it leads to a usable
// one, and the target is checked to be still empty, so nothing was written through the link before
// the refusal.
TEST(ShellLines, PromptFolderThatIsALinkOrLooseIsHandled) {
    ScratchFolder scratch;
    Resumable session("/src", kId, Agent::claude, std::string("p"));
    std::filesystem::create_directory(scratch / "elsewhere");
    std::filesystem::create_directory_symlink(scratch / "elsewhere", scratch / "link");
    EXPECT_EQ(ShellLines::promptFile(session, scratch / "link"), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_empty(scratch / "elsewhere"));

    scratch.write("plain-file", "x");
    EXPECT_EQ(ShellLines::promptFile(session, scratch / "plain-file"), std::nullopt);

    // A folder of ours that others could enter is closed first.
    std::filesystem::create_directory(scratch / "loose");
    ::chmod((scratch / "loose").c_str(), 0755);
    EXPECT_TRUE(ShellLines::promptFile(session, scratch / "loose"));
    EXPECT_EQ(mode(scratch / "loose"), 0700u);

    // Only the last folder of the path may be created. Here its parent does not exist either, so
    // the call gives no file.
    EXPECT_EQ(ShellLines::promptFile(session, scratch / "missing" / "deeper"), std::nullopt);
}

}  // namespace
}  // namespace brindlecove
