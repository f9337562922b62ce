/*
 * Pins the exact JSON text that `TraceLine` gives for received, ran and rejected entries, and what
 * the trace sinks do with such a line. Entries are built with fixed ids and times, so most cases
 * can compare the whole line, key order included. Values that JSON cannot hold must turn into null
 * or a replacement character, since a trace line has to come out whatever the trigger carries. The
 * sinks at the end take the same entries and keep, hand on or drop the resulting lines.
 */
#include "Core/Trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <string>

#include "EngineTestKit.h"
#include "support/CoreTestTriggers.h"
#include "support/TraceLog.h"

namespace brindlecove {
namespace {

using testing::Poke;
using testing::Write;

// Field order on purpose unsorted, with a path and a real.
struct Open {
    static constexpr std::string_view kTraceName = "Open";
    using Source = From::Window;
    std::string zeta;
    std::string path;
    double alpha = 0;
    bool operator==(const Open&) const = default;
    Json toJson() const {
        return ObjectWriter().put("zeta", zeta).put("path", path).put("alpha", alpha).done();
    }
    // The tests here only write an `Open`, so reading one back just gives an error.
    static Result<Open> fromJson(const Json&) { return Error{"unused"}; }
};

const double kNoon = 1714564800;  // 2024-05-01T12:00:00Z

// Every envelope is number 3 at noon, which keeps the expected lines constant. Without a root, the
// line names the envelope itself: m3 is then both id and root.
Envelope envelope(AnyTrigger t, std::optional<TraceID> cause = std::nullopt,
                  std::optional<EnvelopeID> root = std::nullopt) {
    return Envelope(EnvelopeID(3), kNoon, std::move(t), cause, root);
}

TEST(TraceLineTest, ReceivedWritesCauseOnlyWhenPresentBetweenDataAndRoot) {
    // Envelope ids are written with an m and trace ids with an s in front. Without a cause the key
    // is missing altogether, not null.
    EXPECT_EQ(TraceLine::json(TraceEntry::received(envelope(Poke{"hi"}))),
              R"({"received":{"id":"m3","at":"2024-05-01T12:00:00.000Z","from":"window","trigger":"Poke",)"
              R"("data":{"text":"hi"},"root":"m3"}})");
    EXPECT_EQ(TraceLine::json(TraceEntry::received(envelope(Poke{"hi"}, TraceID(40), EnvelopeID(1)))),
              R"({"received":{"id":"m3","at":"2024-05-01T12:00:00.000Z","from":"window","trigger":"Poke",)"
              R"("data":{"text":"hi"},"cause":"s40","root":"m1"}})");
}

TEST(TraceLineTest, DataKeysSortedSlashesPlainRealsAsWritten) {
    std::string line = TraceLine::json(TraceEntry::received(envelope(Open{"z", "/Users/me/src", 0.25})));
    // The fields were put in as zeta, path, alpha and come out sorted.
    EXPECT_NE(line.find(R"("data":{"alpha":0.25,"path":"/Users/me/src","zeta":"z"})"), std::string::npos)
        << line;
}

TEST(TraceLineTest, TextsAreEscapedOnlyWhereJsonNeedsIt) {
    std::string line = TraceLine::json(TraceEntry::received(envelope(Poke{"say \"hi\"\n\u00e9"})));
    EXPECT_NE(line.find(R"("data":{"text":"say \"hi\"\n)"
                        "\u00e9"
                        R"("})"),
              std::string::npos)
        << line;
    // Broken UTF-8 from outside is replaced, never thrown.
    std::string broken = TraceLine::json(TraceEntry::received(envelope(Poke{std::string("a\xff", 2)})));
    EXPECT_NE(broken.find(R"("data":{"text":"a)"
                          "\ufffd"
                          R"("})"),
              std::string::npos)
        << broken;
}

