/*
 * Checks a sideways swipe in two separate halves. The first feeds scroll events to a catcher and
 * compares its verdict on each event and the began, moved and ended calls it makes. The second
 * makes those three calls on a row by hand and looks at its offset, its open state and the id held
 * in a shared Navigation. Row timers and the slide run on a ManualExecutor, so nothing delayed
 * happens until a test advances the clock.
 */
#include "ScreensModel/Swipe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ManualExecutor.h"
#include "ScreensModel/Navigation.h"

namespace brindlecove {
namespace {

using Phase = ScrollEvent::Phase;
using Verdict = SwipeCatcher::Verdict;

// ---- the catcher's decision -------------------------------------------------

ScrollEvent at(Phase phase, double dx, double dy, bool overRow = true) {
    ScrollEvent e;
    e.phase = phase;
    e.dx = dx;
    e.dy = dy;
    e.overRow = overRow;
    return e;
}

ScrollEvent momentum(double dx) {
    // Momentum carries no phase, just like a plain wheel event, so the flag is what tells the two
    // apart.
    ScrollEvent e = at(Phase::none, dx, 0);
    e.momentum = true;
    return e;
}

// Feeds a gesture to a catcher and writes down what it called and decided.
struct CatcherLog {
    SwipeCatcher catcher;
    std::vector<std::string> calls;
    std::vector<Verdict> verdicts;

