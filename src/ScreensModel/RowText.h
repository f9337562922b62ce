#pragma once

// The texts and small decisions of the HUD's rows, apart from any toolkit:
// the running-time text, a live row's subtitle, the finished-time stamp, the
// refresh schedule of a row, the status mark, the row tint, the dormant row's
// texts and the merge rule of the frames the rows report.

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "Core/SessionRecord.h"
#include "Kernel/Agent.h"
#include "Kernel/Geometry.h"


namespace brindlecove {

namespace Stamp {
// When a turn finished, as the rows show it: the time for today, "yesterday"
// and the time, the weekday and the time within a week, else the date (with
// the year when it is not this year). `t` and `now` are seconds since 1970;
// the calendar's time zone and the locale decide the rendering.
std::string text(double t, double now, const icu::Calendar& calendar, const icu::Locale& locale);
}  // namespace Stamp

namespace RowText {
// "42s", "5m", "2h 2m"; none for a time that is not finite or beyond 64 bits.
std::optional<std::string> duration(double seconds);
// What a live session is doing, and since when; the stamp of a done row uses
// the given calendar and locale.
std::string subtitle(const SessionRecord& record, const Live& live, double now, const icu::Calendar& calendar,
                     const icu::Locale& locale);
std::string subtitle(const SessionRecord& record, const Live& live, double now);
}  // namespace RowText

// When a row's subtitle must be recomputed: every second during the first
// minute of a running turn, every minute after; other rows on the minute.
struct RowClock {
    std::optional<double> counting;  // start of the running time, seconds since 1970

    // Counting for working and shell rows: from the turn's start, else the state's.
    static RowClock of(const Live& live);
    // The instant that follows `d`.
    static double after(double d, std::optional<double> counting);
    double after(double d) const { return after(d, counting); }
};

// Which mark a row's status shows.
enum class MarkLook { unread, shell, working, done, waiting, other };

namespace StatusMark {
MarkLook look(const std::string& state, bool unread);
// The accessibility label: the state, then " unread" when unread.
std::string label(const std::string& state, bool unread);
}  // namespace StatusMark

// The background of a live row.
enum class RowTint { clear, waiting, pointedAt };
RowTint rowTint(const std::string& id, const Live& live, const std::set<std::string>& pointedAt);

// The tag beside a session's title ("Codex"), or none for Claude.
std::optional<std::string> agentTag(Agent agent);

namespace DormantText {
// "resuming…", or "paused by a restart · " / "paused · " and the stamp.
std::string subtitle(const Life::Ended& ended, double now, const icu::Calendar& calendar,
                     const icu::Locale& locale);
std::string subtitle(const Life::Ended& ended, double now);
// "resuming" or "ended".
std::string markLabel(const Life::Ended& ended);
inline bool showsResume(const Life::Ended& ended) { return !ended.reopening; }
}  // namespace DormantText

// The frames that rows report, merged on their way up to the content view.
namespace RowFrames {
using Map = std::map<std::string, Rect>;
// Different ids are united; for one id the taller frame wins, at equal heights the one already there.
void reduce(Map& value, const Map& next);
}  // namespace RowFrames

namespace ListViewport {
// The first present frame is kept.
void reduce(std::optional<Rect>& value, const std::optional<Rect>& next);
}  // namespace ListViewport

}  // namespace brindlecove
