/*
 * Fixes the JSON form and the equality of the runtime triggers, and the rules that decide whether
 * a scan result is sent on. The coding tests use expectCodes for a round trip and readError for
 * input that must be refused. The last two tests call sendsScanned and sendsTabs directly with
 * plain values, so they need no fake port.
 */
#include <gtest/gtest.h>

#include <string>

#include "CatalogueTestSupport.h"

namespace brindlecove {
namespace {

using testing::expectCodes;
using testing::readError;

TEST(RuntimeTriggers, LookReportFollowsItsReason) {
    struct Row {
        Look::Why why;
        const char* text;
        ScanReport report;
    };
    // Each row ties a reason to its stored text and to the report that a scan for it uses. For
    // example, net gives audited, while wake, names and start give always.
    constexpr Row table[] = {
        {Look::Why::files, "files", ScanReport::changes},
        {Look::Why::process, "process", ScanReport::changes},
        {Look::Why::app, "app", ScanReport::changes},
        {Look::Why::wake, "wake", ScanReport::always},
        {Look::Why::names, "names", ScanReport::always},
        {Look::Why::scanning, "scanning", ScanReport::changes},
        {Look::Why::net, "net", ScanReport::audited},
        {Look::Why::start, "start", ScanReport::always},
    };
    // A reason added to allCases without a row here stops the test before the loop, so the table
    // cannot fall behind unnoticed.
    ASSERT_EQ(std::size(table), std::size(lookWhy::allCases));
    for (const auto& row : table) {
        EXPECT_EQ(Look{row.why}.report(), row.report) << row.text;
        EXPECT_EQ(lookWhy::text(row.why), row.text);
        EXPECT_EQ(lookWhy::fromText(row.text), row.why);
        expectCodes(Look{row.why}, std::string(R"({"why":")") + row.text + "\"}");
    }
}

TEST(RuntimeTriggers, CaseTextsReadExactly) {
    // The four inputs fail for different reasons: an unknown text, wrong case, a missing key and a
    // number in place of text.
    EXPECT_NE(readError<Look>(R"({"why":"later"})"), "");
    EXPECT_NE(readError<Look>(R"({"why":"Files"})"), "");
    EXPECT_NE(readError<Look>("{}"), "");
    EXPECT_NE(readError<Look>(R"({"why":3})"), "");
    EXPECT_EQ(scanReport::fromText("Changes"), std::nullopt);
    EXPECT_EQ(scanReport::fromText("audited"), ScanReport::audited);
    EXPECT_EQ(lookWhy::fromText(""), std::nullopt);
    // Going through allCases covers new reports too, as long as their text reads back to the same
    // case.
    for (ScanReport r : scanReport::allCases) EXPECT_EQ(scanReport::fromText(scanReport::text(r)), r);
}

TEST(RuntimeTriggers, WriteEveryKeyAndReadBack) {
    // A half is exact in binary, so the time is written as .5 and reads back equal without a
    // tolerance.
    expectCodes(SessionGone{"a", 1714564800.5}, R"({"at":1714564800.5,"session":"a"})");
    expectCodes(TurnEndedQuietly{"a", 1714564800}, R"({"at":1714564800,"session":"a"})");
    expectCodes(PermissionAnswered{"a", 0.25}, R"({"at":0.25,"session":"a"})");
    expectCodes(StartAbandoned{"a"}, R"({"session":"a"})");
    // The sorted form puts new before old, the reverse of the order in which the values are given.
    expectCodes(SessionReplaced{"old-id", "new-id"}, R"({"new":"new-id","old":"old-id"})");
    expectCodes(Scanned{false}, R"({"audit":false})");
    expectCodes(Scanned{true}, R"({"audit":true})");
    // Empty text, an empty list and false are written out, not dropped, because reading requires
    // their keys.
    expectCodes(TabsScanned{{}, "", false}, R"({"front":"","tabs":[],"terminalFrontmost":false})");
    expectCodes(
        TabsScanned{{{"/dev/ttys002", "\u2733 claude"}}, "/dev/ttys002", true},
        "{\"front\":\"/dev/ttys002\",\"tabs\":[{\"title\":\"\u2733 claude\",\"tty\":\"/dev/ttys002\"}],"
        "\"terminalFrontmost\":true}");
    expectCodes(SummarizeTick{}, "{}");
    // A trigger without fields looks up no key, so even an array reads without error.
    EXPECT_EQ(readError<SummarizeTick>("[1]"), "");
}

TEST(RuntimeTriggers, ReadingFailsOnMissingOrMistypedKeys) {
    EXPECT_NE(readError<SessionGone>(R"({"session":"a"})"), "");
    EXPECT_NE(readError<SessionGone>(R"({"session":"a","at":"now"})"), "");
    EXPECT_NE(readError<SessionReplaced>(R"({"old":"a","replacement":"b"})"), "");
    // A number is not taken as a truth value: 0 does not read as false.
    EXPECT_NE(readError<Scanned>(R"({"audit":0})"), "");
    EXPECT_NE(readError<TabsScanned>(R"({"tabs":[],"front":""})"), "");
    // The fault sits inside a list item, whose title is a number, and must fail the whole trigger.
    EXPECT_NE(
        readError<TabsScanned>(R"({"tabs":[{"tty":"a","title":1}],"front":"","terminalFrontmost":true})"),
        "");
    EXPECT_EQ(readError<StartAbandoned>(R"({"session":"a","at":5})"), "") << "unknown keys are ignored";
}

TEST(RuntimeTriggers, EqualityIsFieldByField) {
    // Times are compared exactly, so a difference of one millionth is enough.
    EXPECT_NE((SessionGone{"a", 1}), (SessionGone{"a", 1.000001}));
    EXPECT_EQ((SessionGone{"a", 1}), (SessionGone{"a", 1}));
    // Both lists hold the same two tabs; only their order differs, and that makes the scans
    // unequal.
    TabsScanned ab{{{"1", "a"}, {"2", "b"}}, "1", true};
    TabsScanned ba{{{"2", "b"}, {"1", "a"}}, "1", true};
    EXPECT_NE(ab, ba);
    EXPECT_EQ(ab, (TabsScanned{{{"1", "a"}, {"2", "b"}}, "1", true}));
    // Both triggers are built from the same id, so it is their type that makes them unequal.
    EXPECT_NE(AnyTrigger(StartAbandoned{"a"}), AnyTrigger(EndSession{"a"}));
}

TEST(RuntimeTriggers, ScannedIsSentUnlessAQuietChangesScanSawNothingNew) {
    using scanReport::sendsScanned;
    // report, found a verdict, files as last time -> sent
    EXPECT_FALSE(sendsScanned(ScanReport::changes, false, true));
    EXPECT_TRUE(sendsScanned(ScanReport::changes, false, false)) << "first scan or changed files";
    EXPECT_TRUE(sendsScanned(ScanReport::changes, true, true));
    EXPECT_TRUE(sendsScanned(ScanReport::always, false, true));
    EXPECT_TRUE(sendsScanned(ScanReport::audited, false, true));
}

TEST(RuntimeTriggers, ARepeatedTabScanIsSentOnlyWhileItsFrontTabNeedsALook) {
    const TabsScanned scan{{{"/dev/ttys001", "zsh"}}, "/dev/ttys001", true};
    EXPECT_TRUE(sendsTabs(std::nullopt, scan, false)) << "the first result";
    EXPECT_FALSE(sendsTabs(scan, scan, false));
    // The scan is unchanged, so only the last argument, true when the front tab needs a look, gets
    // it sent.
    EXPECT_TRUE(sendsTabs(scan, scan, true));
    TabsScanned background = scan;
    background.terminalFrontmost = false;
    EXPECT_FALSE(sendsTabs(background, background, true)) << "no terminal in front";
    TabsScanned retitled = scan;
    // A new title makes the scan differ from the previous one, which is enough to send it with the
    // last argument false.
    retitled.tabs[0].title = "claude";
    EXPECT_TRUE(sendsTabs(scan, retitled, false));
}

}  // namespace
}  // namespace brindlecove
