/*
 * Runs the catalogue's steps against recording fakes and checks their JSON. allSteps() is the
 * shared table: one test runs its rows and compares the call logs, another writes them and reads
 * them back. Separate tests then cover required keys, construction defaults and the order of
 * lists. The closing test goes one stage earlier and checks that HandsOver plans a HandOver step,
 * which it then runs on a fake.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CatalogueTestSupport.h"
#include "Core/Snapshot.h"

namespace brindlecove {
namespace {

using testing::FakePorts;
using testing::StepCase;
using testing::stepCase;

// Every step of the catalogue: its coded form and the exact calls it makes on its port.
std::vector<StepCase> allSteps() {
    // The unset third field is left out of the JSON and shows as none in the recorded call.
    const RestoreIncinerated restore{"a", Agent::codex, std::nullopt, "bin", "Web", true};
    // Each row gives the step, its JSON and its calls. The JSON must list keys alphabetically at
    // each level. An unset optional is left out, while empty text, empty lists and false are
    // written. A whole-second time is 1714564800 in the JSON but 1714564800.0 in the fake's log,
    // so the two columns differ on purpose.
    return {
        // Today
        stepCase(PutInPlace{"a", "drawer"}, R"({"place":"drawer","session":"a"})", {"put(a, drawer)"}),
        stepCase(JoinProject{"a", "Web"}, R"({"project":"Web","session":"a"})", {"add(a, Web)"}),
        stepCase(NameSession{"a", ""}, R"({"name":"","session":"a"})", {"rename(a, )"}),
        stepCase(MarkSaved{"a"}, R"({"session":"a"})", {"markSaved(a)"}),
        stepCase(ResumeClosed{}, R"({"sessions":[]})", {"resumeClosed([])"}),
        stepCase(ResumeClosed{{"b", "a"}}, R"({"sessions":["b","a"]})", {"resumeClosed([b,a])"}),
        stepCase(ForgetForGood{"a"}, R"({"session":"a"})", {"incinerate(a)"}),
        stepCase(
            Unforget{restore},
            R"({"restore":{"agent":"codex","place":"bin","project":"Web","session":"a","wasLive":true}})",
            {"unincinerate(a, codex, none, bin, Web, true)"}),
        stepCase(EraseSession{"a"}, R"({"session":"a"})", {"erase(a)"}),
        stepCase(CarryOver{"a", "b"}, R"({"new":"b","old":"a"})", {"carryOver(a, b)"}),
        stepCase(Settle{}, "{}", {"settle()"}),
        stepCase(ReloadFeatures{}, "{}", {"reloadAll()", "settle()"}),
        // Hand-overs: the trigger's one call, then a settle.
        stepCase(HandOver<FocusSession>{{"a"}}, R"({"trigger":{"session":"a"}})", {"focus(a)", "settle()"}),
        stepCase(HandOver<RenameProject>{{"Web", "Site"}}, R"({"trigger":{"from":"Web","to":"Site"}})",
                 {"renameProject(Web, Site)", "settle()"}),
        stepCase(HandOver<DropSession>{{"a", ""}}, R"({"trigger":{"onto":"","session":"a"}})",
                 {"drop(a, )", "settle()"}),
        stepCase(HandOver<CreateProject>{{"Web", std::nullopt, PlaceID("desk")}},
                 R"({"trigger":{"name":"Web","place":"desk"}})", {"createProject(Web, none)", "settle()"}),
        stepCase(HandOver<PinProject>{{"Web", "desk", true}},
                 R"({"trigger":{"name":"Web","on":true,"place":"desk"}})",
                 {"pinProject(Web, desk, true)", "settle()"}),
        stepCase(PinOnDesk{"Web"}, R"({"project":"Web"})", {"pinProject(Web, desk, true)"}),
        // Session runtime
        stepCase(ScanSessions{ScanReport::audited}, R"({"report":"audited"})", {"scan(audited)"}),
        stepCase(ArchiveSession{"a", 1714564800.5}, R"({"at":1714564800.5,"session":"a"})",
                 {"archive(a, 1714564800.5)"}),
        stepCase(SettleSession{"a", 1714564800, "working"},
                 R"({"at":1714564800,"session":"a","to":"working"})", {"settle(a, 1714564800.0, working)"}),
        stepCase(DiscardSession{"a"}, R"({"session":"a"})", {"discard(a)"}),
        stepCase(
            ApplyTabs{{{"/dev/ttys003", "claude"}, {"/dev/ttys001", "zsh"}}, "/dev/ttys003", true},
            R"({"front":"/dev/ttys003","tabs":[{"title":"claude","tty":"/dev/ttys003"},{"title":"zsh","tty":"/dev/ttys001"}],"terminalFrontmost":true})",
            {"applyTabs([/dev/ttys003=claude,/dev/ttys001=zsh], /dev/ttys003, true)"}),
        stepCase(CloseSession{"a"}, R"({"session":"a"})", {"close(a)"}),
        stepCase(ResumeSessions{}, R"({"sessions":[]})", {"resume([])"}),
        stepCase(StartSession{"n", "/src", Agent::codex, std::nullopt, std::nullopt},
                 R"({"agent":"codex","cwd":"/src","session":"n"})", {"start(n, /src, codex, none, none)"}),
        stepCase(StartSession{"n", "/src", Agent::claude, "Fix it", "a"},
                 R"({"agent":"claude","cwd":"/src","from":"a","prompt":"Fix it","session":"n"})",
                 {"start(n, /src, claude, Fix it, a)"}),
        // Archive
        stepCase(KeepTranscript{"a"}, R"({"session":"a"})", {"keep(a)"}),
        stepCase(RestoreTranscript{"a"}, R"({"session":"a"})", {"restore(a)"}),
        stepCase(ReleaseTranscript{"a"}, R"({"session":"a"})", {"release(a)"}),
        stepCase(ReleaseTranscriptLater{"a"}, R"({"session":"a"})", {"releaseLater(a)"}),
        stepCase(CancelRelease{"a"}, R"({"session":"a"})", {"cancelRelease(a)"}),
        stepCase(RefreshTranscripts{}, "{}", {"refresh()"}),
        stepCase(KeepForever{"a", false}, R"({"deleting":false,"session":"a"})", {"keepForever(a, false)"}),
        stepCase(KeepForever{"a", true}, R"({"deleting":true,"session":"a"})", {"keepForever(a, true)"}),
        // Integrations
        stepCase(OpenLog{}, "{}", {"openLog()"}),
        stepCase(SummarizeSessions{}, "{}", {"summarize()"}),
        stepCase(ShowKeptFolder{}, "{}", {"showKeptTranscripts()"}),
        // Companion
        stepCase(ReviewTurns{}, R"({"turns":[]})", {"review([])"}),
        stepCase(ReviewTurns{{{"a", Agent::codex, "Fix login", 1714564800.25}}},
                 R"({"turns":[{"agent":"codex","session":"a","since":1714564800.25,"title":"Fix login"}]})",
                 {"review([a])"}),
    };
}

TEST(StepCalls, EachStepMakesExactlyItsCallsAndAnswersDone) {
    for (const auto& c : allSteps()) {
        // New fakes for each row keep the calls of earlier rows out of this log.
        FakePorts ports;
        // portType was taken from the step's own Target in stepCase, so the void pointer has the
        // type that runOn expects.
        void* target = ports.target(c.portType);
        // A port that FakePorts does not know stops the test here, before the null pointer reaches
        // runOn.
        ASSERT_NE(target, nullptr) << c.step.traceName();
        EXPECT_TRUE(c.step.runOn(target).isDone()) << c.step.traceName();
        // The whole lists are compared, so an extra, missing or reordered call fails the row.
        EXPECT_EQ(*ports.calls(c.portType), c.calls) << c.step.traceName();
        for (auto other : {std::type_index(typeid(Today)), std::type_index(typeid(SessionRuntime)),
                           std::type_index(typeid(Archive)), std::type_index(typeid(Integrations)),
                           std::type_index(typeid(Companion))}) {
            // The row's own port was checked above; the other four must have stayed silent. A new
            // port has to be added to the list in this loop by hand.
            if (other == c.portType) continue;
            EXPECT_TRUE(ports.calls(other)->empty()) << c.step.traceName();
        }
    }
}

TEST(StepCalls, EachStepCodesWithSortedKeysAndReadsBack) {
    for (const auto& c : allSteps()) {
        EXPECT_EQ(dumpJson(c.step.toJson()), c.json) << c.step.traceName();
        // Reads the expected text from the table and not the text just written, so the reader is
        // tested on its own and a matching mistake in the writer cannot hide one here.
        EXPECT_TRUE(c.decodesBack(Json::parse(c.json))) << c.step.traceName() << " " << c.json;
    }
}

TEST(StepCalls, AFailedKeepStillAnswersDone) {
    FakePorts ports;
    // Makes the archive fake refuse the keep. The step must still make its one call and answer
    // done, so the port's refusal does not become a step failure.
    ports.archive.keeps = false;
    EXPECT_TRUE(AnyStep(KeepTranscript{"gone"}).runOn(ports.target(typeid(Archive))).isDone());
    EXPECT_EQ(ports.archive.calls, std::vector<std::string>{"keep(gone)"});
}

TEST(StepCalls, ReadingRequiresEveryStoredKey) {
    using testing::readError;
    // The four inputs are an empty object, an object with another key, null and an array. None
    // offers a session, so each read must give an error.
    for (const char* doc : {"{}", R"({"sessions":"a"})", "null", "[]"}) {
        EXPECT_NE(readError<MarkSaved>(doc), "") << doc;
        EXPECT_NE(readError<ForgetForGood>(doc), "") << doc;
        EXPECT_NE(readError<EraseSession>(doc), "") << doc;
    }
    // The same three types read a complete object without error, which shows that the failures
    // above come from the input.
    EXPECT_EQ(readError<MarkSaved>(R"({"session":"a"})"), "");
    EXPECT_EQ(readError<ForgetForGood>(R"({"session":"a"})"), "");
    EXPECT_EQ(readError<EraseSession>(R"({"session":"a"})"), "");
    EXPECT_NE(readError<KeepForever>(R"({"session":"a"})"), "") << "deleting has no default when read";
    EXPECT_NE(readError<SettleSession>(R"({"session":"a","at":1})"), "") << "to has no default when read";
    // The time is given as text, and "1" is not converted to a number.
    EXPECT_NE(readError<ArchiveSession>(R"({"session":"a","at":"1"})"), "");
    EXPECT_NE(readError<PutInPlace>(R"({"session":"a"})"), "");
    EXPECT_NE(readError<Unforget>(R"({"session":"a","agent":"claude","place":"desk","wasLive":true})"), "")
        << "the restore record is nested, not flattened";
    // The trigger's keys must sit under "trigger"; at the top level they are not found.
    EXPECT_NE(readError<HandOver<RenameProject>>(R"({"from":"a","to":"b"})"), "");
    // Here the nesting is right but the trigger lacks "to", so the inner error has to reach the
    // outer read.
    EXPECT_NE(readError<HandOver<RenameProject>>(R"({"trigger":{"from":"a"}})"), "");
    // The tab has no title, and on the next line the turn has no since: a key missing from one
    // list item fails the whole step.
    EXPECT_NE(readError<ApplyTabs>(R"({"tabs":[{"tty":"x"}],"front":"","terminalFrontmost":false})"), "");
    EXPECT_NE(readError<ReviewTurns>(R"({"turns":[{"session":"a","agent":"claude","title":"t"}]})"), "");
    EXPECT_NE(readError<ScanSessions>(R"({"report":"Changes"})"), "");
    // Steps without fields look up no key, so they accept each of these inputs, even null, a
    // number or an array.
    for (const char* doc : {"{}", "null", "3", R"({"x":1})", "[]"}) {
        EXPECT_EQ(readError<Settle>(doc), "") << doc;
        EXPECT_EQ(readError<ReloadFeatures>(doc), "") << doc;
        EXPECT_EQ(readError<RefreshTranscripts>(doc), "") << doc;
        EXPECT_EQ(readError<OpenLog>(doc), "") << doc;
    }
}

TEST(StepCalls, DefaultsServeConstructionOnly) {
    // Leaving out the third value gives "done". That default does not apply to JSON, where a
    // missing "to" is an error.
    SettleSession quiet{"a", 5};
    EXPECT_EQ(quiet.to, "done");
    StartSession start{"n", "/src", Agent::claude};
    EXPECT_FALSE(start.prompt || start.from);
    // Optionals behave differently from "to": JSON without prompt and from reads successfully and
    // leaves both unset, so the result equals the step built above.
    auto read = StartSession::fromJson(Json::parse(R"({"session":"n","cwd":"/src","agent":"claude"})"));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), start);
    // Setting from alone, with the prompt still unset, is enough to make the steps unequal.
    EXPECT_NE((StartSession{"n", "/src", Agent::claude, std::nullopt, "a"}), start);
}

TEST(StepCalls, ListsCompareInOrder) {
    // The two steps hold the same tabs in opposite order, and order is part of their value.
    ApplyTabs ab{{{"1", "a"}, {"2", "b"}}, "1", false};
    ApplyTabs ba{{{"2", "b"}, {"1", "a"}}, "1", false};
    EXPECT_NE(ab, ba);
    EXPECT_NE((ResumeClosed{{"a", "b"}}), (ResumeClosed{{"b", "a"}}));
    // The wrapped triggers differ only in the new name, so a hand-over must compare what its
    // trigger holds and not just its type.
    EXPECT_NE((HandOver<RenameSession>{{"a", "x"}}), (HandOver<RenameSession>{{"a", "y"}}));
    EXPECT_EQ((HandOver<RenameSession>{{"a", "Caf\u00E9"}}), (HandOver<RenameSession>{{"a", "Cafe\u0301"}}));
}

}  // namespace
}  // namespace brindlecove

namespace brindlecove {
namespace {

TEST(HandsOver, PlansOneHandOverOfTheTriggerWhateverItHolds) {
    const Snapshot empty;
    // The snapshot is empty and knows no such session, yet a step is still planned: the rule does
    // not check the trigger against the snapshot.
    Plan plan = HandsOver<FocusSession>{}.plan(FocusSession{"not-live"}, empty);
    EXPECT_EQ(plan, Plan::run({AnyStep(HandOver<FocusSession>{{"not-live"}})}));
    // A trigger of another type yields an empty plan and not a failure.
    EXPECT_EQ(planAny(HandsOver<FocusSession>{}, AnyTrigger(FlagSession{"a"}), empty), Plan::nothing());

    testing::RecordingToday today;
    // The cast to Today comes first because runOn takes an untyped pointer and the step treats it
    // as its target type.
    for (const auto& step : *plan.steps()) EXPECT_TRUE(step.runOn(static_cast<Today*>(&today)).isDone());
    EXPECT_EQ(today.calls, (std::vector<std::string>{"focus(not-live)", "settle()"}));

    // An empty onto is handed over like any other value, without being filtered out by the plan.
    Plan drop = HandsOver<DropSession>{}.plan(DropSession{"a", ""}, empty);
    // The size check has to stop the test on failure, since front() on an empty list is undefined.
    ASSERT_EQ(drop.steps()->size(), 1u);
    EXPECT_EQ(drop.steps()->front().traceName(), "HandOver<DropSession>");
}

}  // namespace
}  // namespace brindlecove
