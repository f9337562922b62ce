/*
 * Pins the texts, clocks, marks and tints of session rows as pure functions of a state and a given
 * time. The time is passed in, and the calendar and locale too where a date is written, so results
 * don't depend on the machine's clock or region. Durations, stamps and the moment of the next tick
 * belong together: a row shows seconds, then minutes, and RowClock must wake it when that text
 * changes. The last part covers merging measured frames and the texts of paused rows.
 */
#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>
#include <limits>
#include <memory>

#include "ScreensModel/RowText.h"
#include "support/ScreensFixture.h"

namespace brindlecove {
namespace {

using testing::liveRecord;
using testing::liveState;

// 2024-03-15 00:10 UTC.
constexpr double kNow = 1710461400;

// One calendar and locale for tests that write dates. British English gives the 24-hour clock and
// day before month that the expected texts rely on.
struct UtcEnglish {
    UtcEnglish() {
        UErrorCode status = U_ZERO_ERROR;
        // ICU's createInstance adopts the time zone and returns a calendar the caller owns, so the
        // zone must not be deleted here and the unique_ptr frees the rest.
        calendar.reset(icu::Calendar::createInstance(icu::TimeZone::createTimeZone("UTC"),
                                                     icu::Locale("en_GB"), status));
    }
    std::unique_ptr<icu::Calendar> calendar;
    icu::Locale locale{"en_GB"};
    std::string stamp(double t) const { return Stamp::text(t, kNow, *calendar, locale); }
};

TEST(SessionRowText, DurationByTable) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Parts are cut off, not rounded: 59.9 stays "59s" and 7325, which is 2h 2m 5s, loses its
    // seconds. Negative values are cut towards zero, so -3.5 gives "-3s". Hours never roll over
    // into days: 90061 seconds give "25h 1m".
    constexpr Case cases[] = {{0, "0s"},      {59.9, "59s"},      {60, "1m"},     {3599, "59m"},
                              {3600, "1h 0m"}, {7325, "2h 2m"}, {-3.5, "-3s"}, {90061, "25h 1m"}};
    for (const auto& c : cases) EXPECT_EQ(RowText::duration(c.seconds), c.text) << c.seconds;
}

TEST(SessionRowText, DurationOutOfRangeHasNoText) {
    EXPECT_FALSE(RowText::duration(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(RowText::duration(std::numeric_limits<double>::infinity()));
    // Beyond the largest signed 64-bit integer, about 9.22e18. Converting such a double to that
    // type is undefined in C++, so it must give an empty result.
    EXPECT_FALSE(RowText::duration(1e19));
    EXPECT_FALSE(RowText::duration(-1e19));
}

TEST(SessionRowText, StampByDistanceInDays) {
    UtcEnglish f;
    EXPECT_EQ(f.stamp(1710460500), "yesterday 23:55");  // five minutes before midnight
    // Days are counted by calendar date, not in spans of 24 hours. From this time to now it is 5
    // days and 15 hours, yet the dates, 9 and 15 March, are six apart, the furthest distance here
    // that still shows a weekday.
    EXPECT_EQ(f.stamp(1709975100), "Sat 09:05");        // six days back
    EXPECT_EQ(f.stamp(1709888700), "8 Mar");            // seven days back, this year
    EXPECT_EQ(f.stamp(1703927100), "30 Dec 2023");      // last year
    EXPECT_EQ(f.stamp(1710515220), "15:07");            // later than now
    EXPECT_EQ(f.stamp(kNow - 60), "00:09");             // today
}

TEST(SessionRowText, StampFollowsTheCalendarsTimeZone) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> tokyo(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone("Asia/Tokyo"), icu::Locale("en_GB"), status));
    // 23:55 UTC is 08:55 the same day in Tokyo, as is "now" (09:10).
    EXPECT_EQ(Stamp::text(1710460500, kNow, *tokyo, icu::Locale("en_GB")), "08:55");
}

TEST(SessionRowText, SubtitleByState) {
    UtcEnglish f;
    const double now = 1000 + 42;
    struct Case {
        Live live;
        bool flagged;
        std::string text;
    };
    // Takes the state by value, so each table row adjusts its own copy.
    auto with = [](Live l, auto change) {
        change(l);
        return l;
    };
    // Now is 1042, so a state since 1000 shows 42s, and one since 700 is 342 seconds old and shows
    // 5m. Finished rows show a time of day instead: second 1000 of the epoch is 00:16:40 UTC. An
    // empty detail reads like a missing one for working rows.
    const Case cases[] = {
        {liveState("working", 1000), false, "working \u00B7 42s"},
        {liveState("working", 1000, std::string()), false, "working \u00B7 42s"},
        {liveState("working", 1000, std::string("Bash")), false, "working \u00B7 Bash \u00B7 42s"},
        {liveState("waiting", 1000), false, "needs you \u00B7 "},
        {liveState("waiting", 1000, std::string("permission")), false, "needs you \u00B7 permission"},
        {liveState("idle", 1000), false, "idle"},
        {with(liveState("shell", 700), [](Live& l) { l.outsideTerminal = true; }), false,
         "not in a terminal \u00B7 shell running \u00B7 5m"},
        // The turn's start wins over the state's.
        {with(liveState("working", 1030), [](Live& l) { l.turnStarted = 1000; }), false,
         "working \u00B7 42s"},
        {liveState("done", 1000), false, "ready for review \u00B7 00:16"},
        {with(liveState("done", 1000), [](Live& l) { l.unread = true; }), false,
         "new response \u00B7 00:16"},
        {with(liveState("done", 1000), [](Live& l) { l.unread = true; }), true, "check again \u00B7 00:16"},
    };
    for (const auto& c : cases) {
        auto r = liveRecord("a", c.live);
        r.flagged = c.flagged;
        EXPECT_EQ(RowText::subtitle(r, c.live, now, *f.calendar, f.locale), c.text) << c.live.state;
    }
}

TEST(SessionRowText, ClockTicksWhenTheTextChanges) {
    const double c = 5000;
    // In the first minute the text changes each second, so the next tick is the next whole second
    // after the start, not after the current time.
    EXPECT_EQ(RowClock::after(c + 59.5, c), c + 60);
    // The result is strictly later than the time given; returning the same instant would have the
    // row wake without any change. From here on ticks come once a minute.
    EXPECT_EQ(RowClock::after(c + 60, c), c + 120);
    EXPECT_EQ(RowClock::after(c + 125, c), c + 180);
    EXPECT_EQ(RowClock::after(c + 0.2, c), c + 1);
    // Without counting: the next whole minute (12:00:30 gives 12:01:00).
    EXPECT_EQ(RowClock::after(1710504030, std::nullopt), 1710504060);
    EXPECT_EQ(RowClock::after(1710504060, std::nullopt), 1710504120);
}

TEST(SessionRowText, ClockCountsWorkingAndShellRowsFromTheTurn) {
    auto working = liveState("working", 200);
    EXPECT_EQ(RowClock::of(working).counting, 200);
    working.turnStarted = 150;
    EXPECT_EQ(RowClock::of(working).counting, 150);
    EXPECT_EQ(RowClock::of(liveState("shell", 300)).counting, 300);
    // A waiting row shows no running duration, so there is nothing to count from.
    EXPECT_FALSE(RowClock::of(liveState("waiting", 300)).counting);
    EXPECT_FALSE(RowClock::of(liveState("done", 300)).counting);
}

TEST(SessionRowText, StatusMarkByTable) {
    struct Case {
        const char* state;
        bool unread;
        MarkLook look;
    };
    // Unread wins over the state, as the first row shows. A state without a look of its own, such
    // as idle, gets the general one.
    constexpr Case cases[] = {{"working", true, MarkLook::unread}, {"shell", false, MarkLook::shell},
                              {"working", false, MarkLook::working}, {"done", false, MarkLook::done},
                              {"waiting", false, MarkLook::waiting}, {"idle", false, MarkLook::other}};
    for (const auto& c : cases) EXPECT_EQ(StatusMark::look(c.state, c.unread), c.look) << c.state;
    EXPECT_EQ(StatusMark::label("done", true), "done unread");
    EXPECT_EQ(StatusMark::label("waiting", false), "waiting");
}

TEST(SessionRowText, WaitingTintWinsOverPointing) {
    const std::set<std::string> pointed{"a"};
    // Session a is both waiting and pointed at here, so the order of the two checks decides the
    // result.
    EXPECT_EQ(rowTint("a", liveState("waiting"), pointed), RowTint::waiting);
    EXPECT_EQ(rowTint("a", liveState("done"), pointed), RowTint::pointedAt);
    EXPECT_EQ(rowTint("b", liveState("done"), pointed), RowTint::clear);
}

TEST(SessionRowText, AgentTags) {
    EXPECT_FALSE(agentTag(Agent::claude));
    EXPECT_EQ(agentTag(Agent::codex), "Codex");
    EXPECT_EQ(agentTag(Agent::codexApp), "Codex");
}

TEST(SessionRowText, FramesKeepTheTallerAndTheFirstAtEqualHeight) {
    RowFrames::Map value{{"a", Rect{0, 0, 100, 30}}};
    RowFrames::reduce(value, {{"a", Rect{0, 5, 100, 44}}, {"b", Rect{0, 50, 100, 30}}});
    EXPECT_EQ(value.at("a"), (Rect{0, 5, 100, 44}));
    // At equal height the earlier frame stays, position included, and a lower one is ignored. So a
    // keeps its frame at y 5 and b the one 30 high.
    RowFrames::reduce(value, {{"a", Rect{9, 9, 100, 44}}, {"b", Rect{0, 60, 100, 20}}});
    EXPECT_EQ(value.at("a"), (Rect{0, 5, 100, 44}));
    EXPECT_EQ(value.at("b"), (Rect{0, 50, 100, 30}));

    std::optional<Rect> viewport;
    // A missing value leaves the viewport open for the next one; after that the first rectangle
    // stays.
    ListViewport::reduce(viewport, std::nullopt);
    ListViewport::reduce(viewport, Rect{1, 2, 3, 4});
    ListViewport::reduce(viewport, Rect{5, 6, 7, 8});
    EXPECT_EQ(viewport, (Rect{1, 2, 3, 4}));
}


TEST(DormantRowText, PausedTexts) {
    UtcEnglish f;
    // The middle field tells whether a restart ended the session and picks the wording; the stamp
    // follows the same rules as in live rows.
    EXPECT_EQ(DormantText::subtitle(Life::Ended{1710460500, true, false}, kNow, *f.calendar, f.locale),
              "paused by a restart \u00B7 yesterday 23:55");
    EXPECT_EQ(DormantText::subtitle(Life::Ended{1710460500, false, false}, kNow, *f.calendar, f.locale),
              "paused \u00B7 yesterday 23:55");
}

}  // namespace
}  // namespace brindlecove
