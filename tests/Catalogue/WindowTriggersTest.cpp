/*
 * Checks window triggers as plain values: the JSON they write, the JSON they accept or refuse,
 * when two of them are equal, and which call some of them make on Today. Values are built in place
 * with braces, so the tests rely on the order of each struct's fields. Where fromJson is called
 * directly, its result is checked for success before the value inside is used. The last test runs
 * against RecordingToday, which collects the calls as text.
 */
#include <gtest/gtest.h>

#include <string>

#include "CatalogueTestSupport.h"

namespace brindlecove {
namespace {

using testing::expectCodes;
using testing::readError;
using testing::RecordingToday;

// Keys stand in alphabetical order, not field order: ReorderSession{"a", "b", false} holds the
// session first, but its text starts with after.
TEST(WindowTriggers, WriteEveryFieldWithSortedKeysAndReadBack) {
    expectCodes(FocusSession{"a"}, R"({"session":"a"})");
    expectCodes(FlagSession{"a"}, R"({"session":"a"})");
    expectCodes(RenameSession{"a", "Fix login"}, R"({"session":"a","to":"Fix login"})");
    expectCodes(ReorderSession{"a", "b", false}, R"({"after":false,"next":"b","session":"a"})");
    expectCodes(MoveSession{"a", "drawer"}, R"({"session":"a","to":"drawer"})");
    expectCodes(EndSession{"a"}, R"({"session":"a"})");
    expectCodes(IncinerateSession{"a"}, R"({"session":"a"})");
    expectCodes(
        RestoreIncinerated{"a", Agent::codex, "/Users/me/src/app", "bin", "Web", false},
        R"({"agent":"codex","cwd":"/Users/me/src/app","place":"bin","project":"Web","session":"a","wasLive":false})");
    // Absent optionals leave their key out altogether: cwd and project vanish here, and no null is
    // written.
    expectCodes(RestoreIncinerated{"a", Agent::claude, std::nullopt, "desk", std::nullopt, true},
                R"({"agent":"claude","place":"desk","session":"a","wasLive":true})");
    // List order is kept, b before a; only object keys are sorted.
    expectCodes(ReopenSessions{{"b", "a"}}, R"({"sessions":["b","a"]})");
    expectCodes(ReopenSessions{}, R"({"sessions":[]})");
    expectCodes(ReopenClosed{{"a"}}, R"({"sessions":["a"]})");
    // The agent codexApp is written as codex-app, so the text does not follow the enumerator's
    // spelling.
    expectCodes(NewSessionFrom{"a", "0f8e", Agent::codexApp, std::nullopt, false},
                R"({"agent":"codex-app","id":"0f8e","joinsProject":false,"session":"a"})");
    expectCodes(NewSessionFrom{"a", "0f8e", Agent::claude, "Review", true},
                R"({"agent":"claude","id":"0f8e","joinsProject":true,"name":"Review","session":"a"})");
    expectCodes(NewSessionInProject{"Web", "/src/web", "0f8e", Agent::codex, std::nullopt},
                R"({"agent":"codex","folder":"/src/web","id":"0f8e","project":"Web"})");
    expectCodes(BranchSession{"a", "0f8e"}, R"({"id":"0f8e","session":"a"})");
    expectCodes(ClearPlace{"drawer"}, R"({"place":"drawer"})");
    expectCodes(RunPlaceBar{"bin"}, R"({"place":"bin"})");
    // An absent project and a present one are different groups: this one drops the key, the next
    // one keeps it.
    expectCodes(MoveGroup{std::nullopt, "desk", "drawer"}, R"({"place":"desk","to":"drawer"})");
    expectCodes(MoveGroup{"", "desk", "drawer"}, R"({"place":"desk","project":"","to":"drawer"})");
    expectCodes(IncinerateGroup{"Web", "bin"}, R"({"place":"bin","project":"Web"})");
    expectCodes(MoveProject{"Web", "cabinet"}, R"({"project":"Web","to":"cabinet"})");
    expectCodes(AddToProject{"a", "Web"}, R"({"project":"Web","session":"a"})");
    expectCodes(RemoveFromProject{"a"}, R"({"session":"a"})");
    expectCodes(DropSession{"a", ""}, R"({"onto":"","session":"a"})");
    expectCodes(CreateProject{"Web", std::nullopt, std::nullopt}, R"({"name":"Web"})");
    expectCodes(CreateProject{"Web", "/src/web", PlaceID("drawer")},
                R"({"folder":"/src/web","name":"Web","place":"drawer"})");
    expectCodes(RenameProject{"Web", "Site"}, R"({"from":"Web","to":"Site"})");
    expectCodes(SetProjectFolder{"Web", std::nullopt}, R"({"project":"Web"})");
    // The project is keyed name here, as in CreateProject, DeleteProject and ReorderProject, while
    // SetProjectFolder and MoveProject use project. Evening the keys out would change the written
    // text.
    expectCodes(PinProject{"Web", "desk", false}, R"({"name":"Web","on":false,"place":"desk"})");
    expectCodes(DeleteProject{"Web"}, R"({"name":"Web"})");
    expectCodes(ReorderProject{"Web", ""}, R"({"before":"","name":"Web"})");
    expectCodes(OpenSessionLog{}, "{}");
    expectCodes(ShowKeptTranscripts{}, "{}");
}

TEST(WindowTriggers, ReadingIsStrictAboutRequiredFieldsAndKinds) {
    EXPECT_NE(readError<MoveSession>("{}"), "");
    EXPECT_NE(readError<MoveSession>("[]"), "");
    // The one required key left out is joinsProject, so the failure has no other cause.
    EXPECT_NE(readError<NewSessionFrom>(R"({"session":"a","id":"b","agent":"claude"})"), "")
        << "the default of joinsProject plays no part in reading";
    // Nothing is coerced to bool: neither the string "true" nor the number 1 passes.
    EXPECT_NE(readError<ReorderSession>(R"({"session":"a","next":"b","after":"true"})"), "");
    EXPECT_NE(readError<ReorderSession>(R"({"session":"a","next":"b","after":1})"), "");
    EXPECT_NE(readError<RestoreIncinerated>(
                  R"({"session":"a","agent":"claude","cwd":5,"place":"desk","wasLive":true})"),
              "")
        << "an optional present with another kind fails";
    // One element of the wrong kind fails the whole list instead of being skipped.
    EXPECT_NE(readError<ReopenSessions>(R"({"sessions":["a",1]})"), "");
    EXPECT_NE(readError<NewSessionInProject>(R"({"project":"W","folder":"/w","id":"b","agent":"Codex"})"), "")
        << "an agent's display name is not its raw value";
    // null counts as a wrong kind for a required field, though the next test accepts it for the
    // optional name.
    EXPECT_NE(readError<FocusSession>(R"({"session":null})"), "");
}

TEST(WindowTriggers, ReadingAcceptsAbsentOptionalsAndUnknownKeys) {
    // The keys come unsorted, and name is an explicit null, which reads as no name.
    auto from = NewSessionFrom::fromJson(
        Json::parse(R"({"session":"a","id":"b","agent":"codex-app","joinsProject":true,"name":null})"));
    ASSERT_TRUE(from.ok()) << from.error().message;
    EXPECT_EQ(from->agent, Agent::codexApp);
    EXPECT_FALSE(from->name.has_value());

    auto focus = FocusSession::fromJson(Json::parse(R"({"session":"a","extra":[1,2]})"));
    ASSERT_TRUE(focus.ok());
    EXPECT_EQ(focus->session, "a");

    // Field-less triggers have nothing to read, so they accept each of these documents, even a
    // number or an array; MoveSession above refuses "[]".
    for (const char* doc : {"{}", "null", "[1,2]", "\"x\"", "7", R"({"any":"thing"})"}) {
        EXPECT_TRUE(OpenSessionLog::fromJson(Json::parse(doc)).ok()) << doc;
        EXPECT_TRUE(ShowKeptTranscripts::fromJson(Json::parse(doc)).ok()) << doc;
    }
}

TEST(WindowTriggers, CanonicallyEquivalentTextsAreEqual) {
    const std::string composed = "Caf\u00E9";     // é as one code point
    const std::string decomposed = "Cafe\u0301";  // e + combining acute
    // Guards the test itself: in UTF-8 the composed text takes 5 bytes and the decomposed one 6.
    // Were the bytes the same, the equalities below would prove nothing.
    ASSERT_NE(composed, decomposed);
    // The extra parentheses stop the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((RenameSession{"a", composed}), (RenameSession{"a", decomposed}));
    EXPECT_EQ((CreateProject{"x", composed, std::nullopt}), (CreateProject{"x", decomposed, std::nullopt}));
    EXPECT_EQ((ReopenSessions{{"a", composed}}), (ReopenSessions{{"a", decomposed}}));
    // The erased wrapper has to reach the same text comparison as the trigger inside it.
    EXPECT_EQ(AnyTrigger(DeleteProject{composed}), AnyTrigger(DeleteProject{decomposed}));

    EXPECT_NE((RenameSession{"a", "Cafe"}), (RenameSession{"a", composed}));
    EXPECT_NE((RenameSession{"a", "caf\u00E9"}), (RenameSession{"a", composed})) << "letter case counts";
    // Broken UTF-8 compares by bytes: two different broken texts never look alike.
    EXPECT_NE((RenameSession{"a", "\xC3"}), (RenameSession{"a", "\xC4"}));
    // The string is a lead byte with nothing after it; comparing by bytes keeps such a text equal
    // to itself.
    EXPECT_EQ((RenameSession{"a", "\xC3"}), (RenameSession{"a", "\xC3"}));
}

TEST(WindowTriggers, EqualityComparesEveryFieldAndOrder) {
    EXPECT_NE((ReopenSessions{{"a", "b"}}), (ReopenSessions{{"b", "a"}}));
    EXPECT_NE((MoveGroup{std::nullopt, "desk", "bin"}), (MoveGroup{"", "desk", "bin"}));
    EXPECT_NE((PinProject{"W", "desk", true}), (PinProject{"W", "desk", false}));
    EXPECT_NE((MoveSession{"a", "desk"}), (MoveSession{"a", "Desk"})) << "place ids compare exactly";
    EXPECT_NE((RestoreIncinerated{"a", Agent::claude, std::nullopt, "desk", std::nullopt, true}),
              (RestoreIncinerated{"a", Agent::codex, std::nullopt, "desk", std::nullopt, true}));
    EXPECT_EQ(OpenSessionLog{}, OpenSessionLog{});
    // Both hold session "a" and write the same JSON; the trigger type decides.
    EXPECT_NE(AnyTrigger(EndSession{"a"}), AnyTrigger(IncinerateSession{"a"}));
    NewSessionFrom start{"a", "b", Agent::claude, std::nullopt, true};
    start.joinsProject = false;  // the one field that may change after construction
    // The two values differ in joinsProject alone, so a comparison that skipped that field would
    // fail here.
    EXPECT_NE(start, (NewSessionFrom{"a", "b", Agent::claude, std::nullopt, true}));
}

TEST(WindowTriggers, HandedOverTriggersMakeTheirOneTodayCall) {
    RecordingToday today;
    // These thirteen triggers are the ones with a HandOver row in TraceNamesTest.cpp, so handing
    // over another one calls for an entry in both tests.
    FocusSession{"a"}.call(today);
    FlagSession{"a"}.call(today);
    RenameSession{"a", ""}.call(today);
    ReorderSession{"a", "b", true}.call(today);
    AddToProject{"a", "Web"}.call(today);
    RemoveFromProject{"a"}.call(today);
    DropSession{"a", ""}.call(today);
    CreateProject{"Web", std::nullopt, PlaceID("drawer")}.call(today);
    RenameProject{"Web", "Site"}.call(today);
    SetProjectFolder{"Web", "/src"}.call(today);
    PinProject{"Web", "drawer", false}.call(today);
    DeleteProject{"Web"}.call(today);
    ReorderProject{"Web", "Site"}.call(today);
    // The whole vector is compared, so an extra call, a dropped one or a changed order fails just
    // as a wrong argument does.
    EXPECT_EQ(today.calls, (std::vector<std::string>{
                               "focus(a)",
                               "toggleFlag(a)",
                               "rename(a, )",
                               "reorder(a, b, true)",
                               "add(a, Web)",
                               "removeFromProject(a)",
                               "drop(a, )",
                               "createProject(Web, none)",  // the place is the flow's
                               "renameProject(Web, Site)",
                               "setProjectFolder(Web, /src)",
                               "pinProject(Web, drawer, false)",
                               "deleteProject(Web)",
                               "reorderProject(Web, Site)",
                           }));
}

}  // namespace
}  // namespace brindlecove
