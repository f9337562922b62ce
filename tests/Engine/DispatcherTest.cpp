/*
 * Drives a dispatcher with scripted flows and fakes, then checks trace lines, port calls, saves,
 * published snapshots and reported problems. A sent trigger is received and planned by its flow;
 * the plan's steps run and are traced before a changed snapshot is handed on, and triggers sent
 * meanwhile wait their turn. The fixture shares its ledger, store, trace log and clock with the
 * dispatcher, so a test can change the ledger from outside. Fixture tests must call build or
 * buildWriting before using the dispatcher. In the trace, m ids number triggers, and s ids number
 * steps and refusals.
 */
#include "Core/Dispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Core/Integrations.h"
#include "Core/Trace.h"
#include "EngineTestKit.h"
#include "support/CatalogueFakes.h"
#include "support/EngineFakes.h"
#include "support/TraceLog.h"

namespace brindlecove {
namespace {

using testing::CountingStore;
using testing::FixedClock;
using testing::Poke;
using testing::RecordingIntegrations;
using testing::RecordingNotebook;
using testing::ScriptedFlow;
using testing::SetOrder;
using testing::SteppingClock;
using testing::Stray;
using testing::Unplugged;
using testing::Write;

// Gives the same one-step plan whatever the tick or snapshot holds, so the trace depends on the
// dispatcher alone.
struct SummaryFlow : FlowOf<SummarizeTick> {
    Plan plan(const SummarizeTick&, const Snapshot&) const { return Plan::run({SummarizeSessions{}}); }
};

// "received m1 Poke root=m1", "ran s1 Write on=today done for=m1", "rejected s2 {...} for=m2".
std::string brief(const std::string& line) {
    Json j = Json::parse(line);
    if (j.contains("received")) {
        const Json& e = j["received"];
        std::string out = "received " + e["id"].get<std::string>() + " " + e["trigger"].get<std::string>();
        // A trigger sent without a cause has no such key, so the short form leaves the part out as
        // well.
        if (e.contains("cause")) out += " cause=" + e["cause"].get<std::string>();
        return out + " root=" + e["root"].get<std::string>();
    }
    if (j.contains("ran")) {
        const Json& e = j["ran"];
        // Success is the plain string done, while a failure is an object, so a non-string result
        // is shortened to failed.
        std::string result = e["result"].is_string() ? e["result"].get<std::string>() : "failed";
        return "ran " + e["id"].get<std::string>() + " " + e["step"].get<std::string>() +
               " on=" + e["on"].get<std::string>() + " " + result + " for=" + e["for"].get<std::string>();
    }
    // Whatever is neither received nor ran is read as a rejection, the last of the three kinds of
    // line.
    const Json& e = j["rejected"];
    return "rejected " + e["id"].get<std::string>() + " " + dumpJson(e["reason"]) +
           " for=" + e["for"].get<std::string>();
}

class DispatcherTest : public ::testing::Test {
protected:
    // Registers a flow for Poke and no other trigger, and a target for Write's notebook. Triggers
    // without a flow and steps without a target therefore take the failure paths. The callbacks
    // belong to the new dispatcher, so a test that wants its own must assign them after this call.
    void build(std::function<Plan(const Poke&, const Snapshot&)> script) {
        FlowRegistry registry({On::of<Poke>(ScriptedFlow{{}, std::move(script)})});
        dispatcher = std::make_unique<Dispatcher>(std::move(registry), ledger, store, trace, clock);
        dispatcher->registerTarget<testing::Notebook>(notebook, SubsystemName::today);
        dispatcher->onProblem = [this](const Problem& p) { problems.push_back(p); };
        dispatcher->onSnapshot = [this](const Snapshot& s) { published.push_back(s); };
    }
    // Every poke runs one Write step of its own text.
    void buildWriting() {
        build([](const Poke& p, const Snapshot&) { return Plan::run({Write{p.text}}); });
    }

