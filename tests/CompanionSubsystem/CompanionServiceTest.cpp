/*
 * Drives the service that reads finished turns, asks a model about one at a time and publishes a
 * notice when the model has something to say. A review queues turns, the worker queue finds the
 * transcript and asks, and the end of the question lands on the main queue, where the notice, the
 * problem and the next question are handled. Most tests use hand-run queues and models that hold
 * their answers, so a test can stop between any two of these steps. The last test runs a real
 * worker thread to check the hand-over to the main queue.
 */
#include "CompanionSubsystem/CompanionService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/ManualExecutor.h"
#include "PlatformAdapter/WorkerQueue.h"
#include "support/CompanionTempFolder.h"
#include "support/ModelFakes.h"

namespace brindlecove {
namespace {

using testing::HeldModel;
using testing::ReplyingModel;
using testing::speaking;

// Time stands still until a test assigns it, so logged durations are exact. A test that leaves it
// alone logs 0.0s.
class SetClock final : public Clock {
public:
    double now() const override { return value; }
    double value = 0;
};

// Every located session shares this one transcript, so the questions differ by title and not by
// the turn inside them.
const std::string kTranscript = std::string(BC_FIXTURES) + "/turn-claude-tools/transcript.jsonl";

TurnToRead turn(const std::string& session, double since, const std::string& title = "") {
    return TurnToRead{session, Agent::claude, title.empty() ? "Title " + session : title, since};
}

struct CompanionTest : ::testing::Test {
    testing::CompanionTempFolder folder;
    UserDefaults defaults{folder.path(), "app.brindlecoveapp"};
    ManualExecutor main;
    ManualExecutor worker;
    SetClock clock;
    std::shared_ptr<HeldModel> local = std::make_shared<HeldModel>();
    std::shared_ptr<HeldModel> haiku = std::make_shared<HeldModel>();
    std::mutex logLock;
    std::vector<std::string> logged;
    std::vector<std::string> located;
    // Declared after the queues, clock, models and log lists, so it is destroyed before them. Its
    // callbacks capture the fixture and write to those lists.
    std::unique_ptr<CompanionService> service;
    int announced = 0;

    std::unique_ptr<CompanionService> make(CompanionService::Models models) {
        auto made = std::make_unique<CompanionService>(
            std::move(models),
            [this](const std::string& session, Agent) -> std::optional<std::string> {
                located.push_back(session);
                // The session named "lost" stands for one whose transcript cannot be located.
                if (session == "lost") return std::nullopt;
                return kTranscript;
            },
            defaults, CompanionService::Queues{main, worker, &clock},
            [this](const std::string& line) {
                std::lock_guard<std::mutex> guard(logLock);
                logged.push_back(line);
            });
        made->willChange.connect([this] { ++announced; });
        return made;
    }

    void start(CompanionMode mode = CompanionMode::local) {
        // The mode must be stored before the service is made, because the service reads it while
        // being constructed.
        defaults.setString("companionMode", std::string(companionMode::rawValue(mode)));
        service = make({{CompanionMode::local, local}, {CompanionMode::haiku, haiku}});
    }

    // Runs both queues until neither has work.
    void settle() {
        // Each pass runs both queues, since work on one may post to the other. The loop ends after
        // a pass in which neither had anything to run, so the order within a pass does not matter.
        while (worker.runPending() + main.runPending() > 0) {
        }
    }

    // Answers the oldest open question with a speaking line and lets it land.
    void speak(HeldModel& model, const std::string& line) {
        // A failed ASSERT leaves this helper, not the calling test, so the test's later checks
        // still run.
        ASSERT_TRUE(model.answer(speaking(line)));
        settle();
    }

    // Reviews a and b and lets both speak.
    void noticeBoth(const std::vector<TurnToRead>& list) {
        // Needs local mode and a list of exactly two turns that have not been asked about. The
        // second answer can be given because settling the first one sends the next question.
        service->review(list);
        settle();
        speak(*local, "A is ready.");
        speak(*local, "B is ready.");
    }

