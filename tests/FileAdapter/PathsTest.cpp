/*
 * Checks where the data folder lies and which paths follow from it. rootFrom() is handed the
 * HUD_ROOT value, the home and the working folder, so its table needs no environment. The location
 * table compares the paths built from one fixed root and home. The last test changes the real
 * variable and puts it back at the end.
 */
#include "FileAdapter/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace brindlecove {
namespace {

namespace fs = std::filesystem;

TEST(Paths, RootFrom_Table) {
    struct Case {
        std::optional<std::string> hudRoot;
        std::string expected;
    };
    // A relative value is joined to the working folder and then normalised: "state/../mine"
    // becomes /work/here/state/../mine and ends as /work/here/mine.
    const Case cases[] = {
        {"/data/hud", "/data/hud"},
        {std::nullopt, "/home/u/.claude/hud"},
        // An empty value counts as unset: the working folder never becomes the data folder.
        {"", "/home/u/.claude/hud"},
        {"state/../mine", "/work/here/mine"},
        {"~/hud", "/work/here/~/hud"},  // no tilde expansion
        {"/data//hud/./", "/data/hud"},
    };
    for (const auto& c : cases) {
        // Paths compare element by element without being resolved, so a ".." or a trailing slash
        // left in the result would fail here.
        EXPECT_EQ(Paths::rootFrom(c.hudRoot, "/home/u", "/work/here"), fs::path(c.expected))
            << (c.hudRoot ? *c.hudRoot : "<unset>");
    }
}

TEST(Paths, EveryLocation_LiesBelowTheRoot_AgentFoldersBelowHome) {
    // Root and home share no prefix, so a location built on the wrong one shows.
    Paths paths("/data/hud", "/home/u");
    const std::pair<fs::path, const char*> table[] = {
        {paths.sessions(), "/data/hud/sessions"},
        {paths.history(), "/data/hud/history"},
        {paths.names(), "/data/hud/names.json"},
        {paths.projects(), "/data/hud/projects.json"},
        {paths.legacyTitles(), "/data/hud/titles.json"},
        {paths.vault(), "/data/hud/vault"},
        {paths.kept(), "/data/hud/kept"},
        {paths.state(), "/data/hud/state"},
        {paths.sessionsState(), "/data/hud/state/sessions.json"},
        {paths.closedState(), "/data/hud/state/closed.json"},
        {paths.placesState(), "/data/hud/state/places.json"},
        {paths.windowState(), "/data/hud/state/window.json"},
        {paths.vaultState(), "/data/hud/state/vault.json"},
        {paths.ledger(), "/data/hud/state/ledger.json"},
        {paths.migrated(), "/data/hud/state/.migrated-from-defaults"},
        {paths.logPage(), "/data/hud/sessions.html"},
        {paths.trace(), "/data/hud/trace"},
        {paths.heartbeat(), "/data/hud/heartbeat"},
        {paths.claudeProjects(), "/home/u/.claude/projects"},
        {paths.codexSessions(), "/home/u/.codex/sessions"},
    };
    for (const auto& [got, want] : table) EXPECT_EQ(got, fs::path(want));
}

// HUD_ROOT as it is at each call: a test that sets it for one folder and then another gets each.
TEST(Paths, FromEnvironment_FollowsHudRootAtEachCall) {
    const char* before = std::getenv("HUD_ROOT");
    // Copied into a string, because the pointer from getenv may no longer be valid once setenv has
    // run.
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("HUD_ROOT", "/data/one", 1);
    EXPECT_EQ(Paths::fromEnvironment().root(), fs::path("/data/one"));
    ::setenv("HUD_ROOT", "/data/two/", 1);
    EXPECT_EQ(Paths::fromEnvironment().root(), fs::path("/data/two"));
    ::unsetenv("HUD_ROOT");
    // The default depends on the machine's home folder, so no exact path can be expected.
    EXPECT_TRUE(Paths::fromEnvironment().root().is_absolute());
    if (saved) ::setenv("HUD_ROOT", saved->c_str(), 1);
}

}  // namespace
}  // namespace brindlecove