    std::vector<std::string> briefs() const {
        std::vector<std::string> out;
        for (const auto& l : trace.lines()) out.push_back(brief(l));
        return out;
    }

    Ledger ledger;
    CountingStore store;
    TraceLog trace;
    // Each reading moves the clock on by one second, so a timestamp shows how many readings came
    // before it. The first gives 12:00:00.
    SteppingClock clock{1714564800, 1};
    RecordingNotebook notebook;
    std::vector<Problem> problems;
    std::vector<Snapshot> published;
    // Declared last and so destroyed first, while the ledger, store, trace, clock and notebook it
    // works with still exist.
    std::unique_ptr<Dispatcher> dispatcher;
};

TEST(DispatcherTraceTest, SummaryTickGivesTheExactTwoLines) {
    Ledger ledger;
    CountingStore store;
    TraceLog trace;
    // A clock that stands still gives both lines the same time, so whole lines can be compared as
    // text.
    FixedClock clock(1714564800);
    RecordingIntegrations integrations;
    Dispatcher d(FlowRegistry({On::of<SummarizeTick>(SummaryFlow{})}), ledger, store, trace, clock);
    d.registerTarget<Integrations>(integrations, SubsystemName::integrations);

    d.send(SummarizeTick{});

    ASSERT_EQ(trace.lines().size(), 2u);
    EXPECT_EQ(
        trace.lines()[0],
        R"({"received":{"id":"m1","at":"2024-05-01T12:00:00.000Z","from":"clock","trigger":"SummarizeTick",)"
        R"("data":{},"root":"m1"}})");
    EXPECT_EQ(
        trace.lines()[1],
        R"({"ran":{"id":"s1","at":"2024-05-01T12:00:00.000Z","step":"SummarizeSessions","on":"integrations",)"
        R"("data":{},"result":"done","for":"m1"}})");
    EXPECT_EQ(integrations.calls, std::vector<std::string>{"summarize()"});
    // Summarizing leaves the ledger alone, so there is nothing to save.
    EXPECT_EQ(store.saves, 0);
}

TEST_F(DispatcherTest, UnknownTriggerIsReceivedRejectedAndReported) {
    buildWriting();
    // The receipt is traced before the missing flow is discovered, so the refusal is the second
    // line and carries the second clock reading, 12:00:01.
    dispatcher->send(Stray{});

    ASSERT_EQ(trace.lines().size(), 2u);
    EXPECT_EQ(
        trace.lines()[1],
        R"({"rejected":{"id":"s1","at":"2024-05-01T12:00:01.000Z","reason":{"noFlow":{"trigger":"Stray"}},)"
        R"("for":"m1"}})");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], Problem::rejected(Rejection::noFlow("Stray")));
    EXPECT_TRUE(published.empty());
}

TEST_F(DispatcherTest, FlowRefusalIsTracedAndReportedWithoutRunningSteps) {
    build([](const Poke&, const Snapshot&) { return Plan::rejected(Rejection::noFlow("Poke")); });
    dispatcher->send(Poke{"x"});
    // A refusal takes a number from the same s series as steps, here s1, although no step ran.
    EXPECT_EQ(briefs(), (std::vector<std::string>{"received m1 Poke root=m1",
                                                  R"(rejected s1 {"noFlow":{"trigger":"Poke"}} for=m1)"}));
    EXPECT_EQ(problems.size(), 1u);
    EXPECT_TRUE(notebook.calls.empty());
    EXPECT_TRUE(published.empty());
}

TEST_F(DispatcherTest, NothingPlanTracesOnlyTheReceiptAndUsesNoTraceNumber) {
    build([](const Poke& p, const Snapshot&) {
        return p.text == "idle" ? Plan::nothing() : Plan::run({Write{p.text}});
    });
    ledger.setOrder({"changed"});  // a publish would be seen
    // The idle plan skips the publish altogether, so the changed order stays pending until the
    // next trigger runs a plan. It also uses up no s number, which is why the later Write is still
    // s1.
    dispatcher->send(Poke{"idle"});
    dispatcher->send(Poke{"a"});
    EXPECT_EQ(briefs(), (std::vector<std::string>{"received m1 Poke root=m1", "received m2 Poke root=m2",
                                                  "ran s1 Write on=today done for=m2"}));
    EXPECT_EQ(published.size(), 1u);  // only after the run plan
}