    std::vector<std::string> noticeSessions() const {
        std::vector<std::string> out;
        for (const auto& [session, notice] : service->notices()) out.push_back(session);
        return out;
    }
};

// --- Mode ----------------------------------------------------------------

TEST_F(CompanionTest, Construction_ReadsOnlyExactRawValuesAsAMode) {
    struct Case {
        Json stored;
        CompanionMode expected;
    };
    // Matching is by exact text and type. "Local" with a capital, a number, a boolean and null all
    // read as off, so an unknown setting never turns the reading on.
    const Case cases[] = {
        {"local", CompanionMode::local}, {"haiku", CompanionMode::haiku}, {"off", CompanionMode::off},
        {"Local", CompanionMode::off},   {"ollama", CompanionMode::off},  {"", CompanionMode::off},
        {1, CompanionMode::off},         {true, CompanionMode::off},      {nullptr, CompanionMode::off},
    };
    for (const auto& c : cases) {
        defaults.set("companionMode", c.stored);
        EXPECT_EQ(make({})->mode(), c.expected) << c.stored.dump();
    }
    defaults.remove("companionMode");
    EXPECT_EQ(make({})->mode(), CompanionMode::off);
    EXPECT_EQ(main.pendingCount() + worker.pendingCount(), 0u);  // nothing asked at construction
}

TEST_F(CompanionTest, ModeWords_AreTheMenusOwn) {
    EXPECT_EQ(companionMode::all.size(), 3u);
    EXPECT_EQ(companionMode::label(CompanionMode::local), "Local");
    EXPECT_EQ(companionMode::note(CompanionMode::off), "Reads nothing.");
    EXPECT_EQ(companionMode::note(CompanionMode::haiku), "Finished turns go to Anthropic, Codex ones too.");
    EXPECT_FALSE(companionMode::fromRaw("HAIKU"));
}

TEST_F(CompanionTest, SetMode_StoresTheRawValueAndAnnouncesEvenWhenUnchanged) {
    start(CompanionMode::off);
    // Making the service may have announced something already, so the count starts afresh before
    // the call under test.
    announced = 0;
    service->setMode(CompanionMode::off);
    EXPECT_GT(announced, 0);
    service->setMode(CompanionMode::haiku);
    EXPECT_EQ(service->mode(), CompanionMode::haiku);
    EXPECT_EQ(defaults.string("companionMode"), "haiku");
    // A second service made from the same defaults proves that the value was stored and not just
    // held in memory.
    EXPECT_EQ(make({})->mode(), CompanionMode::haiku);
    EXPECT_EQ(local->asked() + haiku->asked(), 0u);  // turning on asks nothing by itself
}

// --- Queue ---------------------------------------------------------------

TEST_F(CompanionTest, Review_AsksOneTurnAtATimeInListOrder) {
    start();
    service->review({turn("a", 1), turn("b", 2), turn("c", 3)});
    settle();
    ASSERT_EQ(local->asked(), 1u);
    EXPECT_TRUE(service->busy());
    // The turn being asked about has left the queue, so three reviewed turns leave two waiting.
    EXPECT_EQ(service->queued().size(), 2u);
    EXPECT_NE(local->question(0).user.find("Title a"), std::string::npos);
    EXPECT_NE(local->question(0).user.find("Please fix the redirect"), std::string::npos);

    speak(*local, "The fix is ready to try.");
    ASSERT_EQ(local->asked(), 2u);
    EXPECT_NE(local->question(1).user.find("Title b"), std::string::npos);
    speak(*local, "Tests pass.");
    speak(*local, "Ready.");
    EXPECT_FALSE(service->busy());
    // Each transcript is located once, when its turn comes up, in list order.
    EXPECT_EQ(located, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(service->notices().at("a"), (Notice{"a", "Title a", "The fix is ready to try.", 1}));
    EXPECT_EQ(noticeSessions(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(CompanionTest, Review_SameListTwice_AsksNothingMoreAndAnnouncesNothing) {
    start();
    std::vector<TurnToRead> list{turn("a", 1), turn("b", 2)};
    noticeBoth(list);

    announced = 0;
    // A turn is known by its session and its since value. Both were already asked about, so this
    // review must change nothing, not even by an announcement.
    service->review(list);
    settle();
    EXPECT_EQ(local->asked(), 2u);
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(service->notices().size(), 2u);
}

TEST_F(CompanionTest, Review_WhileOff_QueuesNothingAndAsksNothing) {
    start(CompanionMode::off);
    service->review({turn("a", 1), turn("b", 2)});
    settle();
    EXPECT_EQ(local->asked() + haiku->asked(), 0u);
    EXPECT_TRUE(service->queued().empty());
    EXPECT_FALSE(service->busy());
    EXPECT_TRUE(logged.empty());
}

TEST_F(CompanionTest, Notices_LiveWhileTheirTurnIsListed) {
    start();
    noticeBoth({turn("a", 1), turn("b", 2)});

    service->review({turn("a", 1), turn("b", 2), turn("c", 3)});  // same a and b: both stay
    EXPECT_EQ(noticeSessions(), (std::vector<std::string>{"a", "b"}));

    announced = 0;
    // A notice belongs to one turn, not to a session. The new since value of 5 ends a's notice
    // from turn 1, and b's goes because b has left the list.
    service->review({turn("a", 5), turn("c", 3)});  // a finished again, b was read
    EXPECT_EQ(announced, 1);                        // one change for both removals
    EXPECT_TRUE(service->notices().empty());
}

TEST_F(CompanionTest, NewerTurnBeforeTheAnswer_OldAnswerPublishesNothing) {
    start();
    service->review({turn("a", 1)});
    settle();
    ASSERT_EQ(local->asked(), 1u);

    service->review({turn("a", 2), turn("b", 3)});  // a has a newer turn now
    // The question about a's first turn is still open, yet a is queued again because its since
    // value is new. The open question itself is not counted here.
    EXPECT_EQ(service->queued().size(), 2u);
    speak(*local, "Stale news.");
    EXPECT_TRUE(service->notices().empty());

    ASSERT_EQ(local->asked(), 2u);  // the newer turn goes next, in list order
    speak(*local, "Fresh news.");
    ASSERT_EQ(service->notices().count("a"), 1u);
    EXPECT_EQ(service->notices().at("a").since, 2);
    EXPECT_EQ(service->notices().at("a").line, "Fresh news.");
}

// A question cannot be called back once asked. Its end must still clear busy, log its line and set
// the problem, even though the mode is off by then.
TEST_F(CompanionTest, SetModeOff_EmptiesEverythingButLetsTheQuestionInFlightEnd) {
    start();
    service->review({turn("a", 1), turn("b", 2)});
    settle();
    speak(*local, "A is ready.");  // b now in flight
    ASSERT_TRUE(service->busy());

    service->setMode(CompanionMode::off);
    EXPECT_TRUE(service->notices().empty());
    EXPECT_TRUE(service->queued().empty());
    EXPECT_TRUE(service->busy());  // untouched
    EXPECT_FALSE(service->problem());

    ASSERT_TRUE(local->answer(std::nullopt, "Ollama is not running."));
    settle();
    EXPECT_FALSE(service->busy());
    EXPECT_EQ(service->problem(), "Ollama is not running.");
    EXPECT_TRUE(service->notices().empty());
    EXPECT_EQ(logged.back(), "Title b \u00B7 0.0s \u00B7 Ollama is not running.");
}

TEST_F(CompanionTest, SetModeOnAgain_ReviewQueuesEveryListedTurnAgain) {
    start();
    std::vector<TurnToRead> list{turn("a", 1), turn("b", 2)};
    noticeBoth(list);

    // Turning off also forgets which turns were asked about. Without that, the same list would be
    // taken as done and haiku would never be asked.
    service->setMode(CompanionMode::off);
    service->setMode(CompanionMode::haiku);
    settle();
    // Turning on queues nothing by itself; the turns come back with the next review.
    EXPECT_EQ(haiku->asked(), 0u);

    service->review(list);
    settle();
    ASSERT_EQ(haiku->asked(), 1u);
    EXPECT_NE(haiku->question(0).user.find("Title a"), std::string::npos);
    speak(*haiku, "Again A.");
    EXPECT_NE(haiku->question(1).user.find("Title b"), std::string::npos);
    EXPECT_EQ(local->asked(), 2u);
}

TEST_F(CompanionTest, SwitchingModelsMidQuestion_NoticeStillPublishedNextGoesToNewModel) {
    start();
    service->review({turn("a", 1), turn("b", 2)});
    settle();
    // The mode is looked up when a question is sent. The open question about a stays with local,
    // and the next one goes to haiku.
    service->setMode(CompanionMode::haiku);
    service->review({turn("a", 1), turn("b", 2)});  // the engine reviews again
    speak(*local, "A is ready.");
    EXPECT_EQ(service->notices().count("a"), 1u);
    EXPECT_EQ(haiku->asked(), 1u);
}

// A mode without a model must neither drop turns nor mark the service busy. The turns wait until a
// mode that has a model is set and a review comes in.
TEST_F(CompanionTest, NoModelForTheMode_TurnsStayQueued) {
    defaults.setString("companionMode", "haiku");
    service = make({{CompanionMode::local, local}});
    service->review({turn("a", 1), turn("b", 2)});
    settle();
    EXPECT_EQ(local->asked(), 0u);
    EXPECT_EQ(service->queued().size(), 2u);
    EXPECT_FALSE(service->busy());

    service->setMode(CompanionMode::local);
    service->review({turn("a", 1), turn("b", 2)});
    settle();
    EXPECT_EQ(local->asked(), 1u);
}

// --- Outcomes: problem and log lines -------------------------------------

TEST_F(CompanionTest, Outcomes_AreLoggedWithTheHeadAndSetTheProblem) {
    struct Case {
        std::optional<std::string> answer;
        std::optional<std::string> problem;
        std::string tail;
        bool notice;
    };
    // The cases cover a spoken line, which is trimmed, a model failure, and the answers that count
    // as silence: a plain no, text without JSON, a blank line and no answer at all.
    const Case cases[] = {
        {speaking("  Tests pass, ready to merge.  "), std::nullopt, "SPEAKS: Tests pass, ready to merge.",
         true},
        {std::nullopt, "claude exited with status 1.", "claude exited with status 1.", false},
        {R"({"speak": false})", std::nullopt, "silent", false},
        {"Sure! Here is my answer.", std::nullopt, "silent", false},
        {R"({"speak": true, "line": "   "})", std::nullopt, "silent", false},
        {std::nullopt, std::nullopt, "silent", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        // A new service for each case forgets s1, so the same turn can be asked about again.
        start();
        logged.clear();
        service->review({turn("s1", 10, "Fix login")});
        // Set before settling, because the question is sent and its time taken while the queues
        // run. The answer at 1002.34 then gives 2.34 seconds, logged as 2.3s.
        clock.value = 1000;
        settle();
        clock.value = 1002.34;
        ASSERT_TRUE(local->answer(c.answer, c.problem));
        settle();
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0], "Fix login \u00B7 2.3s \u00B7 " + c.tail);
        EXPECT_EQ(service->problem(), c.problem);
        EXPECT_EQ(service->notices().count("s1"), c.notice ? 1u : 0u);
    }
}

// A failed turn counts as handled, so the queue moves on to b by itself. The silent answer for b
// is still a success and clears the problem.
TEST_F(CompanionTest, ProblemIsClearedByTheNextQuestionThatEnds) {
    start();
    service->review({turn("a", 1), turn("b", 2)});
    settle();
    local->answer(std::nullopt, "Ollama is not running.");
    settle();
    EXPECT_EQ(service->problem(), "Ollama is not running.");
    ASSERT_TRUE(local->answer(R"({"speak": false})"));
    settle();
    EXPECT_FALSE(service->problem());
    EXPECT_EQ(local->asked(), 2u);  // the failed turn is not asked again
}

TEST_F(CompanionTest, NoTranscript_LogsNoTurnClearsProblemAndMovesOn) {
    start();
    service->review({turn("a", 1), turn("lost", 2, "Lost one"), turn("c", 3)});
    settle();
    local->answer(std::nullopt, "Ollama is not running.");
    settle();
    ASSERT_EQ(local->asked(), 2u);  // "lost" skipped straight to c
    EXPECT_FALSE(service->problem());
    // Entry 0 is a's failure. This line has no duration because no question was sent.
    EXPECT_EQ(logged.at(1), "Lost one \u00B7 no turn found in its transcript");
    EXPECT_NE(local->question(1).user.find("Title c"), std::string::npos);
}

// The locator names a path, but no file is there. The outcome must equal that of a session with no
// path: one log line, no question, not busy.
TEST_F(CompanionTest, UnreadableTranscript_CountsAsNoTurn) {
    auto model = std::make_shared<HeldModel>();
    defaults.setString("companionMode", "local");
    CompanionService lone(
        {{CompanionMode::local, model}},
        [this](const std::string&, Agent) { return folder.file("missing.jsonl"); }, defaults,
        {main, worker, &clock}, [this](const std::string& line) { logged.push_back(line); });
    lone.review({turn("a", 1, "Gone file")});
    settle();
    EXPECT_EQ(model->asked(), 0u);
    EXPECT_EQ(logged, (std::vector<std::string>{"Gone file \u00B7 no turn found in its transcript"}));
    EXPECT_FALSE(lone.busy());
}

TEST_F(CompanionTest, AnswerAfterTheServiceIsGone_IsDropped) {
    start();
    service->review({turn("a", 1)});
    settle();
    // The question is still open when the service goes away. The answer must then reach neither
    // its notices nor its queue, while the log callback still works because it belongs to the
    // fixture.
    service.reset();
    ASSERT_TRUE(local->answer(speaking("Too late.")));
    settle();                      // the main-queue end finds no service
    EXPECT_EQ(logged.size(), 1u);  // the worker still logged it
}

TEST_F(CompanionTest, LogLine_SecondsUseAPointAndOneDecimal) {
    EXPECT_EQ(CompanionService::answeredLine("T", 2.34, std::nullopt, std::nullopt),
              "T \u00B7 2.3s \u00B7 silent");
    // The double nearest to 0.05 lies slightly above it, so one decimal rounds up to 0.1.
    EXPECT_EQ(CompanionService::answeredLine("T", 0.05, "Go", std::nullopt),
              "T \u00B7 0.1s \u00B7 SPEAKS: Go");
    // When both a line and a problem are given, the problem is logged. 61.96 rounds up to 62.0,
    // and seconds are not turned into minutes.
    EXPECT_EQ(CompanionService::answeredLine("T", 61.96, "x", "P"), "T \u00B7 62.0s \u00B7 P");
}

// --- Real threads ------------------------------------------------------------

TEST(CompanionThreads, WorkerOnItsOwnThreadPostsBackToMain) {
    testing::CompanionTempFolder folder;
    UserDefaults defaults{folder.path(), "app.brindlecoveapp"};
    defaults.setString("companionMode", "local");
    ManualExecutor main;
    auto model = std::make_shared<ReplyingModel>(ModelReply{speaking("Ready."), std::nullopt});
    std::mutex lock;
    std::vector<std::string> logged;
    {
        // Declared before the service so that it outlives it. Both are gone at the end of this
        // scope, before the totals are read.
        SerialQueue worker;
        CompanionService service(
            {{CompanionMode::local, model}},
            [](const std::string&, Agent) -> std::optional<std::string> { return kTranscript; }, defaults,
            {main, worker},
            [&](const std::string& line) {
                std::lock_guard<std::mutex> guard(lock);
                logged.push_back(line);
            });
        service.review({turn("a", 1), turn("b", 2)});
        // A quick worker may post the second answer while the first is being handled,
        // so one runPending can take both: wait until the queue of turns is done.
        while (service.busy() || !service.queued().empty() || service.notices().size() < 2) {
            // The time limit turns a lost hand-over into a failure instead of a test that hangs.
            ASSERT_TRUE(main.waitForPending(std::chrono::seconds(10)));
            main.runPending();
        }
        EXPECT_EQ(service.notices().size(), 2u);
        EXPECT_FALSE(service.busy());
    }
    EXPECT_EQ(model->users().size(), 2u);
    EXPECT_EQ(logged.size(), 2u);
}

}  // namespace
}  // namespace brindlecove