    CatcherLog() {
        // The callbacks capture this, so a log must stay where it was built; a copy would go on
        // writing to the old object.
        catcher.began = [this] { calls.push_back("began"); };
        catcher.moved = [this](double d) { calls.push_back("moved " + std::to_string(static_cast<int>(d))); };
        catcher.ended = [this] { calls.push_back("ended"); };
    }
    void feed(const std::vector<ScrollEvent>& events) {
        // One verdict per event keeps the two lists in step. Calls do not line up that way: one
        // event can cause two calls or none.
        for (const auto& e : events) verdicts.push_back(catcher.decide(e));
    }
};

struct GestureCase {
    const char* name;
    std::vector<ScrollEvent> events;
    std::vector<Verdict> verdicts;
    std::vector<std::string> calls;
};

TEST(SwipeCatcherTest, Gestures) {
    const auto P = Verdict::pass;
    const auto C = Verdict::consume;
    // In the first case -3 leaves the gesture undecided. The next -2 brings the gathered distance
    // to 5 and locks it, but only that event's own 2 is reported, not the 5. The sign turns
    // because these events are not inverted. The event that ends a locked gesture still reports
    // its own delta first, hence "moved 0" before "ended".
    const std::vector<GestureCase> cases = {
        {"sideways locks at 4 points; the gathered distance is not applied",
         {at(Phase::began, 0, 0), at(Phase::changed, -3, 0), at(Phase::changed, -2, 0),
          at(Phase::changed, -10, 0), at(Phase::ended, 0, 0)},
         {P, P, C, C, C},
         {"began", "moved 2", "moved 10", "moved 0", "ended"}},
        {"vertical scroll over a row is the list's",
         {at(Phase::began, 0, 0), at(Phase::changed, 1, 5), at(Phase::changed, -20, 0),
          at(Phase::ended, 0, 0)},
         {P, P, P, P},
         {}},
        {"a tie at the lock counts as vertical",
         {at(Phase::began, 0, 0), at(Phase::changed, 4, 4), at(Phase::changed, -30, 0)},
         {P, P, P},
         {}},
        {"a gesture that starts elsewhere is left alone",
         {at(Phase::began, 0, 0, false), at(Phase::changed, -30, 0, true), at(Phase::ended, 0, 0)},
         {P, P, P},
         {}},
        {"an undecided gesture calls neither began nor ended",
         {at(Phase::mayBegin, 0, 0), at(Phase::changed, -1, 1), at(Phase::ended, 0, 0)},
         {P, P, P},
         {}},
        {"the momentum after a swipe is swallowed",
         {at(Phase::began, 0, 0), at(Phase::changed, -8, 0), at(Phase::ended, 0, 0), momentum(-5),
          momentum(-2)},
         {P, C, C, C, C},
         {"began", "moved 8", "moved 0", "ended"}},
        {"the momentum after a scroll goes on; a wheel without phases too",
         {at(Phase::began, 0, 0), at(Phase::changed, 0, 8), at(Phase::ended, 0, 0), momentum(0),
          at(Phase::none, -9, 0)},
         {P, P, P, P, P},
         {}},
        {"a cancelled swipe ends it",
         {at(Phase::began, 0, 0), at(Phase::changed, -6, 0), at(Phase::cancelled, 0, 0)},
         {P, C, C},
         {"began", "moved 6", "moved 0", "ended"}},
        {"a new gesture decides afresh",
         {at(Phase::began, 0, 0), at(Phase::changed, 0, 8), at(Phase::began, 0, 0),
          at(Phase::changed, -8, 0)},
         {P, P, P, C},
         {"began", "moved 8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new catcher for each case, so no lock or swallowed momentum carries over from the case
        // before.
        CatcherLog log;
        log.feed(c.events);
        EXPECT_EQ(log.verdicts, c.verdicts);
        EXPECT_EQ(log.calls, c.calls);
    }
}

TEST(SwipeCatcherTest, NaturalScrolling_MovesWithTheDeltaAsIs) {
    CatcherLog log;
    ScrollEvent e = at(Phase::changed, -6, 0);
    // An inverted event keeps its sign: -6 arrives as "moved -6", where the table's cancelled
    // swipe turns the same delta into "moved 6".
    e.inverted = true;
    log.feed({at(Phase::began, 0, 0), e});
    EXPECT_EQ(log.calls, (std::vector<std::string>{"began", "moved -6"}));
}

TEST(SwipeCatcherTest, AnotherWindowsEvent_IsPassedUntouched) {
    CatcherLog log;
    log.feed({at(Phase::began, 0, 0), at(Phase::changed, -8, 0)});
    // This is a began away from any row. Taken as the catcher's own it would start a new gesture
    // and drop the lock, and the change that follows would be passed instead of consumed.
    ScrollEvent other = at(Phase::began, 0, 0, false);
    other.sameWindow = false;
    EXPECT_EQ(log.catcher.decide(other), Verdict::pass);
    // The locked gesture of its own window goes on.
    EXPECT_EQ(log.catcher.decide(at(Phase::changed, -1, 0)), Verdict::consume);
}

// ---- the row's swipe state ---------------------------------------------------

TEST(SwipeRulesTest, OffsetsFollowTheTextScale) {
    // The open offset is -104 times the scale, so 1.5 gives -156. The pull limit lies 1.3 times as
    // far out: -156 * 1.3 = -202.8.
    EXPECT_DOUBLE_EQ(SwipeRules::openOffset(1), -104);
    EXPECT_DOUBLE_EQ(SwipeRules::openOffset(1.5), -156);
    EXPECT_NEAR(SwipeRules::pullLimit(1.5), -202.8, 1e-9);
    // -200 - 10 would be -210, past the limit of -202.8, so the pull stops at the limit.
    EXPECT_DOUBLE_EQ(SwipeRules::pulled(-200, -10, 1.5), SwipeRules::pullLimit(1.5));
    EXPECT_DOUBLE_EQ(SwipeRules::pulled(-5, 20, 1), 0);  // never right of rest
    // The threshold of 40 points is inclusive and takes no text scale.
    EXPECT_FALSE(SwipeRules::staysOpen(-39.9));
    EXPECT_TRUE(SwipeRules::staysOpen(-40));
}

// Owns what a row is built on. The callbacks given to a row capture this rig, so the rig must be
// declared before its rows, to be destroyed after them, and must not move.
struct SwipeRig {
    ManualExecutor main;
    ExecutorScheduler scheduler{main};
    Navigation nav;
    double k = 1;
    std::vector<std::string> slid;
    std::vector<std::string> ejected;

    std::unique_ptr<SwipeToIncinerate> row(const std::string& id) {
        return std::make_unique<SwipeToIncinerate>(
            id, nav, scheduler, [this] { return k; },
            [this](const std::string& s, std::function<void()> then) {
                slid.push_back(s);
                scheduler.after(0.34, std::move(then));
            },
            [this](const std::string& s) { ejected.push_back(s); });
    }
    // One whole gesture. The distance counts from where the row lies now, not from rest, and the
    // release decides whether it stays open.
    static void pull(SwipeToIncinerate& r, double by) {
        r.began();
        r.moved(by);
        r.ended();
    }
};

TEST(SwipeToIncinerateTest, ReleaseShortOfTheThreshold_SpringsBackAndLetsGo) {
    SwipeRig t;
    auto r = t.row("a");
    std::vector<bool> springs;
    r->changed.connect([&](bool spring) { springs.push_back(spring); });
    r->began();
    EXPECT_EQ(t.nav.swiped(), "a");
    EXPECT_TRUE(r->swiping());
    // One point short of the threshold of 40.
    r->moved(-39);
    EXPECT_DOUBLE_EQ(r->buttonWidth(), 39);  // the button fills the gap while pulling
    EXPECT_FALSE(r->open());
    r->ended();
    EXPECT_DOUBLE_EQ(r->offset(), 0);
    EXPECT_FALSE(r->showsButton());
    EXPECT_FALSE(t.nav.swiped());
    // The row follows the pull without a spring and goes back to rest with one.
    EXPECT_EQ(springs, (std::vector<bool>{false, true}));
}

TEST(SwipeToIncinerateTest, ReleaseAtTheThreshold_StaysOpenAtTheButtonsWidth) {
    // The same pull of 40 opens the row at both scales, but the offset it settles at grows with
    // the scale: 104, then 156.
    for (double k : {1.0, 1.5}) {
        SwipeRig t;
        t.k = k;
        auto r = t.row("a");
        SwipeRig::pull(*r, -40);
        EXPECT_DOUBLE_EQ(r->offset(), -104 * k);
        EXPECT_DOUBLE_EQ(r->buttonWidth(), 104 * k);
        EXPECT_TRUE(r->open());
        EXPECT_EQ(t.nav.swiped(), "a");
    }
}

TEST(SwipeToIncinerateTest, SwipingASecondRow_ClosesTheFirst) {
    SwipeRig t;
    auto a = t.row("a");
    auto b = t.row("b");
    SwipeRig::pull(*a, -60);
    // Runs what is already due without moving the clock, so the four-second close stays pending
    // and cannot be what closes the row below.
    t.main.advance(0);
    ASSERT_TRUE(a->open());
    b->began();
    t.main.advance(0);
    EXPECT_DOUBLE_EQ(a->offset(), 0);
    EXPECT_FALSE(a->open());
    // Closing the first row must not clear the claim, which by now belongs to the second.
    EXPECT_EQ(t.nav.swiped(), "b");
}

TEST(SwipeToIncinerateTest, AnOpenRow_ClosesItselfAfterFourSeconds) {
    SwipeRig t;
    auto r = t.row("a");
    SwipeRig::pull(*r, -60);
    t.main.advance(3.9);
    EXPECT_TRUE(r->open());
    t.main.advance(0.2);
    EXPECT_FALSE(r->open());
    EXPECT_DOUBLE_EQ(r->offset(), 0);
    EXPECT_FALSE(t.nav.swiped());
}

TEST(SwipeToIncinerateTest, ANewSwipeWhileOpen_StartsTheFourSecondsOver) {
    SwipeRig t;
    auto r = t.row("a");
    SwipeRig::pull(*r, -60);
    t.main.advance(3);
    // From open at -104 the pull reaches -114, and the release settles the row at -104 again.
    SwipeRig::pull(*r, -10);  // pulled further from open: still past the threshold
    // Six seconds after the first release but three after the second; the next step makes that
    // 4.1.
    t.main.advance(3);
    EXPECT_TRUE(r->open());  // the first timer was cancelled
    t.main.advance(1.1);
    EXPECT_FALSE(r->open());
}

TEST(SwipeToIncinerateTest, AClickOnTheOpenRow_Closes) {
    SwipeRig t;
    auto r = t.row("a");
    SwipeRig::pull(*r, -60);
    r->close();
    EXPECT_FALSE(r->open());
    EXPECT_FALSE(t.nav.swiped());
    t.main.advance(5);  // the auto-close finds nothing to do
    EXPECT_DOUBLE_EQ(r->offset(), 0);
}

TEST(SwipeToIncinerateTest, TheEjectButton_SlidesOutThenEjects) {
    SwipeRig t;
    auto r = t.row("a");
    SwipeRig::pull(*r, -60);
    r->eject();
    EXPECT_EQ(t.slid, std::vector<std::string>{"a"});
    EXPECT_TRUE(t.ejected.empty());
    // The row keeps its claim while it slides out and gives it up when the slide ends.
    EXPECT_EQ(t.nav.swiped(), "a");
    t.main.advance(0.34);
    EXPECT_EQ(t.ejected, std::vector<std::string>{"a"});
    EXPECT_FALSE(t.nav.swiped());
}

TEST(SwipeToIncinerateTest, ARowGoneBeforeTheSlideEnds_IsStillEjected) {
    SwipeRig t;
    auto r = t.row("a");
    SwipeRig::pull(*r, -60);
    r->eject();
    // The slide's completion is still queued here, so it must not depend on the row being alive.
    r.reset();
    // Five seconds also covers the pending auto-close, which must do no harm once the row is gone.
    // The single entry below shows one eject, not two.
    t.main.advance(5);
    EXPECT_EQ(t.ejected, std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace brindlecove
