/*
 * Covers the one-time move of settings from named defaults domains into the program's own state
 * files. Pure merging of domain objects is tested first, then the choice of domain names, then
 * whole runs against a temporary folder, and finally the reader that takes domains from JSON
 * files. In a run, the domains are read in order and merged, files that do not exist yet are
 * written, and an empty marker file makes later runs do nothing.
 */
#include "FileAdapter/JsonFile.h"
#include "StorageSubsystem/Migration.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "StorageTestFolder.h"

namespace brindlecove {
namespace {

namespace fs = std::filesystem;
using testing::StorageTestFolder;

// Parses a literal for the tests. The text must be valid JSON, as the result is taken without a
// check.
Json j(const char* text) {
    return parseJson(text).value();
}

TEST(MigrationMerge, LaterDomainsWinAndOrdersJoin) {
    auto m = Migration::merge({j(R"({"order":["a","b","c"],"seen":{"x":1,"y":2},"flagged":["f1"],
                                      "saved":["s"],"textScale":1.3,"stub":true})"),
                               j(R"({"order":["c","d"],"seen":{"x":5},"flagged":["f2"],"discarded":["d"],
                                      "hiddenClosed":["h"],"hidden":true,"stub":"no","other":1})")},
                              {{"a", "Title A"}});
    // The later domain's order "c", "d" leads, followed by the ids that only the earlier one has,
    // "a" and "b". The shared "c" appears once, at its later position.
    EXPECT_EQ(m.sessions.order, (std::vector<std::string>{"c", "d", "a", "b"}));
    // Entries are merged by key: the later domain's 5 replaces 1 for "x", while "y" is kept from
    // the earlier one.
    EXPECT_EQ(m.sessions.seen, (std::map<std::string, double>{{"x", 5}, {"y", 2}}));
    EXPECT_EQ(m.sessions.flagged, (std::set<std::string>{"f1", "f2"}));
    EXPECT_EQ(m.sessions.knownTitles.at("a"), "Title A");
    EXPECT_TRUE(m.sessions.incinerated.empty());
    EXPECT_EQ(m.closed, (ClosedState{{"s"}, {"d"}, {"h"}}));
    WindowSettings window;
    window.textScale = 1.3;
    window.stub = true;  // the second domain's text is not a boolean
    window.hidden = true;
    EXPECT_EQ(m.window, window);
}

TEST(MigrationMerge, ValuesOfTheWrongShapeAddNothing) {
    auto m = Migration::merge({j(R"({"flagged":7,"seen":{"x":1,"y":"late"},"order":["a"],"saved":["ok"]})"),
                               j(R"({"order":[],"textScale":"big"})")},
                              {});
    EXPECT_TRUE(m.sessions.flagged.empty());
    // One value of the wrong type discards the whole map, so "x" is missing too although its
    // number is fine.
    EXPECT_TRUE(m.sessions.seen.empty());
    // The later domain's empty order adds nothing and does not erase the earlier one.
    EXPECT_EQ(m.sessions.order, std::vector<std::string>{"a"});
    EXPECT_EQ(m.closed.saved, std::set<std::string>{"ok"});
    EXPECT_EQ(m.window, WindowSettings{});
}

TEST(MigrationDomains, TheSuiteNamesTheOneDomain) {
    ::unsetenv("HUD_DEFAULTS_SUITE");
    EXPECT_EQ(Migration::domains(), (std::vector<std::string>{"thistlemark", "dev.thistlemark"}));
    ::setenv("HUD_DEFAULTS_SUITE", "test.suite", 1);
    // Setting the variable replaces both default names instead of adding a third. It is
    // process-wide, so the test unsets it again to keep other tests unaffected.
    EXPECT_EQ(Migration::domains(), std::vector<std::string>{"test.suite"});
    ::unsetenv("HUD_DEFAULTS_SUITE");
}

struct MigrationRun : ::testing::Test {
    StorageTestFolder dir;
    Paths paths{dir / "hud", "/home/u"};
    std::map<std::string, Json> domains;
    std::vector<std::string> asked;
    // Returns nullopt for a name that was not planted. It captures this, so the lambda is valid
    // only as long as the fixture.
    Migration::DomainReader reader = [this](const std::string& name) -> std::optional<Json> {
        asked.push_back(name);
        auto it = domains.find(name);
        if (it == domains.end()) return std::nullopt;
        return it->second;
    };
};

TEST_F(MigrationRun, NewInstallation_WritesDefaultFilesAndTheMarker) {
    Migration::runIfNeeded(paths, {"thistlemark", "dev.thistlemark"}, reader);
    EXPECT_EQ(asked, (std::vector<std::string>{"thistlemark", "dev.thistlemark"}));
    EXPECT_EQ(StorageTestFolder::read(paths.sessionsState()),
              R"({"flagged":[],"incinerated":[],"knownTitles":{},"order":[],"seen":{}})");
    EXPECT_EQ(StorageTestFolder::read(paths.closedState()), R"({"discarded":[],"hidden":[],"saved":[]})");
    EXPECT_EQ(StorageTestFolder::read(paths.windowState()),
              R"({"hidden":false,"skittishIntroOff":false,"stub":false,"textScale":1})");
    EXPECT_EQ(StorageTestFolder::read(paths.migrated()), "");
}

TEST_F(MigrationRun, ExistingFilesStayAndTheDomainsFillTheRest) {
    // Only the second domain exists. Its text scale of 1.5 must lose to the existing window file,
    // which is left byte for byte and not merged key by key.
    domains["dev.thistlemark"] = j(R"({"textScale":1.5,"saved":["a\/b"],"order":["s1"]})");
    dir.write("hud/state/window.json", R"({"textScale":0.8})");
    dir.write("hud/titles.json", R"({"s1":"Fix the build"})");
    Migration::runIfNeeded(paths, {"thistlemark", "dev.thistlemark"}, reader);
    EXPECT_EQ(StorageTestFolder::read(paths.windowState()), R"({"textScale":0.8})");
    EXPECT_EQ(StorageTestFolder::read(paths.closedState()),
              R"({"discarded":[],"hidden":[],"saved":["a\/b"]})");
    auto sessions = JSONFile<SessionsState>{paths.sessionsState()}.read().value;
    ASSERT_TRUE(sessions);
    EXPECT_EQ(sessions->order, std::vector<std::string>{"s1"});
    // The title comes from titles.json and not from a domain, which shows that the run feeds that
    // file into the merge.
    EXPECT_EQ(sessions->knownTitles.at("s1"), "Fix the build");
}

TEST_F(MigrationRun, WithTheMarker_NothingIsReadOrWritten) {
    dir.write("hud/state/.migrated-from-defaults", "");
    Migration::runIfNeeded(paths, {"thistlemark"}, reader);
    // An empty list proves that the marker is checked before any domain is read.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(StorageTestFolder::names(paths.state()), std::vector<std::string>{".migrated-from-defaults"});
}

}  // namespace
}  // namespace brindlecove