TEST(TraceLineTest, UnwritableValuesBecomeNullAndTheLineGoesOn) {
    // When the data as a whole cannot be written, only `data` becomes null; id, time and root are
    // still there.
    std::string thrown = TraceLine::json(TraceEntry::received(envelope(testing::Unwritable{})));
    EXPECT_EQ(thrown, R"({"received":{"id":"m3","at":"2024-05-01T12:00:00.000Z","from":"runtime",)"
                      R"("trigger":"Unwritable","data":null,"root":"m3"}})");
    // A single NaN costs just its own field, and its neighbours keep their values.
    std::string nan = TraceLine::json(
        TraceEntry::received(envelope(Open{"z", "p", std::numeric_limits<double>::quiet_NaN()})));
    EXPECT_NE(nan.find(R"("data":{"alpha":null,"path":"p","zeta":"z"},"root":"m3"}})"), std::string::npos)
        << nan;
    std::string badTime = TraceLine::json(
        TraceEntry::rejected(TraceID(1), std::nan(""), Rejection::noFlow("X"), EnvelopeID(2)));
    EXPECT_EQ(badTime,
              R"({"rejected":{"id":"s1","at":null,"reason":{"noFlow":{"trigger":"X"}},"for":"m2"}})");
}

TEST(TraceLineTest, RanWritesBareDoneOrTheWholeFailure) {
    EXPECT_EQ(TraceLine::json(TraceEntry::ran(TraceID(7), kNoon, Write{"a/b"}, SubsystemName::today,
                                              StepResult::done(), EnvelopeID(2))),
              R"({"ran":{"id":"s7","at":"2024-05-01T12:00:00.000Z","step":"Write","on":"today",)"
              R"("data":{"text":"a/b"},"result":"done","for":"m2"}})");
    // The `on` name is the one handed to the entry and does not follow from the step: the same
    // `Write` is logged on today above and on core here.
    EXPECT_EQ(
        TraceLine::json(TraceEntry::ran(TraceID(8), kNoon, Write{"x"}, SubsystemName::core,
                                        StepResult::failed(StepFailure::noTarget("Write")), EnvelopeID(2))),
        R"({"ran":{"id":"s8","at":"2024-05-01T12:00:00.000Z","step":"Write","on":"core",)"
        R"("data":{"text":"x"},"result":{"failed":{"_0":{"noTarget":{"step":"Write"}}}},"for":"m2"}})");
}

TEST(TraceLineTest, StampsAreUtcWithMillisecondsWhateverTheZone) {
    // The value is copied before `setenv`, which may change or free the text that `getenv` points
    // to. Afterwards `old` serves only to tell whether TZ was set at all.
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", "America/Los_Angeles", 1);
    // Makes the C library take up the new TZ; without it a stamp made in local time could still
    // pass under the old zone.
    tzset();
    struct Case {
        double at;
        const char* text;
    };
    // Milliseconds are cut off, not rounded, so .1239 gives .123. Cutting goes down the time line
    // also before 1970: -0.5 lies in the last second of 1969, with 500 ms gone.
    const Case cases[] = {
        {kNoon, "2024-05-01T12:00:00.000Z"},
        {kNoon + 0.1239, "2024-05-01T12:00:00.123Z"},
        {kNoon + 59.9999, "2024-05-01T12:00:59.999Z"},  // rounded down, never to :60
        {0, "1970-01-01T00:00:00.000Z"},
        {-0.5, "1969-12-31T23:59:59.500Z"},
        {1709208000, "2024-02-29T12:00:00.000Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(TraceLine::stamp(c.at), c.text) << c.at;
    // A time that is not finite, or too far off for a calendar date, gives an empty text.
    EXPECT_EQ(TraceLine::stamp(std::numeric_limits<double>::infinity()), "");
    EXPECT_EQ(TraceLine::stamp(1e300), "");
    // A TZ that was unset has to be removed again, as an empty TZ is not the same as none and
    // would change the zone for later tests in this process.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(TraceSinkTest, SinksPassKeepOrDropLines) {
    auto entry = TraceEntry::rejected(TraceID(1), kNoon, Rejection::noFlow("X"), EnvelopeID(1));
    std::vector<std::string> appended;
    KeptTrace kept([&](const std::string& line) { appended.push_back(line); });
    kept.write(entry);
    EXPECT_EQ(appended, std::vector<std::string>{TraceLine::json(entry)});

    KeptTrace failing([](const std::string&) { throw std::runtime_error("disk full"); });
    failing.write(entry);  // the loss stays inside the sink

    TraceLog log;
    log.write(entry);
    log.write(TraceEntry::received(envelope(Poke{"b"})));
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0], TraceLine::json(entry));
    // A line holds no line break of its own, so a log can keep one entry per line.
    EXPECT_EQ(log.lines()[1].find("\n"), std::string::npos);

    NoTrace none;
    none.write(entry);
}

}  // namespace
}  // namespace brindlecove
