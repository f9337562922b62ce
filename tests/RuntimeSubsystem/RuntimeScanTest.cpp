/*
 * Runs session sweeps through a Runtime and compares the triggers they send with expected text
 * lines. A test fills the fake listing and process probe, calls makeRuntime(), and then scan(),
 * which empties sent, runs one sweep and returns what was sent. The runtime has to exist before
 * scan(), since scan() dereferences it. What a sweep sends depends on its own verdicts, the report
 * mode and the listing remembered from the sweep before, so the order of scans in a test matters.
 */
#include "RuntimeTestKit.h"

namespace brindlecove {
namespace {

using Lines = std::vector<std::string>;
using testing::makeSession;

struct RuntimeScanTest : testing::RuntimeTest {
    // The clock stands still, so records built at different moments of a test get identical times
    // and compare equal. The quarter second is exact in binary, so no rounding enters.
    RuntimeScanTest() { clock.t = 1714600000.25; }
    double t() const { return clock.t; }
    // A live file whose process runs.
    Session running(std::string id, std::int64_t pid) {
        Session s = makeSession(std::move(id), "working", t() - 5, t() - 100);
        s.pid = pid;
        // This entry is the only thing that sets a running session apart from a dead one: both
        // records are otherwise built alike.
        probe.alive.insert(static_cast<std::int32_t>(pid));
        return s;
    }
    // A live file whose process is gone.
    Session dead(std::string id, std::int64_t pid, bool starting = false) {
        Session s = makeSession(std::move(id), "working", t() - 5, t() - 100);
        // The pid is deliberately not added to probe.alive. Pids for dead sessions must therefore
        // differ from those given to running() in the same test; here they are 301 and up against
        // 201 to 213.
        s.pid = pid;
        if (starting) s.starting = true;
        return s;
    }
    std::string scanned(bool audit) const {
        return std::string("Scanned {\"audit\":") + (audit ? "true" : "false") + "}";
    }
    // Goes through dumpJson like the triggers themselves, so the expected number is formatted
    // exactly as the sent one.
    std::string at() const { return dumpJson(Json(t())); }
};

TEST_F(RuntimeScanTest, VerdictTriggersGoOutByKindThenScannedCarryingTheSweepTime) {
    // Listed in an order that mixes the kinds: the triggers still follow gone, quiet, answered,
    // abandoned, replaced.
    Session replacing = running("r-new", 210);
    // The replaced session is itself listed and running, so this pair yields SessionReplaced and
    // no SessionGone.
    replacing.replaces = "r-old";
    Session quiet = running("quiet", 211);
    quiet.state = "shell";
    quiet.tty = "/dev/ttys003";
    Session answered = running("answered", 212);
    answered.state = "waiting";
    answered.detail = "permission";
    answered.transcript = "/t/answered.jsonl";
    // The probe is tied to the session by transcript path, so this string must equal the one set
    // on the record.
    probe.moved = {"/t/answered.jsonl"};
    // Within one kind the listing order holds: gone-b stands before gone-a here and is also
    // reported first, so ids are not sorted for the triggers.
    source.files = {dead("starting", 301, true), replacing,          answered, quiet, dead("gone-b", 302),
                    running("r-old", 213),       dead("gone-a", 303)};
    makeRuntime();
    // Must follow makeRuntime(), which creates the model when there is none yet. The tty is the
    // one given to the quiet session.
    model->applyTabs({{"/dev/ttys003", "\u2733 Claude Code"}}, "", false);

    EXPECT_EQ(scan(ScanReport::changes),
              (Lines{"SessionGone {\"at\":" + at() + ",\"session\":\"gone-b\"}",
                     "SessionGone {\"at\":" + at() + ",\"session\":\"gone-a\"}",
                     "TurnEndedQuietly {\"at\":" + at() + ",\"session\":\"quiet\"}",
                     "PermissionAnswered {\"at\":" + at() + ",\"session\":\"answered\"}",
                     "StartAbandoned {\"session\":\"starting\"}",
                     "SessionReplaced {\"new\":\"r-new\",\"old\":\"r-old\"}", scanned(false)}));
}

TEST_F(RuntimeScanTest, TwoGoneAndOneAbandonedThenScanned) {
    // The abandoned start is listed between the two gone sessions but reported after both, because
    // kinds are sent one after another.
    source.files = {dead("a", 301), dead("s", 302, true), dead("b", 303)};
    makeRuntime();
    EXPECT_EQ(scan(ScanReport::changes), (Lines{"SessionGone {\"at\":" + at() + ",\"session\":\"a\"}",
                                                "SessionGone {\"at\":" + at() + ",\"session\":\"b\"}",
                                                "StartAbandoned {\"session\":\"s\"}", scanned(false)}));
}

// One scan after another over changing files: what each sends.
struct ScanCase {
    const char* label;
    // Each pair is the report mode and the edit made to the files just before that scan. Edits add
    // up, as the files are not reset between the scans of a case.
    std::vector<std::pair<ScanReport, std::function<void(std::vector<Session>&)>>> scans;
    // An empty entry means the scan sent nothing at all, not even Scanned.
    std::vector<Lines> expected;  // per scan
};

TEST_F(RuntimeScanTest, ScannedIsWithheldOnlyForUnchangedFilesUnderChangesReports) {
    const auto same = [](std::vector<Session>&) {};
    const auto reversed = [](std::vector<Session>& f) { std::reverse(f.begin(), f.end()); };
    const auto touched = [](std::vector<Session>& f) { f[1].updated = 1714600001.5; };
    // Clears the time altogether, which differs from any set time, so the listing counts as
    // changed.
    const auto untouched = [](std::vector<Session>& f) { f[1].updated.reset(); };
    const auto restated = [](std::vector<Session>& f) { f[0].state = "done"; };
    // Needs this because running() also registers pid 203 with the probe; otherwise the added
    // session would be reported as gone.
    const auto added = [this](std::vector<Session>& f) { f.push_back(running("c", 203)); };
    const auto dropped = [](std::vector<Session>& f) { f.pop_back(); };
    const auto renamed = [](std::vector<Session>& f) { f[0].session_id = "z"; };
    // The edit persists into the next scan, so the replacement is found twice. The second time the
    // files are equal, yet Scanned still goes out because a verdict trigger was sent.
    const auto replacing = [](std::vector<Session>& f) { f[1].replaces = "a"; };
    const std::string none = scanned(false), audit = scanned(true);
    const ScanReport changes = ScanReport::changes, always = ScanReport::always,
                     audited = ScanReport::audited;

    // In the last case b's time goes from 1714599995.25 to 1714600001.5 (reported), stays there
    // (withheld), then is cleared (reported). The third scan is withheld only because the second
    // one's listing replaced the first as the one to compare with.
    const std::vector<ScanCase> cases = {
        {"the first scan always reports", {{changes, same}}, {{none}}},
        {"same files in another order: nothing", {{changes, same}, {changes, reversed}}, {{none}, {}}},
        {"one field of one record changed", {{changes, same}, {changes, touched}}, {{none}, {none}}},
        {"a state changed", {{changes, same}, {changes, restated}}, {{none}, {none}}},
        {"a file more", {{changes, same}, {changes, added}}, {{none}, {none}}},
        {"a file less", {{changes, same}, {changes, dropped}}, {{none}, {none}}},
        {"an id changed", {{changes, same}, {changes, renamed}}, {{none}, {none}}},
        {"a replacement with otherwise equal files",
         {{changes, replacing}, {changes, same}},
         {{"SessionReplaced {\"new\":\"b\",\"old\":\"a\"}", none},
          {"SessionReplaced {\"new\":\"b\",\"old\":\"a\"}", none}}},
        {"always reports unchanged files", {{changes, same}, {always, same}}, {{none}, {none}}},
        {"audited reports with audit set", {{changes, same}, {audited, same}}, {{none}, {audit}}},
        {"a first audited scan", {{audited, same}}, {{audit}}},
        {"a withheld scan still remembers: back to the old files reports",
         {{changes, same}, {changes, touched}, {changes, same}, {changes, untouched}},
         {{none}, {none}, {}, {none}}},
    };
    for (const auto& c : cases) {
        sent.clear();
        source.files = {running("a", 201), running("b", 202)};
        // A new Runtime for each case has no remembered listing, so every case starts with a first
        // scan. The model is kept, since makeRuntime() builds it only once.
        makeRuntime();
        std::vector<Session> files = source.files;
        std::vector<Lines> got;
        for (const auto& [report, change] : c.scans) {
            change(files);
            source.files = files;
            got.push_back(scan(report));
        }
        EXPECT_EQ(got, c.expected) << c.label;
    }
}

TEST_F(RuntimeScanTest, TheFingerprintIsTheListSortedStablyById) {
    // Two records share an id, so only stability of the sort decides their order. The label makes
    // the twin recognisable below, where it is shown as b'.
    Session first = running("b", 201), twin = running("b", 202);
    twin.label = "second of two files with one id";
    source.files = {first, running("\u00e9", 203), running("a", 204), twin, running("Z", 205)};
    makeRuntime();
    EXPECT_FALSE(runtime->last());
    scan(ScanReport::changes);
    ASSERT_TRUE(runtime->last());
    std::vector<std::string> ids;
    for (const auto& s : runtime->last()->files) ids.push_back(s.session_id + (s.label ? "'" : ""));
    // The order is by character code, not by dictionary: upper case Z precedes a, and the accented
    // letter comes last.
    EXPECT_EQ(ids, (std::vector<std::string>{"Z", "a", "b", "b'", "\u00e9"}));

    // The twins listed the other way round are a different listing.
    source.files = {twin, running("\u00e9", 203), running("a", 204), first, running("Z", 205)};
    // The sort leaves twins as listed, so the sequence is now b', b instead of b, b'. That counts
    // as a change and Scanned is sent.
    EXPECT_EQ(scan(ScanReport::changes), Lines{scanned(false)});
}

TEST_F(RuntimeScanTest, WithoutASendTheScanStillSweepsAndRemembers) {
    source.files = {dead("a", 301)};
    // Builds the model only; the runtime is made by hand below so that it gets no send function.
    make();
    Runtime quiet(*model);
    quiet.scan(ScanReport::always);
    EXPECT_EQ(source.lists, 1);
    ASSERT_TRUE(quiet.last());
    // The session is remembered although its process is gone: the listing is kept as read,
    // whatever the verdicts.
    EXPECT_EQ(quiet.last()->files.size(), 1u);
    EXPECT_TRUE(sent.empty());
}

}  // namespace
}  // namespace brindlecove