namespace brindlecove {
namespace {

TEST(MigrationDefaults, AMissingDomainFileIsNoDomainAnEmptyOneIsAnEmptyDomain) {
    testing::StorageTestFolder dir;
    dir.write("defaults/dev.thistlemark.json", R"({"order":["a"],"stub":true})");
    dir.write("defaults/empty.json", "{}");
    dir.write("defaults/broken.json", "{not json");
    auto read = Migration::defaultsReader(dir / "defaults");
    // A file that does not exist gives nullopt, whereas one that exists but does not parse gives
    // an empty object, as "broken" shows below.
    EXPECT_EQ(read("thistlemark"), std::nullopt);
    EXPECT_EQ(read("dev.thistlemark"), parseJson(R"({"order":["a"],"stub":true})").value());
    EXPECT_EQ(read("empty"), Json::object());
    EXPECT_EQ(read("broken"), Json::object());
    // The path would lead to the existing empty.json, so nullopt shows that the name itself is
    // refused.
    EXPECT_EQ(read("../defaults/empty"), std::nullopt);  // not a domain name

    Paths paths(dir / "hud", "/home/u");
    // Runs the real reader through the whole migration: the first domain has no file, so the order
    // and the stub flag checked below can only come from the second.
    Migration::runIfNeeded(paths, {"thistlemark", "dev.thistlemark"}, read);
    auto sessions = JSONFile<SessionsState>{paths.sessionsState()}.read().value;
    ASSERT_TRUE(sessions);
    EXPECT_EQ(sessions->order, std::vector<std::string>{"a"});
    EXPECT_TRUE(JSONFile<WindowSettings>{paths.windowState()}.read().value->stub);
}

}  // namespace
}  // namespace brindlecove
