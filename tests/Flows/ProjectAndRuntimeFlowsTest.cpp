/*
 * Pins down the exact steps that flows plan for project edits, tool openings, runtime verdicts,
 * looks and scans. Most tests hand expectPlans a table of labels, triggers and expected steps in
 * order, an empty list meaning that nothing is planned, and one snapshot serves the whole table. A
 * scan is planned in two stages: the first steps come from the snapshot at hand, and the plan's
 * continuation is then called with the reloaded one, so that test also calls planOf itself.
 */
#include "FlowsTestSupport.h"

namespace brindlecove::testing {
namespace {

TEST(ProjectFlows, HandOverLinesPlanOneHandOverOfTheTrigger) {
    expectPlans(
        {
            {"focus of a session that is not live", FocusSession{"web"}, {HandOver<FocusSession>{{"web"}}}},
            {"a drop onto no group", DropSession{"api", ""}, {HandOver<DropSession>{{"api", ""}}}},
            {"a pin",
             PinProject{"Work", PlaceID::desk, true},
             {HandOver<PinProject>{{"Work", PlaceID::desk, true}}}},
        },
        fixtureSnapshot());
}

// The order matters: the pin names the group that the creation has just made. Asking for "work"
// plans nothing because the fixture already has "Work" and the check for a taken name ignores
// case.
TEST(ProjectFlows, CreateProjectPinsTheNewGroupToItsPlace) {
    expectPlans(
        {
            {"with a place: the creation, then the pin",
             CreateProject{"Docs", "/docs", kDrawer},
             {HandOver<CreateProject>{{"Docs", "/docs", kDrawer}},
              HandOver<PinProject>{{"Docs", kDrawer, true}}}},
            {"without a place",
             CreateProject{"Docs", std::nullopt, std::nullopt},
             {HandOver<CreateProject>{{"Docs", std::nullopt, std::nullopt}}}},
            {"a name taken in another case", CreateProject{"work", std::nullopt, std::nullopt}, {}},
        },
        fixtureSnapshot());
}

// Once case is ignored, WORK collides with Work itself, so the group being renamed must not count
// as a taken name. An identical spelling plans nothing.
TEST(ProjectFlows, RenameProjectToAnotherCaseIsARename) {
    expectPlans(
        {
            {"a change of case", RenameProject{"Work", "WORK"}, {HandOver<RenameProject>{{"Work", "WORK"}}}},
            {"the same name", RenameProject{"Work", "Work"}, {}},
        },
        fixtureSnapshot());
}

TEST(ProjectFlows, ToolsOpenThroughIntegrations) {
    expectPlans({{"the session log", OpenSessionLog{}, {OpenLog{}}},
                 {"the kept transcripts", ShowKeptTranscripts{}, {ShowKeptFolder{}}},
                 {"the summary tick", SummarizeTick{}, {SummarizeSessions{}}}},
                Snapshot());
}

// SettleSession carries the trigger's own time, so api settles at 13 as done and at 14 as working.
// On a replacement, CarryOver has to come before DiscardSession and EraseSession, since it reads
// from the old session while the steps run.
TEST(RuntimeFlows, VerdictsArchiveSettleDiscardOrReplace) {
    expectPlans(
        {
            {"gone, unknown to the snapshot", SessionGone{"zzz", 12.5}, {ArchiveSession{"zzz", 12.5}}},
            {"quiet", TurnEndedQuietly{"api", 13}, {SettleSession{"api", 13, "done"}}},
            {"answered", PermissionAnswered{"api", 14}, {SettleSession{"api", 14, "working"}}},
            {"abandoned", StartAbandoned{"amb"}, {DiscardSession{"amb"}, EraseSession{"amb"}, Settle{}}},
            // What passes over is read when the steps run, known to the snapshot or not.
            {"replaced",
             SessionReplaced{"fix", "fix2"},
             {CarryOver{"fix", "fix2"}, DiscardSession{"fix"}, EraseSession{"fix"}, Settle{}}},
            {"replaced, old unknown to the snapshot",
             SessionReplaced{"zzz", "new"},
             {CarryOver{"zzz", "new"}, DiscardSession{"zzz"}, EraseSession{"zzz"}, Settle{}}},
            {"tabs",
             TabsScanned{{{"/dev/ttys001", "claude"}}, "/dev/ttys001", true},
             {ApplyTabs{{{"/dev/ttys001", "claude"}}, "/dev/ttys001", true}, ReloadFeatures{}}},
        },
        fixtureSnapshot());
}

TEST(RuntimeFlows, LookAsksForTheReportItsReasonNeeds) {
    // A reason added to Look::Why needs its own row, since nothing here checks that the table is
    // complete.
    const std::pair<Look::Why, ScanReport> table[] = {
        {Look::Why::files, ScanReport::changes}, {Look::Why::process, ScanReport::changes},
        {Look::Why::app, ScanReport::changes},   {Look::Why::wake, ScanReport::always},
        {Look::Why::names, ScanReport::always},  {Look::Why::scanning, ScanReport::changes},
        {Look::Why::net, ScanReport::audited},   {Look::Why::start, ScanReport::always},
    };
    // The label points into a temporary string, which lives until the end of the full expression
    // and so outlasts the call.
    for (const auto& [why, report] : table)
        expectPlans({{std::string(lookWhy::text(why)).c_str(), Look{why}, {ScanSessions{report}}}},
                    Snapshot());
}

TEST(RuntimeFlows, ScannedTendsPinsReloadsThenReviewsTheTurnsTheReloadFound) {
    // Work (members on the Desk, not pinned there) gets a pin; Chores (only a live ambient
    // member on the Desk) and Side (already pinned) get none.
    const std::vector<AnyStep> tendAndPin{KeepTranscript{"cab2"}, RefreshTranscripts{},
                                          KeepForever{"bin2", false},
                                          PinOnDesk{"Work"}};
    // Copies the shared steps, so each row adds just its own reload. An audited scan differs from
    // a plain one in wrapping that reload in Audited.
    auto withTail = [&](std::vector<AnyStep> tail) {
        auto steps = tendAndPin;
        steps.insert(steps.end(), tail.begin(), tail.end());
        return steps;
    };
    expectPlans({{"plain", Scanned{false}, withTail({ReloadFeatures{}}), {"tending"}},
                 {"audited", Scanned{true}, withTail({Audited<ReloadFeatures>{}})}},
                fixtureSnapshot());

    // The review is planned against the reloaded snapshot, whatever the scan's snapshot held:
    // a turn that ended since the last scan is reviewed by the look that saw it end.
    auto noTurns = fixtureWith("fix", [](SessionRecord& r) { r.life = Life::ended(1); });
    const ReviewTurns review{{TurnToRead{"fix", Agent::claude, "Fix tests", 1200}}};
    struct Case {
        const char* what;
        Snapshot scanned, reloaded;
        std::vector<AnyStep> then;
    };
    // The first and last rows use the same two snapshots the other way round, so a planner that
    // looked at the scanned one would fail both.
    const Case cases[] = {
        {"the turn ended in the reload", noTurns, fixtureSnapshot(), {review}},
        {"unread before and after", fixtureSnapshot(), fixtureSnapshot(), {review}},
        {"read or ended in the reload: no review", fixtureSnapshot(), noTurns, {}},
    };
    for (const Case& c : cases) {
        DeskFake desk;
        FlowRegistry registry = Flows::registry(desk);
        const Plan plan = planOf(registry, Scanned{false}, c.scanned);
        // then() may be null and the next line dereferences it, so this has to be an ASSERT. A
        // failure ends the test, and later rows do not run.
        ASSERT_NE(plan.then(), nullptr) << c.what;
        EXPECT_EQ(describe((*plan.then())(c.reloaded)), describe(c.then)) << c.what;
    }
}

TEST(RuntimeFlows, StaysOnDeskPinsGroupsWithAnEndedMemberThere) {
    // Only web (ended) keeps Work on the Desk once api is a live ambient session.
    auto ambientApi =
        fixtureWith("api", [](SessionRecord& r) { std::get<Live>(r.life.value).ambient = true; });
    EXPECT_EQ(describe(Refresh::staysOnDesk(ambientApi)),
              describe(std::vector<AnyStep>{PinOnDesk{"Work"}}));

    // Once Work lists the Desk among its places there is nothing left to pin, although web still
    // sits there. projects[0] relies on Work being the fixture's first group, and the changed copy
    // has to be written back before the Snapshot is built.
    Ledger ledger = fixtureLedger();
    auto projects = ledger.projects();
    projects[0].places.push_back(PlaceID::desk);
    ledger.setProjects(projects);
    EXPECT_TRUE(Refresh::staysOnDesk(Snapshot(ledger)).empty());
}

}  // namespace
}  // namespace brindlecove::testing
