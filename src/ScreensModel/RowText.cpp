/*
 * Turns session records and times into the short texts, marks and tints of rows, and works out
 * when a row's text next changes. The subtitles build on `duration` for running time and on
 * Stamp::text for a moment in the past. Versions without a calendar and locale take the current
 * defaults through withCurrent and call the full ones. Times are seconds since 1970 and become
 * milliseconds for ICU inside Stamp::text. RowClock must stay in step with `duration`, because it
 * predicts the instants at which that text changes. The pattern cache, one per thread, is the
 * state kept between calls.
 */
#include "ScreensModel/RowText.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <charconv>
#include <map>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace brindlecove {

namespace {

constexpr const char* kSep = " \u00B7 ";
// Seconds between 1970 and the reference date 1 January 2001 UTC.
constexpr double kReference = 978307200;

// The longest 64-bit value has 20 characters with its sign, so the buffer always suffices and the
// error code can be ignored. to_chars writes no terminator; `end` marks the length.
std::string decimal(long long n) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    (void)ec;
    return std::string(buf, end);
}

// The locale's best pattern for a skeleton, or none. A pattern generator
// loads the locale's data, which costs far more than the formatting (every
// row's stamp is redrawn each minute): the patterns are kept per locale and
// skeleton, a handful of each, per thread.
const icu::UnicodeString* bestPattern(const char* skeleton, const icu::Locale& locale) {
    // The returned pointer stays valid while the thread runs, since map entries don't move when
    // others are added and none is removed. Failures are not stored, so the next call tries again.
    thread_local std::map<std::pair<std::string, std::string>, icu::UnicodeString> patterns;
    std::pair<std::string, std::string> key(locale.getName(), skeleton);
    if (auto it = patterns.find(key); it != patterns.end()) return &it->second;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return nullptr;
    icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status)) return nullptr;
    return &patterns.emplace(std::move(key), std::move(pattern)).first->second;
}

// The date formatted by the locale's best pattern for a skeleton; empty on failure.
std::string formatted(const char* skeleton, UDate when, const icu::Calendar& calendar,
                      const icu::Locale& locale) {
    const icu::UnicodeString* pattern = bestPattern(skeleton, locale);
    if (!pattern) return {};
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(*pattern, locale, status);
    if (U_FAILURE(status)) return {};
    // The calendar brings its time zone along. Without this the format would use the default zone,
    // and the printed time could disagree with the day count made from `calendar`.
    format.setCalendar(calendar);
    icu::UnicodeString out;
    format.format(when, out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

// The start of the day of `when` in the calendar, or none.
std::optional<UDate> startOfDay(icu::Calendar& cal, UDate when) {
    // ICU calls do nothing once the status holds a failure, so one check at the end covers the
    // calls that take it. The calendar is left changed, so callers pass a clone.
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(when, status);
    cal.set(UCAL_HOUR_OF_DAY, 0);
    cal.set(UCAL_MINUTE, 0);
    cal.set(UCAL_SECOND, 0);
    cal.set(UCAL_MILLISECOND, 0);
    UDate start = cal.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return start;
}

// Counts calendar days, not spans of 24 hours: from 23:50 to 00:10 the next day is 1. Both times
// are first moved to the start of their day, and a `to` on an earlier day gives a negative count.
std::optional<int> wholeDays(const icu::Calendar& calendar, UDate from, UDate to) {
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    if (!cal) return std::nullopt;
    auto a = startOfDay(*cal, from);
    auto b = startOfDay(*cal, to);
    if (!a || !b) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // The second startOfDay call left the calendar on the later day. It must go back to `a`,
    // because fieldDifference counts from the calendar's own time.
    cal->setTime(*a, status);
    int days = cal->fieldDifference(*b, UCAL_DATE, status);
    if (U_FAILURE(status)) return std::nullopt;
    return days;
}

// The era goes with the year because some calendars, such as the Japanese one, start their year
// numbers again with each era.
std::optional<std::pair<int, int>> eraYear(const icu::Calendar& calendar, UDate when) {
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    if (!cal) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(when, status);
    int era = cal->get(UCAL_ERA, status);
    int year = cal->get(UCAL_YEAR, status);
    if (U_FAILURE(status)) return std::nullopt;
    return std::pair{era, year};
}

// Empty parts leave no stray separator: "working", "" and "5m" give "working · 5m".
std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += kSep;
        out += p;
    }
    return out;
}

// The defaults are read anew on each call, so a changed time zone or locale shows at the next
// redraw.
template <class F>
auto withCurrent(F f) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    return f(*calendar, icu::Locale::getDefault());
}

}  // namespace

// Picks the form by the number of calendar days between the two times, and gives an empty text
// when either is not finite.
std::string Stamp::text(double t, double now, const icu::Calendar& calendar, const icu::Locale& locale) {
    if (!std::isfinite(t) || !std::isfinite(now)) return {};
    const UDate date = t * 1000.0;
    const UDate today = now * 1000.0;
    const std::string time = formatted("jm", date, calendar, locale);
    const auto days = wholeDays(calendar, date, today);
    // A time later than `now`, or a day count that failed, also shows the time alone.
    if (!days || *days <= 0) return time;
    if (*days == 1) return "yesterday " + time;
    // This covers 2 to 6 days. At 7 the weekday would be today's own name again, so the date takes
    // over.
    if (*days < 7) return formatted("EEE", date, calendar, locale) + " " + time;
    const auto a = eraYear(calendar, date);
    const auto b = eraYear(calendar, today);
    // If either year can't be read, the longer form with the year is used.
    if (a && b && *a == *b) return formatted("MMMd", date, calendar, locale);
    return formatted("yMMMd", date, calendar, locale);
}