TEST_F(DispatcherTest, EmptyRunPublishesOnlyWhenTheLedgerChanged) {
    build([](const Poke&, const Snapshot&) { return Plan::run({}); });
    dispatcher->send(Poke{"a"});
    EXPECT_TRUE(published.empty());

    // This changes the shared ledger directly, with no step involved. The empty run then compares
    // it with the last snapshot and finds the difference.
    ledger.setOrder({"x"});
    dispatcher->send(Poke{"b"});
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].order(), std::vector<std::string>{"x"});
    EXPECT_EQ(dispatcher->snapshot().order(), std::vector<std::string>{"x"});

    // The same values under new collections: equal, so nothing is handed on.
    ledger.setOrder({"x"});
    dispatcher->send(Poke{"c"});
    EXPECT_EQ(published.size(), 1u);
    // Three receipts and nothing else: an empty run adds no ran line.
    EXPECT_EQ(briefs().size(), 3u);
}

TEST_F(DispatcherTest, StepsAndRefusalsShareOneNumberingInPlanOrder) {
    build([](const Poke& p, const Snapshot&) {
        if (p.text == "three") return Plan::run({Write{"1"}, Write{"2"}, Write{"3"}});
        if (p.text == "no") return Plan::rejected(Rejection::noFlow("Poke"));
        return Plan::run({Write{p.text}});
    });
    dispatcher->send(Poke{"a"});
    dispatcher->send(Poke{"b"});
    dispatcher->send(Poke{"three"});
    dispatcher->send(Poke{"no"});

    auto b = briefs();
    // Two lines each for a and b, four for three and two for the refusal. The steps of a and b
    // took s1 and s2, so three continues at s3 and the refusal gets s6.
    ASSERT_EQ(b.size(), 10u);
    EXPECT_EQ(b[5], "ran s3 Write on=today done for=m3");
    EXPECT_EQ(b[6], "ran s4 Write on=today done for=m3");
    EXPECT_EQ(b[7], "ran s5 Write on=today done for=m3");
    EXPECT_EQ(b[8], "received m4 Poke root=m4");
    EXPECT_EQ(b[9], R"(rejected s6 {"noFlow":{"trigger":"Poke"}} for=m4)");
    EXPECT_EQ(notebook.calls, (std::vector<std::string>{"a", "b", "1", "2", "3"}));
}

TEST_F(DispatcherTest, TimesAreReadAtSendingAndAfterEachStep) {
    buildWriting();
    // Sending reads 12:00:00, the port call uses up 12:00:01, and the reading after the step gives
    // 12:00:02. Had the time been taken before the step ran, its line would show 12:00:01.
    notebook.then = [this](const std::string&) { clock.now(); };  // the port call takes a tick
    dispatcher->send(Poke{"a"});
    ASSERT_EQ(trace.lines().size(), 2u);
    EXPECT_NE(trace.lines()[0].find(R"("at":"2024-05-01T12:00:00.000Z")"), std::string::npos);
    EXPECT_NE(trace.lines()[1].find(R"("at":"2024-05-01T12:00:02.000Z")"), std::string::npos);
}

TEST_F(DispatcherTest, MissingTargetFailsThatStepOnlyAndIsReported) {
    // Unplugged sits between two good steps, so the third shows whether the plan carries on after
    // a failure.
    build([](const Poke&, const Snapshot&) { return Plan::run({Write{"1"}, Unplugged{}, Write{"3"}}); });
    ledger.setOrder({"x"});
    dispatcher->send(Poke{"a"});

    ASSERT_EQ(trace.lines().size(), 4u);
    // With no target registered there is no name to show, and the line gives core instead.
    EXPECT_EQ(trace.lines()[2],
              R"({"ran":{"id":"s2","at":"2024-05-01T12:00:02.000Z","step":"Unplugged","on":"core","data":{},)"
              R"("result":{"failed":{"_0":{"noTarget":{"step":"Unplugged"}}}},"for":"m1"}})");
    EXPECT_EQ(brief(trace.lines()[3]), "ran s3 Write on=today done for=m1");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], Problem::failed(StepFailure::noTarget("Unplugged")));
    EXPECT_EQ(notebook.calls, (std::vector<std::string>{"1", "3"}));
    // The failed step does not hold back the publish of the order set above.
    EXPECT_EQ(published.size(), 1u);
}

TEST_F(DispatcherTest, LedgerStepsRunFirstAndAreSavedOnce) {
    build([](const Poke& p, const Snapshot&) {
        if (p.text == "plain") return Plan::run({Write{"w"}});
        // The ledger steps stand second and fourth in the plan on purpose. They run ahead of both
        // Writes and take s2 and s3, while each kind keeps its own order.
        return Plan::run({Write{"w"}, SetOrder{{"a"}}, Write{"v"}, SetOrder{{"a", "b"}}});
    });
    dispatcher->send(Poke{"plain"});
    EXPECT_EQ(store.saves, 0);

    dispatcher->send(Poke{"mixed"});
    auto b = briefs();
    ASSERT_EQ(b.size(), 7u);
    EXPECT_EQ(b[3], "ran s2 SetOrder on=core done for=m2");
    EXPECT_EQ(b[4], "ran s3 SetOrder on=core done for=m2");
    EXPECT_EQ(b[5], "ran s4 Write on=today done for=m2");
    EXPECT_EQ(b[6], "ran s5 Write on=today done for=m2");
    // Two ledger steps in one plan cost a single save, and the plain plan before it cost none.
    EXPECT_EQ(store.saves, 1);
    ASSERT_EQ(published.size(), 1u);
    // The subscriber sees just the final order; the intermediate one holding a alone is not
    // published.
    EXPECT_EQ(published[0].order(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(DispatcherTest, TriggerSentFromAPortCallWaitsForThePlanAndItsPublish) {
    build([](const Poke& p, const Snapshot&) {
        if (p.text == "outer") return Plan::run({Write{"first"}, SetOrder{{"outer"}}, Write{"second"}});
        return Plan::run({Write{p.text}});
    });
    std::vector<std::string> events;
    // Reading the front requires a non-empty order, which holds because each order set in this
    // test has one entry.
    dispatcher->onSnapshot = [&](const Snapshot& s) { events.push_back("publish " + s.order().front()); };
    notebook.then = [&](const std::string& text) {
        events.push_back("note " + text);
        if (text == "first") dispatcher->send(Poke{"inner1"});
        if (text == "second") dispatcher->send(Poke{"inner2"});
        // Changes the ledger from inside the port call, so inner1 publishes although its plan has
        // no ledger step. After inner2 nothing differs, so the list ends with its note.
        if (text == "inner1") ledger.setOrder({"inner"});
    };
    dispatcher->send(Poke{"outer"});

    EXPECT_EQ(events, (std::vector<std::string>{"note first", "note second", "publish outer", "note inner1",
                                                "publish inner", "note inner2"}));
    auto b = briefs();
    ASSERT_EQ(b.size(), 8u);
    EXPECT_EQ(b[4], "received m2 Poke root=m2");
    EXPECT_EQ(b[6], "received m3 Poke root=m3");
}

// The last part of a plan sees what its first part did, within the same handling: before
// any trigger that the first part's steps sent.
TEST_F(DispatcherTest, PlansLastPartIsPlannedAgainstTheSnapshotItsStepsLeft) {
    std::vector<std::vector<std::string>> seenAfter;
    build([&](const Poke& p, const Snapshot& before) {
        if (p.text != "outer") return Plan::run({Write{p.text}});
        EXPECT_TRUE(before.order().empty());
        // The second argument is called once the first steps are done and returns more steps,
        // built from the snapshot it receives.
        return Plan::run({Write{"reload"}, SetOrder{{"a"}}}, [&](const Snapshot& after) {
            seenAfter.push_back(after.order());
            return std::vector<AnyStep>{Write{"review " + after.order().front()},
                                        SetOrder{{after.order().front(), "b"}}};
        });
    });
    std::vector<std::string> events;
    dispatcher->onSnapshot = [&](const Snapshot& s) { events.push_back("publish " + s.order().front()); };
    notebook.then = [&](const std::string& text) {
        events.push_back("note " + text);
        if (text == "reload") {
            // Overwrites the order a that SetOrder put in place just before, as ledger steps run
            // first. The last part must therefore see reloaded, not a.
            ledger.setOrder({"reloaded"});  // as a reload settles the ledger from the features
            dispatcher->send(Poke{"inner"});
        }
    };
    dispatcher->send(Poke{"outer"});

    EXPECT_EQ(seenAfter, (std::vector<std::vector<std::string>>{{"reloaded"}}));
    // There is a publish after each part. Both show reloaded because the event holds just the
    // first entry; the second snapshot adds b behind it.
    EXPECT_EQ(events, (std::vector<std::string>{"note reload", "publish reloaded", "note review reloaded",
                                                "publish reloaded", "note inner"}));
    EXPECT_EQ(ledger.order(), (std::vector<std::string>{"reloaded", "b"}));
    // Within each part the ledger step again goes first, and s numbers run on from one part to the
    // next. The inner trigger waits until both are finished.
    auto b = briefs();
    ASSERT_EQ(b.size(), 7u);
    EXPECT_EQ(b[1], "ran s1 SetOrder on=core done for=m1");
    EXPECT_EQ(b[2], "ran s2 Write on=today done for=m1");
    EXPECT_EQ(b[3], "ran s3 SetOrder on=core done for=m1");
    EXPECT_EQ(b[4], "ran s4 Write on=today done for=m1");
    EXPECT_EQ(b[5], "received m2 Poke root=m2");
    // One save for each part, since each has its own ledger step.
    EXPECT_EQ(store.saves, 2);
}

TEST_F(DispatcherTest, CallbacksMaySendToo) {
    build([](const Poke& p, const Snapshot&) {
        if (p.text == "bad") return Plan::rejected(Rejection::noFlow("Poke"));
        return Plan::run({Write{p.text}});
    });
    int problemsSeen = 0;
    dispatcher->onProblem = [&](const Problem&) {
        // Sends on the first problem only, so a follow-up that was itself refused could not set
        // off an endless chain.
        if (++problemsSeen == 1) dispatcher->send(Poke{"after problem"});
    };
    dispatcher->send(Poke{"bad"});
    EXPECT_EQ(notebook.calls, std::vector<std::string>{"after problem"});
}

TEST_F(DispatcherTest, CauseGivesTheRootOfThatRun) {
    buildWriting();
    dispatcher->send(Poke{"a"});               // m1, s1
    dispatcher->send(Poke{"b"}, TraceID(1));   // m2, root m1; s2
    dispatcher->send(Poke{"c"}, TraceID(2));   // m3, root m1 through s2
    dispatcher->send(Poke{"d"}, TraceID(99));  // never recorded
    auto b = briefs();
    // The cause names a step, and the root is the root of the trigger that step ran for. So s2
    // leads to m2 and from there to m1, not to m2 itself.
    EXPECT_EQ(b[2], "received m2 Poke cause=s1 root=m1");
    EXPECT_EQ(b[4], "received m3 Poke cause=s2 root=m1");
    // An unknown cause is still written to the line as given, but the trigger becomes its own
    // root.
    EXPECT_EQ(b[6], "received m4 Poke cause=s99 root=m4");
}

TEST_F(DispatcherTest, CauseStillRunningHasNoRootYet) {
    buildWriting();
    notebook.then = [&](const std::string& text) {
        // This runs inside s1, before that run has been recorded, so looking it up finds nothing.
        if (text == "a") dispatcher->send(Poke{"b"}, TraceID(1));  // s1 is the run under way
    };
    dispatcher->send(Poke{"a"});
    // The receipt is traced after the line for s1, yet the root is still m2. The root is thus
    // settled at sending and not looked up again when the trigger's turn comes.
    EXPECT_EQ(briefs()[2], "received m2 Poke cause=s1 root=m2");
}

TEST_F(DispatcherTest, RootTableKeepsTheLastThousandRuns) {
    // One run more than the table holds, so exactly s1 falls out and s2 becomes the oldest entry.
    std::vector<AnyStep> many(1001, Write{"x"});
    // The other triggers plan nothing, so they add no runs and cannot push further entries out
    // between the checks.
    build(
        [&](const Poke& p, const Snapshot&) { return p.text == "many" ? Plan::run(many) : Plan::nothing(); });
    dispatcher->send(Poke{"many"});              // m1, s1 ... s1001
    dispatcher->send(Poke{"late"}, TraceID(1));  // trimmed
    dispatcher->send(Poke{"kept"}, TraceID(2));  // the oldest still held
    dispatcher->send(Poke{"last"}, TraceID(1001));
    auto b = briefs();
    // One receipt and 1001 runs, then three receipts, which puts the first of those at index 1002.
    ASSERT_EQ(b.size(), 1005u);
    EXPECT_EQ(b[1002], "received m2 Poke cause=s1 root=m2");
    EXPECT_EQ(b[1003], "received m3 Poke cause=s2 root=m1");
    EXPECT_EQ(b[1004], "received m4 Poke cause=s1001 root=m1");
}

TEST_F(DispatcherTest, LaterRegistrationReplacesTheTargetAndItsName) {
    buildWriting();
    dispatcher->send(Poke{"a"});
    RecordingNotebook other;
    // Registered under the same target type, so it takes the earlier notebook's place instead of
    // joining it. The trace name changes with it.
    dispatcher->registerTarget<testing::Notebook>(other, SubsystemName::companion);
    dispatcher->send(Poke{"b"});
    EXPECT_EQ(notebook.calls, std::vector<std::string>{"a"});
    EXPECT_EQ(other.calls, std::vector<std::string>{"b"});
    EXPECT_EQ(briefs()[3], "ran s2 Write on=companion done for=m2");
}

TEST_F(DispatcherTest, SharedTargetIsKeptAlive) {
    buildWriting();
    auto owned = std::make_shared<RecordingNotebook>();
    std::weak_ptr<RecordingNotebook> watch = owned;
    dispatcher->registerTarget<testing::Notebook>(owned, SubsystemName::runtime);
    // Drops the test's own reference, so from here on the object lives only if the dispatcher
    // shares ownership. The weak pointer observes this without keeping it alive.
    owned.reset();
    dispatcher->send(Poke{"a"});
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(watch.lock()->calls, std::vector<std::string>{"a"});
}

// How many lines of the captured standard error mention `what`.
int linesMentioning(const std::string& captured, const std::string& what) {
    int n = 0;
    std::size_t from = 0;
    while ((from = captured.find(what, from)) != std::string::npos) {
        ++n;
        // Continues behind the whole match, so matches do not overlap. The text searched for must
        // not be empty, or the position would stay where it is.
        from += what.size();
    }
    return n;
}

TEST_F(DispatcherTest, AThrowingFlowDropsOnlyItsEnvelopeAndTheQueueDrains) {
    build([](const Poke& p, const Snapshot&) {
        if (p.text == "boom") throw std::runtime_error("flow bug");
        // Makes each text the new order, so each handled trigger changes the ledger and publishes.
        return Plan::run({Write{p.text}, SetOrder{{p.text}}});
    });
    bool queued = false;
    dispatcher->onSnapshot = [&](const Snapshot&) {
        // Without this guard, each of the triggers queued below would publish and queue three
        // more, and the queue would not drain.
        if (queued) return;
        queued = true;  // a scan's verdicts: three triggers waiting behind the current one
        dispatcher->send(Poke{"gone"});
        dispatcher->send(Poke{"boom"});
        dispatcher->send(Poke{"scanned"});
    };
    ::testing::internal::CaptureStderr();
    // The exception is thrown while the queue is being drained inside this call, so this is where
    // it would surface. It is looked for on standard error instead.
    EXPECT_NO_THROW(dispatcher->send(Poke{"scan"}));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(notebook.calls, (std::vector<std::string>{"scan", "gone", "scanned"}));
    EXPECT_EQ(linesMentioning(err, "flow bug"), 1) << err;
    EXPECT_TRUE(problems.empty()) << "an exception is no problem case";

    // A dispatcher left marked as busy would just queue this trigger and not run it.
    dispatcher->send(Poke{"after"});
    EXPECT_EQ(notebook.calls.back(), "after") << "the dispatcher is idle again, not stuck running";
}

TEST_F(DispatcherTest, ThrowingHandlersNeitherEscapeNorStopThePlan) {
    build([](const Poke& p, const Snapshot&) {
        // The failing step stands between two Writes, so the second Write shows that a throwing
        // problem handler does not cut the plan short.
        return Plan::run({Write{p.text}, Unplugged{}, Write{p.text + " again"}, SetOrder{{p.text}}});
    });
    int reported = 0;
    dispatcher->onProblem = [&](const Problem&) {
        ++reported;
        throw std::runtime_error("alert bug");
    };
    dispatcher->onSnapshot = [&](const Snapshot&) { throw std::runtime_error("view bug"); };
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(dispatcher->send(Poke{"a"}));
    Ledger other;
    other.setHistory({"h"});
    // Replacing the ledger publishes outside any trigger, so this second route to the handler must
    // contain its exception as well. With the publish after the plan, that makes two mentions of
    // view bug.
    EXPECT_NO_THROW(dispatcher->replace(other));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(notebook.calls, (std::vector<std::string>{"a", "a again"}));
    EXPECT_EQ(reported, 1) << "the handler's own exception is not reported back to it";
    EXPECT_EQ(linesMentioning(err, "alert bug"), 1) << err;
    EXPECT_EQ(linesMentioning(err, "view bug"), 2) << err;
}

TEST_F(DispatcherTest, ReplacePublishesAtOnceOnlyOnChange) {
    buildWriting();
    Ledger projection;
    projection.setHistory({"h"});
    // Publishes before returning, with no trigger sent; the trace stays empty for the same reason.
    dispatcher->replace(projection);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(dispatcher->snapshot().history(), std::vector<std::string>{"h"});

    // A separately built ledger with equal content, so the comparison has to go by value and not
    // by identity.
    Ledger same;
    same.setHistory({"h"});
    dispatcher->replace(same);
    EXPECT_EQ(published.size(), 1u);
    EXPECT_TRUE(trace.lines().empty());
}

TEST_F(DispatcherTest, FlowsPlanAgainstTheLastPublishedSnapshot) {
    std::vector<std::vector<std::string>> seen;
    build([&](const Poke&, const Snapshot& s) {
        seen.push_back(s.order());
        return Plan::run({});
    });
    // Set before the first send but not yet published, so the first flow still sees an empty order
    // and the second sees before.
    ledger.setOrder({"before"});
    Dispatcher* d = dispatcher.get();
    d->send(Poke{"a"});  // plans against the first snapshot, then publishes "before"
    d->send(Poke{"b"});
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{}, {"before"}}));
}

}  // namespace
}  // namespace brindlecove