// Rounds down to the largest unit shown: 59.9 gives "59s", 125 gives "2m" and 7325 gives "2h 2m".
// The range is checked before the cast, since casting a double that doesn't fit is undefined; the
// upper bound, 2 to the power 63, is itself already too large.
std::optional<std::string> RowText::duration(double seconds) {
    // Truncated towards zero; must fit a signed 64-bit integer.
    if (!std::isfinite(seconds) || seconds >= 9223372036854775808.0 || seconds < -9223372036854775808.0)
        return std::nullopt;
    const long long t = static_cast<long long>(seconds);
    if (t < 60) return decimal(t) + "s";
    if (t < 3600) return decimal(t / 60) + "m";
    return decimal(t / 3600) + "h " + decimal((t / 60) % 60) + "m";
}

std::string RowText::subtitle(const SessionRecord& record, const Live& live, double now,
                              const icu::Calendar& calendar, const icu::Locale& locale) {
    const double start = live.turnStarted.value_or(live.since);
    // A duration that can't be shown becomes an empty part, which `joined` leaves out.
    const std::string d = duration(now - start).value_or("");
    const std::string detail = live.detail.value_or("");
    std::string text;
    if (live.state == "shell") {
        text = joined({"shell running", d});
    } else if (live.state == "working") {
        text = joined({"working", detail, d});
    } else if (live.state == "waiting") {
        text = std::string("needs you") + kSep + detail;
    } else if (live.state == "done") {
        // The flag outranks unread here, while StatusMark::look knows nothing of the flag and goes
        // by unread first.
        const char* prefix = record.flagged ? "check again" : live.unread ? "new response" : "ready for review";
        // The stamp counts from when the state began, not from the turn's start that the running
        // time uses.
        text = prefix + std::string(kSep) + Stamp::text(live.since, now, calendar, locale);
    } else {
        // A state without a text of its own is shown by its raw name.
        text = live.state;
    }
    if (live.outsideTerminal) text = "not in a terminal" + std::string(kSep) + text;
    return text;
}

std::string RowText::subtitle(const SessionRecord& record, const Live& live, double now) {
    return withCurrent(
        [&](const icu::Calendar& c, const icu::Locale& l) { return subtitle(record, live, now, c, l); });
}

// These two states are the ones whose subtitle contains a running time, and the start chosen here
// must match the one in RowText::subtitle.
RowClock RowClock::of(const Live& live) {
    if (live.state == "working" || live.state == "shell") return RowClock{live.turnStarted.value_or(live.since)};
    return RowClock{};
}

double RowClock::after(double d, std::optional<double> counting) {
    if (!counting) {
        // The reference date falls on a whole minute, so this gives the next clock minute. At 125
        // seconds past the reference the result is 180; at exactly 120 it is also 180, never the
        // same instant again.
        const double r = d - kReference;
        return (std::floor(r / 60) + 1) * 60 + kReference;
    }
    const double c = *counting;
    const double e = d - c;
    // Steps are measured from the start of the count, not from the clock. With a start of 100, a
    // `d` of 142.4 gives 143, when "42s" becomes "43s", and a `d` of 225 gives 280, when "2m"
    // becomes "3m".
    if (e < 60) return c + std::floor(e) + 1;
    return c + (std::floor(e / 60) + 1) * 60;
}

// Unread hides the state's own mark, even for a waiting session; `label` still names both.
MarkLook StatusMark::look(const std::string& state, bool unread) {
    if (unread) return MarkLook::unread;
    if (state == "shell") return MarkLook::shell;
    if (state == "working") return MarkLook::working;
    if (state == "done") return MarkLook::done;
    if (state == "waiting") return MarkLook::waiting;
    return MarkLook::other;
}

std::string StatusMark::label(const std::string& state, bool unread) {
    return unread ? state + " unread" : state;
}

// Waiting is tested first, so a row that needs an answer keeps its tint while it is pointed at.
RowTint rowTint(const std::string& id, const Live& live, const std::set<std::string>& pointedAt) {
    if (live.state == "waiting") return RowTint::waiting;
    if (pointedAt.count(id)) return RowTint::pointedAt;
    return RowTint::clear;
}

std::optional<std::string> agentTag(Agent a) {
    if (auto tag = agent::tag(a)) return std::string(*tag);
    return std::nullopt;
}

std::string DormantText::subtitle(const Life::Ended& ended, double now, const icu::Calendar& calendar,
                                  const icu::Locale& locale) {
    // A session on its way back shows no time, whatever ended it.
    if (ended.reopening) return "resuming\u2026";
    const char* prefix = ended.byRestart ? "paused by a restart" : "paused";
    return prefix + std::string(kSep) + Stamp::text(ended.at, now, calendar, locale);
}

std::string DormantText::subtitle(const Life::Ended& ended, double now) {
    return withCurrent([&](const icu::Calendar& c, const icu::Locale& l) { return subtitle(ended, now, c, l); });
}

std::string DormantText::markLabel(const Life::Ended& ended) { return ended.reopening ? "resuming" : "ended"; }

// The taller frame replaces the whole earlier one, position included; the two are not combined.
// For one id, heights 40 and then 52 leave the second frame.
void RowFrames::reduce(Map& value, const Map& next) {
    for (const auto& [id, frame] : next) {
        auto it = value.find(id);
        if (it == value.end()) {
            value.emplace(id, frame);
        } else if (frame.height > it->second.height) {
            it->second = frame;
        }
    }
}

// A missing `next` leaves a missing `value` missing, so a later call can still fill it.
void ListViewport::reduce(std::optional<Rect>& value, const std::optional<Rect>& next) {
    if (!value) value = next;
}

}  // namespace brindlecove
